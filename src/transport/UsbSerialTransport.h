#pragma once

#include "transport/UsbBackend.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class UserDialogs;

// The only code that talks to the USB serial bridges. Everything above sees a
// single open device, one fixed receive buffer, one fixed send buffer, a set
// of line settings and a switch that decides whether failures are shown.
// Each operation reports a failure under the label the vendor library's call
// has, with the vendor's status texts, which the user knows from the vendor's
// tools. The operations run over our own backends (attached FTDI bridges, an
// explicit port, the simulated pedal). No call waits: the open device
// announces arrivals and its loss by signal.
class UsbSerialTransport : public QObject
{
    Q_OBJECT
public:
    static constexpr int BufferSize = 65536;

    enum class LineMode : quint8 { Normal = 0, Bootloader = 2 };

    explicit UsbSerialTransport(UserDialogs *dialogs = nullptr, QObject *parent = nullptr);
    ~UsbSerialTransport() override;

    void setDialogs(UserDialogs *dialogs) { m_dialogs = dialogs; }
    void addBackend(std::shared_ptr<UsbBackend> backend);

    // --- enumeration ("GetFTDeviceCount", "GetFTDeviceSerialNo",
    // "GetFTDeviceDescription"): each enumerates afresh.
    FtStatus countDevices();
    FtStatus querySerialNumber(quint32 index);
    FtStatus queryDescription(quint32 index);
    quint32 deviceCount() const { return m_deviceCount; }
    // The serial number or description the last successful query gave.
    QByteArray deviceInfoText() const { return m_deviceInfoText; }

    // --- the open device
    // "Open_USB_Device_By_Serial_Number": at most 49 single-byte characters
    // of the serial number are used. Closes a device opened before.
    FtStatus openBySerialNumber(const QString &serial);
    FtStatus close();
    bool isOpen() const { return m_device != nullptr; }
    // The handle of the device opened last; 0 until one is opened. Closing
    // does not reset it.
    quint32 deviceHandle() const { return m_deviceHandle; }
    QByteArray openSerialBuffer() const { return m_openSerialBuffer; }
    // Why the last open failed, in the user's words, when the backend knows
    // (no permission, in use by another program); empty otherwise.
    QString openProblem() const { return m_openProblem; }

    // "FT_Read": every queued byte (at most BufferSize) into the receive
    // buffer from its start; returns the number read, 0 on failure. Bytes
    // behind them keep what earlier reads left.
    quint32 read();
    // "FT_Write": the first `count` bytes of the send buffer.
    quint32 write(quint32 count);
    // Puts `bytes` at the start of the send buffer and writes them.
    quint32 write(const QByteArray &bytes);
    FtStatus queryQueueStatus(); // "FT_GetQueueStatus"
    quint32 queuedBytes() const { return m_queuedBytes; }
    FtStatus purgeReceive(); // "FT_Purge RX"
    FtStatus purgeTransmit(); // "FT_Purge TX"

    // --- line settings: setLineSettings() only fills them; they reach the
    // device through applyBaudRate() and applyDataCharacteristics().
    void setLineSettings(LineMode mode);
    FtStatus applyBaudRate(); // "FT_SetBaudRate"
    FtStatus applyDataCharacteristics(); // "FT_SetDataCharacteristics"
    quint32 baudRate() const { return m_baudRate; }
    quint8 wordLength() const { return m_wordLength; }
    quint8 stopBits() const { return m_stopBits; }
    quint8 parity() const { return m_parity; }
    // The bridge's latency timer; lowered while flashing so that each short
    // acknowledge is not held back for the default 16 ms.
    FtStatus setLatencyTimer(quint8 ms);
    FtStatus latencyTimer(quint8 &ms);

    const char *receiveBuffer() const { return m_receiveBuffer.data(); }
    char *sendBuffer() { return m_sendBuffer.data(); }

    // --- failures
    // Whether a failed call shows a message box; a failure is always logged.
    bool showsErrors() const { return m_showErrors; }
    void setShowErrors(bool on) { m_showErrors = on; }
    void reportError(const QString &label, quint32 status);
    static QString statusText(quint32 status);
    // The open device announced that it is gone: its failures are no longer
    // shown one by one, the loss itself is reported once by whoever listens.
    bool isDeviceLost() const { return m_lost; }

signals:
    // Bytes have arrived on the open device.
    void readyRead();
    // The open device went away or stopped taking bytes.
    void deviceLost(FtStatus status);

private:
    struct Listed
    {
        UsbBackend *backend;
        UsbDeviceInfo info;
    };
    QList<Listed> enumerate();
    FtStatus checkOpen() const;
    void adopt(std::unique_ptr<UsbDevice> device);
    void dropDevice();
    void declareLost(FtStatus status);
    // Whether the open device is still among the attached ones.
    bool isOpenDeviceAttached();

    UserDialogs *m_dialogs = nullptr;
    std::vector<std::shared_ptr<UsbBackend>> m_backends;
    QList<Listed> m_listed; // result of the last enumeration, by index
    std::unique_ptr<UsbDevice> m_device;
    quint32 m_openHandle = 0; // handle of the device that is open now
    quint32 m_nextHandle = 0x00A10000;
    bool m_lost = false;

    quint32 m_deviceHandle = 0;
    bool m_showErrors = true;
    std::array<char, BufferSize> m_receiveBuffer {};
    std::array<char, BufferSize> m_sendBuffer {};
    quint32 m_queuedBytes = 0;
    quint32 m_deviceCount = 0;
    QByteArray m_deviceInfoText;
    QByteArray m_openSerialBuffer;
    QString m_openProblem;
    quint32 m_baudRate = 115200;
    quint8 m_wordLength = FT_BITS_8;
    quint8 m_stopBits = FT_STOP_BITS_1;
    quint8 m_parity = FT_PARITY_NONE;
};
