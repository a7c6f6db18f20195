/*
 * Gives the program a UsbDevice interface over QSerialPort, so a USB serial bridge can be driven
 * through FT-style calls and FtStatus codes. SerialPortBackend lists bridges in one of two ways:
 * the single path given to it, or every available port whose vendor ID is FtdiVendorId. Its open()
 * turns a listed serial number back into a port name, opens that port read-write and wraps it in a
 * SerialPortDevice. Each device call except the latency getter and close first checks that the
 * port is still usable, returns FT_IO_ERROR if it is not, and otherwise maps the QSerialPort
 * result to an FtStatus. setLatencyTimer goes past Qt to the Linux serial driver through the
 * port's file descriptor.
 */
#include "SerialPortBackend.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr quint16 FtdiVendorId = 0x0403;
// Marks an entry listed from an explicit path, in place of a discovered port's serial number.
const QByteArray ExplicitPrefix = "PORT:";

// Permission and open failures both become FT_DEVICE_NOT_OPENED, and any error not listed becomes
// FT_OTHER_ERROR.
FtStatus openErrorStatus(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return FT_OK;
    case QSerialPort::DeviceNotFoundError:
        return FT_DEVICE_NOT_FOUND;
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
        return FT_DEVICE_NOT_OPENED;
    default:
        return FT_OTHER_ERROR;
    }
}

class SerialPortDevice : public UsbDevice
{
public:
    explicit SerialPortDevice(std::unique_ptr<QSerialPort> port) : m_port(std::move(port)) {}

    FtStatus queueStatus(quint32 &bytes) override
    {
        if (!alive())
            return FT_IO_ERROR;
        // Pick up what the driver holds without waiting for the event loop.
        m_port->waitForReadyRead(0);
        // The zero-timeout read can itself raise a resource error when the device has gone, so the
        // port is checked again before its bytes are counted.
        if (!alive())
            return FT_IO_ERROR;
        bytes = quint32(m_port->bytesAvailable());
        return FT_OK;
    }

    FtStatus read(char *dst, quint32 want, quint32 &got) override
    {
        if (!alive())
            return FT_IO_ERROR;
        const qint64 n = m_port->read(dst, want);
        if (n < 0)
            return FT_IO_ERROR;
        got = quint32(n);
        return FT_OK;
    }

    FtStatus write(const char *src, quint32 count, quint32 &written) override
    {
        if (!alive())
            return FT_IO_ERROR;
        const qint64 n = m_port->write(src, count);
        if (n < 0)
            return FT_FAILED_TO_WRITE_DEVICE;
        // The vendor call returns once the bridge has taken the bytes.
        while (m_port->bytesToWrite() > 0) {
            // Each wait allows 2000 ms. On a timeout, a port that is still alive reports a write
            // failure, and a port that has died reports FT_IO_ERROR.
            if (!m_port->waitForBytesWritten(2000))
                return alive() ? FT_FAILED_TO_WRITE_DEVICE : FT_IO_ERROR;
        }
        written = quint32(n);
        return FT_OK;
    }

    FtStatus setBaudRate(quint32 baud) override
    {
        if (!alive())
            return FT_IO_ERROR;
        return m_port->setBaudRate(qint32(baud)) ? FT_OK : FT_INVALID_BAUD_RATE;
    }

    FtStatus setDataCharacteristics(quint8 wordLength, quint8 stopBits, quint8 parity) override
    {
        if (!alive())
            return FT_IO_ERROR;
        // The setters run in order and stop at the first failure. stopBits 0 selects one stop bit
        // and any other value two; parity 2 selects even parity and any other value none;
        // wordLength is cast straight to Qt's data-bits enum, whose values are the bit counts.
        const bool ok = m_port->setDataBits(QSerialPort::DataBits(wordLength))
            && m_port->setStopBits(stopBits == 0 ? QSerialPort::OneStop : QSerialPort::TwoStop)
            && m_port->setParity(parity == 2 ? QSerialPort::EvenParity : QSerialPort::NoParity);
        // A failed setter leaves an error on the port, and clearing it stops that error from
        // reaching later checks.
        m_port->clearError();
        return ok ? FT_OK : FT_INVALID_PARAMETER;
    }

    FtStatus purge(quint32 mask) override
    {
        if (!alive())
            return FT_IO_ERROR;
        if (mask & FT_PURGE_RX) {
            // Driver bytes are first pulled into Qt's buffer, then the driver input is cleared and
            // Qt's buffer is drained, so neither layer keeps stale bytes.
            m_port->waitForReadyRead(0);
            m_port->clear(QSerialPort::Input);
            m_port->readAll();
        }
        if (mask & FT_PURGE_TX)
            m_port->clear(QSerialPort::Output);
        return FT_OK;
    }

    // The Linux serial driver's low-latency flag makes an FTDI bridge pass
    // short answers on at once instead of after its 16 ms latency timer.
    FtStatus setLatencyTimer(quint8 ms) override
    {
        if (!alive())
            return FT_IO_ERROR;
        serial_struct ss{};
        const int fd = int(m_port->handle());
        if (ioctl(fd, TIOCGSERIAL, &ss) != 0)
            return FT_OK; // not a real serial driver (a pseudo-terminal): nothing to lower
        // A request of 2 ms or less turns the flag on, and anything higher turns it off. m_latency
        // is what getLatencyTimer reports: 1 after setLatencyTimer(1), and still 16 on a port with
        // no serial driver.
        if (ms <= 2)
            ss.flags |= ASYNC_LOW_LATENCY;
        else
            ss.flags &= ~ASYNC_LOW_LATENCY;
        ioctl(fd, TIOCSSERIAL, &ss);
        m_latency = ms;
        return FT_OK;
    }

    FtStatus getLatencyTimer(quint8 &ms) override
    {
        ms = m_latency;
        return FT_OK;
    }

    FtStatus close() override
    {
        m_port->close();
        return FT_OK;
    }

private:
    bool alive() const
    {
        // QSerialPort reports ResourceError when the device becomes unavailable, so a port can be
        // open and still unusable.
        return m_port->isOpen() && m_port->error() != QSerialPort::ResourceError;
    }

    // Sole owner of the port, so destroying the device destroys the QSerialPort.
    std::unique_ptr<QSerialPort> m_port;
    quint8 m_latency = 16;
};

} // namespace

SerialPortBackend::SerialPortBackend(const QString &explicitPath) : m_explicitPath(explicitPath) {}

QList<UsbDeviceInfo> SerialPortBackend::devices()
{
    QList<UsbDeviceInfo> list;
    // With an explicit path, only that path is listed, and only if it exists on disk. Its serial
    // number is the prefix plus at most the path's last 44 bytes, so /dev/ttyUSB0 gives
    // PORT:/dev/ttyUSB0, and its description is the whole path.
    if (!m_explicitPath.isEmpty()) {
        if (QFileInfo::exists(m_explicitPath))
            list.append({ExplicitPrefix + m_explicitPath.toLocal8Bit().right(44), m_explicitPath.toLocal8Bit()});
        return list;
    }
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        // Without an explicit path, only ports that report vendor ID FtdiVendorId are listed, by
        // Latin-1 serial number and description.
        if (!info.hasVendorIdentifier() || info.vendorIdentifier() != FtdiVendorId)
            continue;
        list.append({info.serialNumber().toLatin1(), info.description().toLatin1()});
    }
    return list;
}

std::unique_ptr<UsbDevice> SerialPortBackend::open(const QByteArray &serialNumber, FtStatus &status)
{
    QString portName;
    // An explicit path is opened whatever serial number is asked for. Otherwise, if several ports
    // match vendor ID and serial number, the last one found wins.
    if (!m_explicitPath.isEmpty()) {
        portName = m_explicitPath;
    } else {
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            if (info.vendorIdentifier() == FtdiVendorId && info.serialNumber().toLatin1() == serialNumber)
                portName = info.systemLocation();
    }
    if (portName.isEmpty()) {
        status = FT_DEVICE_NOT_FOUND;
        return nullptr;
    }
    auto port = std::make_unique<QSerialPort>(portName);
    if (!port->open(QIODevice::ReadWrite)) {
        status = openErrorStatus(port->error());
        return nullptr;
    }
    // Flow control is switched off once the port is open, before the device is handed out.
    port->setFlowControl(QSerialPort::NoFlowControl);
    status = FT_OK;
    return std::make_unique<SerialPortDevice>(std::move(port));
}
