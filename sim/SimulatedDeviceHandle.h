#pragma once

#include "transport/UsbBackend.h"

#include <memory>

class SimulatedBackend;

// One opened handle on the simulated bridge, as the transport owns it. After
// close() (or when the backend is gone) every call fails with
// FT_INVALID_HANDLE, as with a closed vendor handle.
class SimulatedDeviceHandle : public UsbDevice
{
public:
    explicit SimulatedDeviceHandle(std::weak_ptr<SimulatedBackend *> backend);
    ~SimulatedDeviceHandle() override;

    FtStatus queueStatus(quint32 &bytes) override;
    FtStatus read(char *dst, quint32 want, quint32 &got) override;
    FtStatus write(const char *src, quint32 count, quint32 &written) override;
    FtStatus setBaudRate(quint32 baud) override;
    FtStatus setDataCharacteristics(quint8 wordLength, quint8 stopBits, quint8 parity) override;
    FtStatus purge(quint32 mask) override;
    FtStatus setLatencyTimer(quint8 ms) override;
    FtStatus getLatencyTimer(quint8 &ms) override;
    FtStatus close() override;

private:
    UsbDevice *device() const;

    std::weak_ptr<SimulatedBackend *> m_backend;
    bool m_closed = false;
};
