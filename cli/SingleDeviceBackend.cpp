/*
 * Wraps another backend so that only the device with the chosen serial number is listed or opened.
 * Any other serial fails with FT_DEVICE_NOT_FOUND without reaching the source, and the open
 * problems reported are the source's.
 */
#include "SingleDeviceBackend.h"

SingleDeviceBackend::SingleDeviceBackend(std::shared_ptr<UsbBackend> source, const QByteArray &serialNumber)
    : m_source(std::move(source))
    , m_serialNumber(serialNumber)
{
}

QList<UsbDeviceInfo> SingleDeviceBackend::devices()
{
    QList<UsbDeviceInfo> list;
    for (const UsbDeviceInfo &info : m_source->devices()) {
        if (info.serialNumber == m_serialNumber)
            list.append(info);
    }
    return list;
}

std::unique_ptr<UsbDevice> SingleDeviceBackend::open(const QByteArray &serialNumber, FtStatus &status)
{
    if (serialNumber != m_serialNumber) {
        status = FT_DEVICE_NOT_FOUND;
        return nullptr;
    }
    return m_source->open(serialNumber, status);
}
