#include "UsbSerialTransport.h"

#include "core/UserDialogs.h"

#include <QLoggingCategory>

#include <cstring>

Q_LOGGING_CATEGORY(lcTransport, "strellx.transport")

UsbSerialTransport::UsbSerialTransport(UserDialogs *dialogs, QObject *parent)
    : QObject(parent)
    , m_dialogs(dialogs)
{
}

UsbSerialTransport::~UsbSerialTransport()
{
    if (m_device)
        m_device->close();
}

void UsbSerialTransport::addBackend(std::shared_ptr<UsbBackend> backend)
{
    m_backends.push_back(std::move(backend));
}

void UsbSerialTransport::adopt(std::unique_ptr<UsbDevice> device)
{
    m_device = std::move(device);
    m_lost = false;
    connect(m_device.get(), &UsbDevice::readyRead, this, &UsbSerialTransport::readyRead);
    connect(m_device.get(), &UsbDevice::lost, this, &UsbSerialTransport::declareLost);
}

void UsbSerialTransport::declareLost(FtStatus status)
{
    if (m_lost)
        return;
    m_lost = true;
    qCDebug(lcTransport) << "device lost, status" << status;
    emit deviceLost(status);
}

bool UsbSerialTransport::isOpenDeviceAttached()
{
    for (const Listed &listed : enumerate())
        if (listed.info.serialNumber == m_openSerialBuffer)
            return true;
    return false;
}

void UsbSerialTransport::dropDevice()
{
    if (!m_device)
        return;
    m_device->disconnect(this);
    m_device.reset();
    m_lost = false;
}

QList<UsbSerialTransport::Listed> UsbSerialTransport::enumerate()
{
    QList<Listed> all;
    for (const auto &backend : m_backends)
        for (const UsbDeviceInfo &info : backend->devices())
            all.append({ backend.get(), info });
    return all;
}

FtStatus UsbSerialTransport::checkOpen() const
{
    return m_device && m_deviceHandle == m_openHandle ? FT_OK : FT_INVALID_HANDLE;
}

FtStatus UsbSerialTransport::countDevices()
{
    m_listed = enumerate();
    m_deviceCount = quint32(m_listed.size());
    return FT_OK;
}

FtStatus UsbSerialTransport::querySerialNumber(quint32 index)
{
    // The vendor call enumerates afresh; a device that went away since the
    // count makes the index invalid.
    m_listed = enumerate();
    if (index >= quint32(m_listed.size())) {
        reportError(QStringLiteral("GetFTDeviceSerialNo"), FT_DEVICE_NOT_FOUND);
        return FT_DEVICE_NOT_FOUND;
    }
    m_deviceInfoText = m_listed[int(index)].info.serialNumber.left(63);
    return FT_OK;
}

FtStatus UsbSerialTransport::queryDescription(quint32 index)
{
    m_listed = enumerate();
    if (index >= quint32(m_listed.size())) {
        reportError(QStringLiteral("GetFTDeviceDescription"), FT_DEVICE_NOT_FOUND);
        return FT_DEVICE_NOT_FOUND;
    }
    m_deviceInfoText = m_listed[int(index)].info.description.left(63);
    return FT_OK;
}

FtStatus UsbSerialTransport::openBySerialNumber(const QString &serial)
{
    // The open call takes at most 49 single-byte characters.
    m_openSerialBuffer = serial.toLatin1().left(49);

    // Only one device is ever in use: close the previous one first, so that a
    // scan over several bridges does not leave the earlier ones open.
    if (m_device) {
        m_device->close();
        dropDevice();
    }

    FtStatus status = FT_DEVICE_NOT_FOUND;
    m_openProblem.clear();
    for (const Listed &listed : enumerate()) {
        if (listed.info.serialNumber != m_openSerialBuffer)
            continue;
        std::unique_ptr<UsbDevice> device = listed.backend->open(m_openSerialBuffer, status);
        if (device && status == FT_OK) {
            adopt(std::move(device));
            m_openHandle = m_nextHandle++;
            m_deviceHandle = m_openHandle;
        } else if (status != FT_OK) {
            m_openProblem = listed.backend->openProblem();
        }
        break;
    }
    // A problem the backend can name is told by the link, in its words,
    // instead of the bare status.
    if (status != FT_OK && m_openProblem.isEmpty())
        reportError(QStringLiteral("Open_USB_Device_By_Serial_Number"), status);
    return status;
}

FtStatus UsbSerialTransport::close()
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->close();
    // A device that is gone is let go whatever its close says: nothing can
    // be done with it any more. Otherwise a close that failed leaves the
    // device in use, as the vendor's does.
    if (status == FT_OK || (m_device && m_lost)) {
        dropDevice();
        m_openHandle = 0;
        status = FT_OK;
    }
    reportError(QStringLiteral("FT_Close"), status);
    return status;
}

quint32 UsbSerialTransport::read()
{
    // The queue query's own failure is not reported here; only the read is.
    quint32 queued = 0;
    if (checkOpen() != FT_OK || m_device->queueStatus(queued) != FT_OK)
        return 0;
    queued = qMin<quint32>(queued, BufferSize);
    if (queued == 0)
        return 0;
    quint32 got = 0;
    const FtStatus status = m_device->read(m_receiveBuffer.data(), queued, got);
    if (status != FT_OK) {
        reportError(QStringLiteral("FT_Read"), status);
        return 0;
    }
    return got;
}

quint32 UsbSerialTransport::write(quint32 count)
{
    count = qMin<quint32>(count, BufferSize);
    FtStatus status = checkOpen();
    quint32 written = 0;
    if (status == FT_OK)
        status = m_device->write(m_sendBuffer.data(), count, written);
    reportError(QStringLiteral("FT_Write"), status);
    return written;
}

quint32 UsbSerialTransport::write(const QByteArray &bytes)
{
    const quint32 count = quint32(qMin<qsizetype>(bytes.size(), BufferSize));
    std::memcpy(m_sendBuffer.data(), bytes.constData(), count);
    return write(count);
}

FtStatus UsbSerialTransport::applyBaudRate()
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->setBaudRate(m_baudRate);
    reportError(QStringLiteral("FT_SetBaudRate"), status);
    return status;
}

FtStatus UsbSerialTransport::applyDataCharacteristics()
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->setDataCharacteristics(m_wordLength, m_stopBits, m_parity);
    reportError(QStringLiteral("FT_SetDataCharacteristics"), status);
    return status;
}

FtStatus UsbSerialTransport::purgeReceive()
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->purge(FT_PURGE_RX);
    reportError(QStringLiteral("FT_Purge RX"), status);
    return status;
}

FtStatus UsbSerialTransport::purgeTransmit()
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->purge(FT_PURGE_TX);
    reportError(QStringLiteral("FT_Purge TX"), status);
    return status;
}

FtStatus UsbSerialTransport::queryQueueStatus()
{
    FtStatus status = checkOpen();
    quint32 queued = 0;
    if (status == FT_OK)
        status = m_device->queueStatus(queued);
    if (status == FT_OK)
        m_queuedBytes = queued;
    reportError(QStringLiteral("FT_GetQueueStatus"), status);
    return status;
}

FtStatus UsbSerialTransport::setLatencyTimer(quint8 ms)
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->setLatencyTimer(ms);
    reportError(QStringLiteral("FT_SetLatencyTimer"), status);
    return status;
}

FtStatus UsbSerialTransport::latencyTimer(quint8 &ms)
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->getLatencyTimer(ms);
    reportError(QStringLiteral("FT_GetLatencyTimer"), status);
    return status;
}

void UsbSerialTransport::setLineSettings(LineMode mode)
{
    m_baudRate = 115200;
    m_wordLength = FT_BITS_8;
    m_stopBits = FT_STOP_BITS_1;
    m_parity = mode == LineMode::Bootloader ? FT_PARITY_EVEN : FT_PARITY_NONE;
}

QString UsbSerialTransport::statusText(quint32 status)
{
    static const char *const texts[] = {
        "",
        " - Invalid handle...",
        " - Device not found...",
        " - Device not opened...",
        " - General IO error...",
        " - Insufficient resources...",
        " - Invalid parameter...",
        " - Invalid baud rate...",
        " Device not opened for erase...",
        " Device not opened for write...",
        " - Failed to write...",
        " - EEPROM read failed...",
        " - EEPROM write failed...",
        " - EEPROM erase failed...",
        " - EEPROM not present...",
        " - EEPROM not programmed...",
        " - Invalid arguments...",
        " - Other error ...",
    };
    if (status < std::size(texts))
        return QString::fromLatin1(texts[status]);
    // The vendor documents no text for higher codes; say which one it was
    // rather than showing an empty box.
    return QStringLiteral(" - Unknown error (status %1)...").arg(status);
}

void UsbSerialTransport::reportError(const QString &label, quint32 status)
{
    if (status == FT_OK)
        return;
    qCDebug(lcTransport) << label << "status" << status;
    // A call that fails because the cable has just come out, before the
    // device itself says so, is no news of its own: the loss is declared now
    // and reported once, by whoever listens for it.
    if (m_device && !m_lost && !isOpenDeviceAttached())
        declareLost(FtStatus(status));
    if (!m_showErrors || !m_dialogs || m_lost)
        return;
    m_dialogs->information(label + statusText(status));
}
