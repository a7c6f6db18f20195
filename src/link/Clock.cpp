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
    // Wait for an event (serial data, a click, a timer) for at most 1 ms, so a
    // wait for the pedal does not spin one core at 100 %.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
}

void VirtualClock::idle()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    advanceUs(m_idleStepUs);
}
