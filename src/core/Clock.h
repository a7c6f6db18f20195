#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <map>

// Every pause, time limit and timer of the editor comes from one clock, so
// that tests can run a four-second pause in no real time. Nothing waits by
// blocking: a pause is a callback, or a coroutine that the clock resumes, and
// the event loop runs meanwhile. The running program uses RealClock; tests
// and the in-process simulator can use a virtual clock whose time moves only
// when they move it.
class Clock : public QObject
{
    Q_OBJECT
public:
    using TimerId = quint64;

    // Monotonic time in microseconds since an arbitrary start.
    virtual qint64 nowUs() const = 0;
    qint64 nowMs() const { return nowUs() / 1000; }

    // Calls `callback` once, `delayUs` from now, from the event loop; never
    // from within this call, even for a delay of 0. Callbacks due at the
    // same time run in the order they were asked for.
    TimerId callAfterUs(qint64 delayUs, std::function<void()> callback);
    TimerId callAfterMs(int ms, std::function<void()> callback)
    {
        return callAfterUs(qint64(ms) * 1000, std::move(callback));
    }
    // Forgets a callback that has not run yet; harmless for one that has.
    void cancel(TimerId id);
    bool isPending(TimerId id) const { return m_dueOf.contains(id); }
    // When the next callback is due, or -1 when none is waiting.
    qint64 nextDueUs() const;

    // `co_await clock.sleep(ms)` pauses a coroutine while the event loop runs.
    class SleepAwaiter
    {
    public:
        SleepAwaiter(Clock &clock, qint64 us)
            : m_clock(clock)
            , m_us(us)
        {
        }
        SleepAwaiter(SleepAwaiter &&other) noexcept
            : m_clock(other.m_clock)
            , m_us(other.m_us)
        {
        }
        ~SleepAwaiter() { m_clock.cancel(m_id); }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            m_id = m_clock.callAfterUs(m_us, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept { }

    private:
        Clock &m_clock;
        qint64 m_us;
        TimerId m_id = 0;
    };
    SleepAwaiter sleep(int ms) { return SleepAwaiter(*this, qint64(ms) * 1000); }

protected:
    // Runs every callback that is due at the present time, in order.
    void runDue();
    // The earliest due time has changed.
    virtual void rescheduled() { }

private:
    std::map<std::pair<qint64, TimerId>, std::function<void()>> m_queue;
    QHash<TimerId, qint64> m_dueOf;
    TimerId m_nextId = 1;
};

// The clock of the running program: the monotonic system time, with one
// precise Qt timer armed for the next callback.
class RealClock : public Clock
{
    Q_OBJECT
public:
    explicit RealClock(QObject *parent = nullptr);
    qint64 nowUs() const override;

protected:
    void rescheduled() override;

private:
    qint64 m_startNs = 0;
    QTimer m_timer;
};

// A timer on a clock, as QTimer is on the system's: single-shot, restarted
// by start().
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    ClockTimer(Clock &clock, int intervalMs, QObject *parent = nullptr);
    ~ClockTimer() override;

    void start();
    void stop();
    bool isActive() const { return m_id != 0; }
    int interval() const { return m_intervalMs; }
    void setInterval(int ms) { m_intervalMs = ms; }

signals:
    void timeout();

private:
    Clock &m_clock;
    int m_intervalMs;
    Clock::TimerId m_id = 0;
};
