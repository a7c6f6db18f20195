#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// Status codes of the vendor's USB serial library; the transport reports them
// with the texts the user knows from the vendor's tools.
enum FtStatus : quint32 {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_OTHER_ERROR = 17,
};

// Purge masks and line codes as the vendor library numbers them.
constexpr quint32 FT_PURGE_RX = 1;
constexpr quint32 FT_PURGE_TX = 2;
constexpr quint8 FT_BITS_8 = 8;
constexpr quint8 FT_STOP_BITS_1 = 0;
constexpr quint8 FT_PARITY_NONE = 0;
constexpr quint8 FT_PARITY_EVEN = 2;

struct UsbDeviceInfo
{
    QByteArray serialNumber; // at most 63 bytes
    QByteArray description; // the USB product string, e.g. "FT230X Basic UART"
};

// One opened bridge. Every call returns a vendor status; none throws, and
// none waits: arrivals and failures are announced by signal.
class UsbDevice : public QObject
{
    Q_OBJECT
public:
    // Bytes waiting in the receive queue right now.
    virtual FtStatus queueStatus(quint32 &bytes) = 0;
    // Reads at most `want` queued bytes; never waits for more.
    virtual FtStatus read(char *dst, quint32 want, quint32 &got) = 0;
    virtual FtStatus write(const char *src, quint32 count, quint32 &written) = 0;
    virtual FtStatus setBaudRate(quint32 baud) = 0;
    virtual FtStatus setDataCharacteristics(quint8 wordLength, quint8 stopBits, quint8 parity) = 0;
    virtual FtStatus purge(quint32 mask) = 0;
    // The bridge's latency timer in ms (how long it holds a short answer back).
    virtual FtStatus setLatencyTimer(quint8 ms)
    {
        Q_UNUSED(ms);
        return FT_OK;
    }
    virtual FtStatus getLatencyTimer(quint8 &ms)
    {
        ms = 16;
        return FT_OK;
    }
    virtual FtStatus close() = 0;

signals:
    // New bytes wait in the receive queue.
    void readyRead();
    // The device went away (unplugged) or stopped taking bytes; every call
    // fails from now on.
    void lost(FtStatus status);
};

// A source of bridges: attached FTDI devices, an explicit port, the simulator.
class UsbBackend
{
public:
    virtual ~UsbBackend() = default;
    virtual QList<UsbDeviceInfo> devices() = 0;
    // Opens the device with this serial number, or returns null and a status.
    virtual std::unique_ptr<UsbDevice> open(const QByteArray &serialNumber, FtStatus &status) = 0;
    // After an open that failed: what stands in the way, in words the user
    // can act on (no permission, in use by another program); empty when the
    // status says all there is.
    virtual QString openProblem() const { return QString(); }
};
