#pragma once

#include "sim/SimulatedBackend.h"
#include "sim/VirtualClock.h"
#include "transport/UsbBackend.h"

#include <QByteArray>

#include <memory>

// The simulated pedal reached straight through its bridge, as a host program
// sees it, on a virtual clock: no editor in between.
struct SimBridgeRig
{
    SimBridgeRig(SimulatedPedal::ImageProvider provider, quint8 parity, quint8 latencyMs, int askWaitMs);

    SimulatedPedal &pedal() { return backend.pedal(); }
    SimulatedBridge &bridge() { return backend.bridge(); }

    // Writes the bytes; a failed write fails the test unless `checkWrites`
    // is off (for tests that expect writes to fail).
    FtStatus send(const QByteArray &bytes);
    void wait(int ms) { clock.advanceUs(qint64(ms) * 1000); }
    void waitUs(qint64 us) { clock.advanceUs(us); }
    quint32 queued();
    QByteArray readAll();
    // Sends, lets `ms` pass (the rig's default when negative), reads what came.
    QByteArray ask(const QByteArray &bytes, int ms = -1);

    VirtualClock clock;
    SimulatedBackend backend;
    std::unique_ptr<UsbDevice> dev;
    bool checkWrites = true;
    int askWaitMs;
};

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}
