#pragma once

#include "core/Clock.h"

#include <QTimer>

// Simulated time for a program whose only counterpart is the simulated
// pedal: time stands still while the program has work to do, and jumps to
// the next due callback as soon as the event loop has nothing else pending.
// A four-second pause or a whole firmware upgrade then costs no real time,
// yet everything happens in the order and at the moments it would with the
// real clock. The event loop stays Qt's own; nothing here spins it.
class FastForwardClock : public Clock
{
    Q_OBJECT
public:
    explicit FastForwardClock(QObject *parent = nullptr);

    qint64 nowUs() const override { return m_nowUs; }

    // Moves time forward by `us` at once, running what falls due on the way.
    void advanceUs(qint64 us);
    // Time no longer moves by itself (the program is finishing).
    void stop();

protected:
    void rescheduled() override;

private:
    void step();

    qint64 m_nowUs = 0;
    bool m_stopped = false;
    QTimer m_idle;
};
