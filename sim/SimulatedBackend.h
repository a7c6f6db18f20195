#pragma once

#include "SimulatedBridge.h"
#include "SimulatedPedal.h"
#include "transport/UsbBackend.h"

#include <QJsonObject>

#include <memory>

class Clock;

// A source of exactly one bridge: the simulated pedal behind a simulated
// FT230X. The editor opens it like a real device; tests and the front panel
// reach the pedal and the bridge (for faults and the record of every byte
// the host wrote) through this object, which outlives every opened handle.
class SimulatedBackend : public UsbBackend
{
public:
    static constexpr const char *SerialNumber = "SXSIM0001";
    static constexpr const char *Description = "FT230X Basic UART";

    explicit SimulatedBackend(Clock &clock, SimulatedPedal::ImageProvider provider = {});
    ~SimulatedBackend() override;

    QList<UsbDeviceInfo> devices() override;
    std::unique_ptr<UsbDevice> open(const QByteArray &serialNumber, FtStatus &status) override;

    // The pedal as it is now: the simulation is first brought up to the
    // clock's present, so its state reflects everything already sent.
    SimulatedPedal &pedal()
    {
        m_bridge.advance();
        return m_pedal;
    }
    SimulatedBridge &bridge() { return m_bridge; }
    bool isOpen() const { return m_open; }

    // What the host wrote, across every open.
    QByteArray hostWrites() const { return m_bridge.hostWrites(); }

    // The pedal's whole state (SimulatedPedal::saveState()) brought up to
    // the present, with every byte the host wrote so far ("hostWrites", in
    // hexadecimal), and the way back to a saved state.
    QJsonObject state();
    bool restoreState(const QJsonObject &state, QString *error);
    QList<SimulatedBridge::WriteCall> writeCalls() const { return m_bridge.writeCalls(); }

private:
    friend class SimulatedDeviceHandle;

    SimulatedPedal m_pedal;
    SimulatedBridge m_bridge;
    bool m_open = false;
    // Handles still alive point here; they stop working when it is gone.
    std::shared_ptr<SimulatedBackend *> m_self;
};
