/*
 * Moves virtual time in steps. Each loop gives the Qt event loop a turn, asks the base clock for
 * its earliest due time, jumps there and runs what is due. It stops once that time is past the
 * target or nothing is pending.
 */
#include "VirtualClock.h"

#include <QCoreApplication>

void VirtualClock::runEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void VirtualClock::advanceUs(qint64 us)
{
    const qint64 target = m_nowUs + qMax<qint64>(us, 0);
    for (;;) {
        runEvents();
        const qint64 next = nextDueUs();
        if (next < 0 || next > target)
            break;
        // qMax keeps time from running backwards when an entry was due in the past.
        m_nowUs = qMax(m_nowUs, next);
        runDue();
    }
    m_nowUs = target;
    runEvents();
}

bool VirtualClock::runUntil(const std::function<bool()> &done, qint64 limitUs)
{
    const qint64 end = m_nowUs + qMax<qint64>(limitUs, 0);
    for (;;) {
        runEvents();
        if (done())
            return true;
        const qint64 next = nextDueUs();
        if (next < 0 || next > end) {
            advanceUs(end - m_nowUs);
            return done();
        }
        m_nowUs = qMax(m_nowUs, next);
        runDue();
    }
}
