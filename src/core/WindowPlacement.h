#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window opens: at the place its caller wants (beside or below the
// main window), moved and, where it must be, made smaller so that the whole
// window, frame included, lies inside the screen's available area, whatever
// the scale factor. Sizes are in the screen's device-independent pixels.
class WindowPlacement
{
public:
    // The client rectangle for a window whose frame should start at
    // `frameTopLeft` with a client area of `clientSize`; `frame` is the
    // border and title around the client area.
    static QRect fit(QPoint frameTopLeft, QSize clientSize, QMargins frame, const QRect &available);
};
