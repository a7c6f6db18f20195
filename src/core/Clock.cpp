/*
 * Keeps the waiting callbacks in a map ordered by due time and then by id, so the earliest sits
 * first and equal times run in request order, with a hash from id to due time so that cancel can
 * find the map key. Subclasses supply the time and hear through rescheduled() when the earliest
 * due time changes. RealClock answers by arming one single-shot precise QTimer whose timeout runs
 * runDue. ClockTimer holds one such callback id as a restartable timer.
 */
#include "Clock.h"

#include <time.h>

Clock::TimerId Clock::callAfterUs(qint64 delayUs, std::function<void()> callback)
{
    const TimerId id = m_nextId++;
    // A negative delay counts as 0, so the callback is due now but still waits for the event loop.
    const qint64 due = nowUs() + qMax<qint64>(delayUs, 0);
    // Strict less-than: a new entry due at the same time as the head goes after it (its id is
    // larger), so the timer needs no change.
    const bool first = m_queue.empty() || due < m_queue.begin()->first.first;
    m_queue.emplace(std::make_pair(due, id), std::move(callback));
    m_dueOf.insert(id, due);
    if (first)
        rescheduled();
    return id;
}

void Clock::cancel(TimerId id)
{
    const auto it = m_dueOf.constFind(id);
    if (it == m_dueOf.constEnd())
        return;
    m_queue.erase(std::make_pair(*it, id));
    m_dueOf.erase(it);
}

qint64 Clock::nextDueUs() const
{
    return m_queue.empty() ? -1 : m_queue.begin()->first.first;
}

void Clock::runDue()
{
    // One at a time: a callback may ask for more, or cancel the next one.
    while (!m_queue.empty() && m_queue.begin()->first.first <= nowUs()) {
        // Removed before it runs, so inside the callback isPending is false and cancelling its own
        // id does nothing.
        auto node = m_queue.extract(m_queue.begin());
        m_dueOf.remove(node.key().second);
        node.mapped()();
    }
    rescheduled();
}

static qint64 monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

RealClock::RealClock(QObject *parent)
    : m_startNs(monotonicNs())
{
    setParent(parent);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RealClock::runDue);
}

qint64 RealClock::nowUs() const
{
    return (monotonicNs() - m_startNs) / 1000;
}

void RealClock::rescheduled()
{
    const qint64 due = nextDueUs();
    if (due < 0) {
        m_timer.stop();
        return;
    }
    // Rounded up: a timer that fires a little early would find nothing due.
    const qint64 waitUs = qMax<qint64>(due - nowUs(), 0);
    // Example: due in 1500 us gives (1500 + 999) / 1000 = 2 ms; very long waits are clamped to the
    // largest int.
    m_timer.start(int(qMin<qint64>((waitUs + 999) / 1000, std::numeric_limits<int>::max())));
}

ClockTimer::ClockTimer(Clock &clock, int intervalMs, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_intervalMs(intervalMs)
{
}

ClockTimer::~ClockTimer()
{
    stop();
}

void ClockTimer::start()
{
    stop();
    m_id = m_clock.callAfterMs(m_intervalMs, [this] {
        // Cleared before emitting, so a slot that calls start() or isActive() sees the timer as
        // idle.
        m_id = 0;
        emit timeout();
    });
}

void ClockTimer::stop()
{
    // Ids start at 1, so cancelling 0 finds nothing.
    m_clock.cancel(m_id);
    m_id = 0;
}
