#include "FastForwardClock.h"

FastForwardClock::FastForwardClock(QObject *parent)
{
    setParent(parent);
    // A zero timer fires once the events already posted have been handled,
    // so time moves only when the program waits for it.
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &FastForwardClock::step);
}

void FastForwardClock::rescheduled()
{
    if (!m_stopped && nextDueUs() >= 0 && !m_idle.isActive())
        m_idle.start();
}

void FastForwardClock::step()
{
    const qint64 next = nextDueUs();
    if (m_stopped || next < 0)
        return;
    m_nowUs = qMax(m_nowUs, next);
    runDue();
}

void FastForwardClock::advanceUs(qint64 us)
{
    const qint64 target = m_nowUs + qMax<qint64>(us, 0);
    for (;;) {
        const qint64 next = nextDueUs();
        if (next < 0 || next > target)
            break;
        m_nowUs = qMax(m_nowUs, next);
        runDue();
    }
    m_nowUs = target;
}

void FastForwardClock::stop()
{
    m_stopped = true;
    m_idle.stop();
}
