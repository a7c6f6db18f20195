#include "SerialPortBackend.h"

#include "transport/PortProblem.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr quint16 FtdiVendorId = 0x0403;
const QByteArray ExplicitPrefix = "PORT:";

// Qt says "permission error" both when the device file refuses this user
// and when another program holds the port's lock; the two need different
// fixes.
QString describeRefusal(const QString &path)
{
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return PortProblem::permissionDenied(path);
    PortProblem::Lock lock;
    const bool locked = PortProblem::findLock(path, lock);
    return PortProblem::inUse(path, locked ? &lock : nullptr);
}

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
    explicit SerialPortDevice(std::unique_ptr<QSerialPort> port)
        : m_port(std::move(port))
    {
        m_port->setParent(nullptr);
        connect(m_port.get(), &QSerialPort::readyRead, this, &UsbDevice::readyRead);
        connect(m_port.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
            switch (error) {
            case QSerialPort::ResourceError: // unplugged
            case QSerialPort::ReadError: // a pseudo-terminal whose other side closed
            case QSerialPort::WriteError:
                declareLost(FT_IO_ERROR);
                break;
            default:
                break;
            }
        });
        // A port that takes no byte for this long has stopped answering.
        m_writeWatchdog.setSingleShot(true);
        m_writeWatchdog.setInterval(WriteStallMs);
        connect(&m_writeWatchdog, &QTimer::timeout, this, [this] {
            if (m_port->bytesToWrite() > 0)
                declareLost(FT_FAILED_TO_WRITE_DEVICE);
        });
        connect(m_port.get(), &QSerialPort::bytesWritten, this, [this] {
            if (m_port->bytesToWrite() > 0)
                m_writeWatchdog.start();
            else
                m_writeWatchdog.stop();
        });
    }

    FtStatus queueStatus(quint32 &bytes) override
    {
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
        written = count;
        // Straight to the driver while nothing waits in the port's own
        // buffer: handing the bytes to the port would switch its write
        // notifier on and off again for every write, and each switch wakes
        // the event loop.
        if (m_port->bytesToWrite() == 0) {
            const ssize_t direct = ::write(int(m_port->handle()), src, count);
            if (direct < 0 && errno != EAGAIN && errno != EINTR) {
                // What the port does when its own write fails.
                declareLost(FT_IO_ERROR);
                return FT_OK;
            }
            if (direct > 0) {
                src += direct;
                count -= quint32(direct);
            }
            if (count == 0)
                return FT_OK;
        }
        // The rest waits in the port's buffer, after whatever waits there
        // already, and goes out as the driver drains. It is not flushed from
        // here: a full driver refuses the write, and the port takes that
        // for a failed one.
        if (m_port->write(src, count) < 0) {
            declareLost(FT_FAILED_TO_WRITE_DEVICE);
            return FT_FAILED_TO_WRITE_DEVICE;
        }
        if (!m_writeWatchdog.isActive())
            m_writeWatchdog.start();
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
        const bool ok = m_port->setDataBits(QSerialPort::DataBits(wordLength))
            && m_port->setStopBits(stopBits == 0 ? QSerialPort::OneStop : QSerialPort::TwoStop)
            && m_port->setParity(parity == 2 ? QSerialPort::EvenParity : QSerialPort::NoParity);
        m_port->clearError();
        return ok ? FT_OK : FT_INVALID_PARAMETER;
    }

    FtStatus purge(quint32 mask) override
    {
        if (!alive())
            return FT_IO_ERROR;
        if (mask & FT_PURGE_RX) {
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
        serial_struct ss {};
        const int fd = int(m_port->handle());
        if (ioctl(fd, TIOCGSERIAL, &ss) != 0)
            return FT_OK; // not a real serial driver (a pseudo-terminal): nothing to lower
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
        m_writeWatchdog.stop();
        m_port->close();
        return FT_OK;
    }

private:
    static constexpr int WriteStallMs = 2000;

    bool alive() const { return m_port->isOpen() && !m_lost; }

    void declareLost(FtStatus status)
    {
        if (m_lost)
            return;
        m_lost = true;
        m_writeWatchdog.stop();
        // Closing stops the port's notifiers, so a vanished device cannot
        // keep waking the event loop.
        m_port->close();
        emit lost(status);
    }

    std::unique_ptr<QSerialPort> m_port;
    QTimer m_writeWatchdog;
    quint8 m_latency = 16;
    bool m_lost = false;
};

} // namespace

SerialPortBackend::SerialPortBackend(const QString &explicitPath)
    : m_explicitPath(explicitPath)
{
}

QList<UsbDeviceInfo> SerialPortBackend::devices()
{
    QList<UsbDeviceInfo> list;
    if (!m_explicitPath.isEmpty()) {
        if (QFileInfo::exists(m_explicitPath))
            list.append({ ExplicitPrefix + m_explicitPath.toLocal8Bit().right(44), m_explicitPath.toLocal8Bit() });
        return list;
    }
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (!info.hasVendorIdentifier() || info.vendorIdentifier() != FtdiVendorId)
            continue;
        list.append({ info.serialNumber().toLatin1(), info.description().toLatin1() });
    }
    return list;
}

std::unique_ptr<UsbDevice> SerialPortBackend::open(const QByteArray &serialNumber, FtStatus &status)
{
    QString portName;
    if (!m_explicitPath.isEmpty()) {
        portName = m_explicitPath;
    } else {
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            if (info.vendorIdentifier() == FtdiVendorId && info.serialNumber().toLatin1() == serialNumber)
                portName = info.systemLocation();
    }
    m_openProblem.clear();
    if (portName.isEmpty()) {
        status = FT_DEVICE_NOT_FOUND;
        return nullptr;
    }
    auto port = std::make_unique<QSerialPort>(portName);
    if (!port->open(QIODevice::ReadWrite)) {
        status = openErrorStatus(port->error());
        if (port->error() == QSerialPort::PermissionError)
            m_openProblem = describeRefusal(portName);
        return nullptr;
    }
    port->setFlowControl(QSerialPort::NoFlowControl);
    status = FT_OK;
    return std::make_unique<SerialPortDevice>(std::move(port));
}
