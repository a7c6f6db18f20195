/*
 * Builds the pedal and its bridge on one clock. Listing and opening work for the single serial
 * number only while the bridge is plugged, and every handle given out shares m_self. state() and
 * restoreState() first bring the simulation up to the clock's present.
 */
#include "SimulatedBackend.h"

#include "SimulatedDeviceHandle.h"

SimulatedBackend::SimulatedBackend(Clock &clock, SimulatedPedal::ImageProvider provider)
    : m_pedal(clock, std::move(provider))
    , m_bridge(clock, m_pedal)
    , m_self(std::make_shared<SimulatedBackend *>(this))
{
}

SimulatedBackend::~SimulatedBackend() = default;

QList<UsbDeviceInfo> SimulatedBackend::devices()
{
    if (!m_bridge.isPlugged())
        return {};
    return { UsbDeviceInfo { SerialNumber, Description } };
}

std::unique_ptr<UsbDevice> SimulatedBackend::open(const QByteArray &serialNumber, FtStatus &status)
{
    if (!m_bridge.isPlugged() || serialNumber != SerialNumber) {
        status = FT_DEVICE_NOT_FOUND;
        return nullptr;
    }
    // While m_open is set, a second open fails even with the right serial number.
    if (m_open) {
        // The vendor library opens a device only once at a time.
        status = FT_DEVICE_NOT_OPENED;
        return nullptr;
    }
    m_open = true;
    // Each open starts the bridge's host side afresh.
    m_bridge.resetHostSide();
    status = FT_OK;
    return std::make_unique<SimulatedDeviceHandle>(m_self);
}

QJsonObject SimulatedBackend::state()
{
    QJsonObject state = pedal().saveState();
    state.insert(QStringLiteral("hostWrites"), QString::fromLatin1(hostWrites().toHex().toUpper()));
    return state;
}

bool SimulatedBackend::restoreState(const QJsonObject &state, QString *error)
{
    // Bytes already due reach the pedal before its state is replaced.
    m_bridge.advance();
    return m_pedal.restoreState(state, error);
}
