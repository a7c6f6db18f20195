/*
 * Carries out vendor-style USB serial operations over whichever backends were added. Enumeration
 * merges every backend's device list in the order the backends were added, and the index given to
 * a serial or description query refers to that merged list. At most one device is open at a time:
 * each successful open issues a fresh handle, and every later call checks that the public
 * deviceHandle still matches it before it touches the device. Reads and writes go through the
 * fixed receiveBuffer and sendBuffer and are capped at BufferSize. A failing call is logged under
 * the transport category and, when showTransportErrors is set and dialogs exist, also shown to the
 * user with its status text.
 */
#include "D2XXUnit.h"

#include "shell/UserDialogs.h"

#include <QLoggingCategory>

// Failures are logged under this category even when showTransportErrors is off or no dialogs are
// set.
Q_LOGGING_CATEGORY(lcTransport, "strellx.transport")

D2XXUnit::D2XXUnit(UserDialogs *dialogs) : m_dialogs(dialogs) {}

// A device still open is closed without reporting, and the status of that close is ignored.
D2XXUnit::~D2XXUnit()
{
    if (m_device)
        m_device->close();
}

void D2XXUnit::addBackend(std::shared_ptr<UsbBackend> backend)
{
    m_backends.push_back(std::move(backend));
}

// The list is built afresh on each call: backends in the order they were added, and each backend's
// devices in its own order. For example, backend A with two devices and backend B with one give
// indexes 0 and 1 for A's devices and 2 for B's.
QList<D2XXUnit::Listed> D2XXUnit::enumerate()
{
    QList<Listed> all;
    for (const auto &backend : m_backends)
        for (const UsbDeviceInfo &info : backend->devices())
            all.append({backend.get(), info});
    return all;
}

// A handle kept from an earlier open gets FT_INVALID_HANDLE even while another device is open,
// because each open issues the next handle number.
FtStatus D2XXUnit::checkOpen() const
{
    return m_device && deviceHandle == m_openHandle ? FT_OK : FT_INVALID_HANDLE;
}

// Never fails, and stores the count in deviceCount; with no backends the count is 0.
FtStatus D2XXUnit::GetFTDeviceCount()
{
    m_listed = enumerate();
    deviceCount = quint32(m_listed.size());
    return FT_OK;
}

FtStatus D2XXUnit::GetFTDeviceSerialNo(quint32 index)
{
    // The vendor call enumerates afresh; a device that went away since the
    // count makes the index invalid.
    m_listed = enumerate();
    if (index >= quint32(m_listed.size())) {
        ReportTransportError(QStringLiteral("GetFTDeviceSerialNo"), FT_DEVICE_NOT_FOUND);
        return FT_DEVICE_NOT_FOUND;
    }
    // A serial longer than 63 characters is cut to its first 63 rather than rejected.
    deviceInfoText = m_listed[int(index)].info.serialNumber.left(63);
    return FT_OK;
}

FtStatus D2XXUnit::GetFTDeviceDescription(quint32 index)
{
    m_listed = enumerate();
    if (index >= quint32(m_listed.size())) {
        ReportTransportError(QStringLiteral("GetFTDeviceDescription"), FT_DEVICE_NOT_FOUND);
        return FT_DEVICE_NOT_FOUND;
    }
    deviceInfoText = m_listed[int(index)].info.description.left(63);
    return FT_OK;
}

FtStatus D2XXUnit::Open_USB_Device_By_Serial_Number(const QString &serial)
{
    // The open call takes at most 49 single-byte characters.
    openSerialBuffer = serial.toLatin1().left(49);

    // Only one device is ever in use: close the previous one first, so that a
    // scan over several bridges does not leave the earlier ones open.
    if (m_device) {
        m_device->close();
        m_device.reset();
    }

    FtStatus status = FT_DEVICE_NOT_FOUND;
    // Only the first listed device whose serial matches is tried. If that backend's open fails,
    // the loop still stops, and the backend's status is what gets reported and returned. With no
    // match at all, the status stays FT_DEVICE_NOT_FOUND.
    for (const Listed &listed : enumerate()) {
        if (listed.info.serialNumber != openSerialBuffer)
            continue;
        std::unique_ptr<UsbDevice> device = listed.backend->open(openSerialBuffer, status);
        if (device && status == FT_OK) {
            m_device = std::move(device);
            // The open handle and the public deviceHandle change together, so a caller holding the
            // old deviceHandle no longer passes checkOpen.
            m_openHandle = m_nextHandle++;
            deviceHandle = m_openHandle;
        }
        break;
    }
    if (status != FT_OK)
        ReportTransportError(QStringLiteral("Open_USB_Device_By_Serial_Number"), status);
    return status;
}

FtStatus D2XXUnit::CloseUsbDevice()
{
    // With no device open, checkOpen's FT_INVALID_HANDLE is the status that gets reported and
    // returned.
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->close();
    // A close that failed leaves the device in use, as the vendor's does.
    if (status == FT_OK) {
        m_device.reset();
        m_openHandle = 0;
    }
    ReportTransportError(QStringLiteral("FT_Close"), status);
    return status;
}

// Reads only what the bridge reports as queued, so the call does not wait for data. It returns the
// number of bytes placed at the start of receiveBuffer, and 0 for an empty queue or any failure.
quint32 D2XXUnit::ReadUsbDevice()
{
    // The queue query's own failure is not reported here; only the read is.
    quint32 queued = 0;
    if (checkOpen() != FT_OK || m_device->queueStatus(queued) != FT_OK)
        return 0;
    // The cap keeps the read inside receiveBuffer: with 70000 bytes queued, 65536 are read now and
    // the other 4464 on a later call.
    queued = qMin<quint32>(queued, BufferSize);
    if (queued == 0)
        return 0;
    quint32 got = 0;
    const FtStatus status = m_device->read(receiveBuffer.data(), queued, got);
    if (status != FT_OK) {
        ReportTransportError(QStringLiteral("FT_Read"), status);
        return 0;
    }
    return got;
}

// Sends the first count bytes of sendBuffer, which the caller fills first. The result is whatever
// the backend reported as written, and it stays 0 when no device is open.
quint32 D2XXUnit::WriteUsbDevice(quint32 count)
{
    count = qMin<quint32>(count, BufferSize);
    FtStatus status = checkOpen();
    quint32 written = 0;
    if (status == FT_OK)
        status = m_device->write(sendBuffer.data(), count, written);
    ReportTransportError(QStringLiteral("FT_Write"), status);
    return written;
}

FtStatus D2XXUnit::SetUsbBaudRate()
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->setBaudRate(baudRate);
    ReportTransportError(QStringLiteral("FT_SetBaudRate"), status);
    return status;
}

FtStatus D2XXUnit::SetUsbDataCharacteristics()
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->setDataCharacteristics(wordLength, stopBits, parity);
    ReportTransportError(QStringLiteral("FT_SetDataCharacteristics"), status);
    return status;
}

FtStatus D2XXUnit::PurgeUsbReceive()
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->purge(FT_PURGE_RX);
    ReportTransportError(QStringLiteral("FT_Purge RX"), status);
    return status;
}

FtStatus D2XXUnit::PurgeUsbTransmit()
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->purge(FT_PURGE_TX);
    ReportTransportError(QStringLiteral("FT_Purge TX"), status);
    return status;
}

FtStatus D2XXUnit::GetUsbQueueStatus()
{
    FtStatus status = checkOpen();
    quint32 queued = 0;
    if (status == FT_OK)
        status = m_device->queueStatus(queued);
    // queuedBytes keeps its previous value when the query fails.
    if (status == FT_OK)
        queuedBytes = queued;
    ReportTransportError(QStringLiteral("FT_GetQueueStatus"), status);
    return status;
}

FtStatus D2XXUnit::SetUsbLatencyTimer(quint8 ms)
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->setLatencyTimer(ms);
    ReportTransportError(QStringLiteral("FT_SetLatencyTimer"), status);
    return status;
}

FtStatus D2XXUnit::GetUsbLatencyTimer(quint8 &ms)
{
    FtStatus status = checkOpen();
    if (status == FT_OK)
        status = m_device->getLatencyTimer(ms);
    ReportTransportError(QStringLiteral("FT_GetLatencyTimer"), status);
    return status;
}

// Only the stored fields change here; SetUsbBaudRate and SetUsbDataCharacteristics must run
// afterwards before the device uses them. Bootloader mode differs from Normal only in its even
// parity.
void D2XXUnit::SetLineSettings(LineMode mode)
{
    baudRate = 115200;
    wordLength = FT_BITS_8;
    stopBits = FT_STOP_BITS_1;
    parity = mode == LineMode::Bootloader ? FT_PARITY_EVEN : FT_PARITY_NONE;
}

QString D2XXUnit::statusText(quint32 status)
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
    // The status indexes the table directly: 0 (FT_OK) gives an empty text, and 2 gives " - Device
    // not found...".
    if (status < std::size(texts))
        return QString::fromLatin1(texts[status]);
    // The vendor documents no text for higher codes; say which one it was
    // rather than showing an empty box.
    return QStringLiteral(" - Unknown error (status %1)...").arg(status);
}

void D2XXUnit::ReportTransportError(const QString &label, quint32 status)
{
    // Returning at once on FT_OK lets every caller pass each status through without checking it
    // first.
    if (status == FT_OK)
        return;
    qCDebug(lcTransport) << label << "status" << status;
    if (!showTransportErrors || !m_dialogs)
        return;
    m_dialogs->information(label + statusText(status));
}
