/*
 * place picks a screen, guesses the frame margins and asks WindowPlacement::fit for a client
 * rectangle inside that screen's available area. It then sizes the window and moves its frame
 * there. keepInside runs place again at the window's present position.
 */
#include "WindowFitting.h"

#include "core/WindowPlacement.h"

#include <QApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

namespace WindowFitting {
namespace {

QMargins frameMargins(const QWidget *w)
{
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    // Margins are the gaps between frame and client. Example: a frame at (0,0) with the client at
    // (8,31) gives left 8 and top 31.
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
        frame.bottom() - client.bottom());
}

// A window not shown yet has no frame; the one it will get is most likely
// that of the windows already open.
QMargins expectedFrame(const QWidget *window)
{
    if (window->isVisible())
        return frameMargins(window);
    // Uses the first other visible window with a non-null frame; with none, the margins are zero.
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && !frameMargins(w).isNull())
            return frameMargins(w);
    return {};
}

} // namespace

void place(QWidget *window, QPoint frameTopLeft, QSize clientSize)
{
    // Falls back from the screen under the point to the window's own screen, then to the primary
    // screen; with no screen at all nothing changes.
    QScreen *screen = QGuiApplication::screenAt(frameTopLeft);
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins frame = expectedFrame(window);
    const QRect client = WindowPlacement::fit(frameTopLeft, clientSize, frame, screen->availableGeometry());
    // Qt clamps resize() to the minimum size, so a fixed-size window needs a new fixed size to
    // become smaller.
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(client.size());
    else
        window->resize(client.size());
    // move() places the frame.
    window->move(client.topLeft() - QPoint(frame.left(), frame.top()));
}

void keepInside(QWidget *window, QSize clientSize)
{
    place(window, window->frameGeometry().topLeft(), clientSize);
}

} // namespace WindowFitting
