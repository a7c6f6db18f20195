#include "Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <time.h>

static qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

RealClock::RealClock() : m_startNs(monotonicNs()) {}

qint64 RealClock::nowUs() const
{
    return (monotonicNs() - m_startNs) / 1000;
}

void RealClock::sleepMs(int ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

void RealClock::idle()
{
    // Run what is pending (serial data, a click, a timer), then give the core
    // away for a moment. processEvents() with a time limit never blocks (Qt
    // drops WaitForMoreEvents there), so without the pause a wait for the
    // pedal spins one core at 100 %. 100 us is a tenth of the bridge's
    // shortest latency: an answer is picked up at most that much later.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::usleep(100);
}

void VirtualClock::idle()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    advanceUs(m_idleStepUs);
}
