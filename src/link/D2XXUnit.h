#pragma once

#include "link/UsbBackend.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class UserDialogs;

// The only code that talks to the USB serial bridges. Everything above sees a
// single open device, one fixed receive buffer, one fixed send buffer, a set
// of line settings and a switch that decides whether failures are shown.
// The vendor's library is not available on our platforms, so the operations
// run over our own backends (attached FTDI bridges, an explicit port, the
// simulated pedal) that report the vendor's status codes.
class D2XXUnit
{
public:
    static constexpr int BufferSize = 65536;

    enum class LineMode : quint8 { Normal = 0, Bootloader = 2 };

    explicit D2XXUnit(UserDialogs *dialogs = nullptr);
    ~D2XXUnit();

    void setDialogs(UserDialogs *dialogs) { m_dialogs = dialogs; }
    void addBackend(std::shared_ptr<UsbBackend> backend);

    // Vendor-style operations; each reports a failed call under its label.
    FtStatus GetFTDeviceCount();
    FtStatus GetFTDeviceSerialNo(quint32 index);
    FtStatus GetFTDeviceDescription(quint32 index);
    FtStatus Open_USB_Device_By_Serial_Number(const QString &serial);
    FtStatus CloseUsbDevice();
    quint32 ReadUsbDevice();
    quint32 WriteUsbDevice(quint32 count);
    FtStatus SetUsbBaudRate();
    FtStatus SetUsbDataCharacteristics();
    FtStatus PurgeUsbReceive();
    FtStatus PurgeUsbTransmit();
    FtStatus GetUsbQueueStatus();
    void SetLineSettings(LineMode mode);
    // The bridge's latency timer; lowered while flashing so that each short
    // acknowledge is not held back for the default 16 ms.
    FtStatus SetUsbLatencyTimer(quint8 ms);
    FtStatus GetUsbLatencyTimer(quint8 &ms);

    void ReportTransportError(const QString &label, quint32 status);
    static QString statusText(quint32 status);

    bool isOpen() const { return m_device != nullptr; }

    // Module state, as the rest of the editor reads it.
    quint32 deviceHandle = 0;
    bool showTransportErrors = true;
    std::array<char, BufferSize> receiveBuffer{};
    std::array<char, BufferSize> sendBuffer{};
    quint32 queuedBytes = 0;
    quint32 deviceCount = 0;
    QByteArray deviceInfoText;
    QByteArray openSerialBuffer; // what the open call was handed, at most 49 bytes
    quint32 baudRate = 115200;
    quint8 wordLength = FT_BITS_8;
    quint8 stopBits = FT_STOP_BITS_1;
    quint8 parity = FT_PARITY_NONE;

private:
    struct Listed
    {
        UsbBackend *backend;
        UsbDeviceInfo info;
    };
    QList<Listed> enumerate();
    FtStatus checkOpen() const;

    UserDialogs *m_dialogs = nullptr;
    std::vector<std::shared_ptr<UsbBackend>> m_backends;
    QList<Listed> m_listed; // result of the last enumeration, by index
    std::unique_ptr<UsbDevice> m_device;
    quint32 m_openHandle = 0;   // handle of the device that is open now
    quint32 m_nextHandle = 0x00A10000;
};
