#pragma once

#include <QtGlobal>

// Every pause and every wait of the editor goes through one clock, so that
// tests can run four-second pauses in no real time. The real clock sleeps and
// reads the monotonic time; the virtual clock (tests, simulator) only moves a
// counter forward.
class Clock
{
public:
    virtual ~Clock() = default;

    // Monotonic time in microseconds since an arbitrary start.
    virtual qint64 nowUs() const = 0;
    qint64 nowMs() const { return nowUs() / 1000; }

    // A blocking pause: window messages are not processed meanwhile.
    virtual void sleepMs(int ms) = 0;

    // One slice of a wait loop that polls the device: lets pending window
    // messages run and lets a little time pass (at most about 1 ms).
    virtual void idle() = 0;
};

// The clock of the running program.
class RealClock : public Clock
{
public:
    RealClock();
    qint64 nowUs() const override;
    void sleepMs(int ms) override;
    void idle() override;

private:
    qint64 m_startNs = 0;
};

// The clock of tests and of the in-process simulated pedal: time moves only
// when somebody sleeps or idles. idle() also runs pending events, so windows
// stay alive in tests the way they do on the real clock.
class VirtualClock : public Clock
{
public:
    qint64 nowUs() const override { return m_nowUs; }
    void sleepMs(int ms) override { advanceUs(qint64(ms) * 1000); }
    void idle() override;
    void advanceUs(qint64 us) { if (us > 0) m_nowUs += us; }
    // How many microseconds one idle() slice moves time forward.
    void setIdleStepUs(qint64 us) { m_idleStepUs = us; }

private:
    qint64 m_nowUs = 0;
    qint64 m_idleStepUs = 1000;
};
