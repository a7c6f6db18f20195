/*
 * Prints the time since main() began at the first Show of a top-level widget and at the first
 * Paint of any watched object, then ends the process with std::_Exit, so no destructors or
 * teardown run.
 */
#include "StartupProbe.h"

#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

bool StartupProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && !m_shown && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->isWindow()) {
        m_shown = true;
        std::printf("shown %.3f\n", double(m_sinceMain.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
    } else if (event->type() == QEvent::Paint) {
        std::printf("painted %.3f\n", double(m_sinceMain.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        // Tearing the windows down is no part of start-up.
        std::_Exit(0);
    }
    return QObject::eventFilter(watched, event);
}
