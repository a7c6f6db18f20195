#include "WindowPlacement.h"

#include <algorithm>

QRect WindowPlacement::fit(QPoint frameTopLeft, QSize clientSize, QMargins frame, const QRect &available)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    // The designed size where it fits, the available room where it does not.
    const QSize client(std::max(1, std::min(clientSize.width(), available.width() - frameWidth)),
        std::max(1, std::min(clientSize.height(), available.height() - frameHeight)));
    const QSize outer(client.width() + frameWidth, client.height() + frameHeight);
    // Moved back just far enough for its far edges to lie inside, then so
    // that its near edges do.
    const int x = std::max(available.left(), std::min(frameTopLeft.x(), available.right() + 1 - outer.width()));
    const int y = std::max(available.top(), std::min(frameTopLeft.y(), available.bottom() + 1 - outer.height()));
    return QRect(QPoint(x + frame.left(), y + frame.top()), client);
}
