#pragma once

#include "core/Clock.h"

#include <functional>

// The clock of tests and benchmarks that run the simulated pedal in no real
// time: time moves only when advanceUs() or runUntil() moves it, and every
// callback runs at its own due time, in order, with the event loop given a
// turn between them.
class VirtualClock : public Clock
{
    Q_OBJECT
public:
    qint64 nowUs() const override { return m_nowUs; }

    // Moves time forward by `us`, running what falls due on the way.
    void advanceUs(qint64 us);
    void advanceMs(int ms) { advanceUs(qint64(ms) * 1000); }
    // Runs the callbacks in time order until `done()` holds. False when it
    // still does not once `limitUs` of virtual time have passed.
    bool runUntil(const std::function<bool()> &done, qint64 limitUs);

private:
    void runEvents();

    qint64 m_nowUs = 0;
};
