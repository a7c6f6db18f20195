#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

// Opens windows inside the screen: see WindowPlacement. A window of fixed
// size gets a smaller fixed size where the screen is too small (the
// parameter window then scrolls); any other window is resized.
namespace WindowFitting {

// Places `window` with its frame's top-left at `frameTopLeft` (on the screen
// that holds that point, else the window's own), its client area
// `clientSize` or as much of it as the screen has room for.
void place(QWidget *window, QPoint frameTopLeft, QSize clientSize);
// The same at the window's present place.
void keepInside(QWidget *window, QSize clientSize);

} // namespace WindowFitting
