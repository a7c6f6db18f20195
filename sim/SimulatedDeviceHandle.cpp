/*
 * Gives the transport an opened handle that forwards each UsbDevice call to the simulated
 * backend's bridge. The backend is reached through a weak pointer that is locked again on every
 * call, so a handle that outlives its backend gets FT_INVALID_HANDLE instead of touching a
 * destroyed bridge. Once close() has run, device() returns null and every forwarded call fails the
 * same way. The bridge's host events reach this handle only from construction until close().
 */
#include "SimulatedDeviceHandle.h"

#include "SimulatedBackend.h"

SimulatedDeviceHandle::SimulatedDeviceHandle(std::weak_ptr<SimulatedBackend *> backend)
    : m_backend(std::move(backend))
{
    // Arrivals and the cable coming out are told as a driver would.
    if (const std::shared_ptr<SimulatedBackend *> b = m_backend.lock())
        (*b)->bridge().setHostListener([this](SimulatedBridge::HostEvent event) {
            // Any other event is Unplugged, reported as a loss with FT_IO_ERROR.
            if (event == SimulatedBridge::HostEvent::BytesArrived)
                emit readyRead();
            else
                emit lost(FT_IO_ERROR);
        });
}

SimulatedDeviceHandle::~SimulatedDeviceHandle()
{
    if (!m_closed)
        close();
}

UsbDevice *SimulatedDeviceHandle::device() const
{
    if (m_closed)
        return nullptr;
    const std::shared_ptr<SimulatedBackend *> backend = m_backend.lock();
    return backend ? &(*backend)->bridge() : nullptr;
}

FtStatus SimulatedDeviceHandle::queueStatus(quint32 &bytes)
{
    // Output arguments are zeroed before the check, so a caller reads 0 even when the handle is
    // invalid; read and write do the same.
    bytes = 0;
    UsbDevice *d = device();
    return d ? d->queueStatus(bytes) : FT_INVALID_HANDLE;
}

FtStatus SimulatedDeviceHandle::read(char *dst, quint32 want, quint32 &got)
{
    got = 0;
    UsbDevice *d = device();
    return d ? d->read(dst, want, got) : FT_INVALID_HANDLE;
}

FtStatus SimulatedDeviceHandle::write(const char *src, quint32 count, quint32 &written)
{
    written = 0;
    UsbDevice *d = device();
    return d ? d->write(src, count, written) : FT_INVALID_HANDLE;
}

FtStatus SimulatedDeviceHandle::setBaudRate(quint32 baud)
{
    UsbDevice *d = device();
    return d ? d->setBaudRate(baud) : FT_INVALID_HANDLE;
}

FtStatus SimulatedDeviceHandle::setDataCharacteristics(quint8 wordLength, quint8 stopBits, quint8 parity)
{
    UsbDevice *d = device();
    return d ? d->setDataCharacteristics(wordLength, stopBits, parity) : FT_INVALID_HANDLE;
}

FtStatus SimulatedDeviceHandle::purge(quint32 mask)
{
    UsbDevice *d = device();
    return d ? d->purge(mask) : FT_INVALID_HANDLE;
}

FtStatus SimulatedDeviceHandle::setLatencyTimer(quint8 ms)
{
    UsbDevice *d = device();
    return d ? d->setLatencyTimer(ms) : FT_INVALID_HANDLE;
}

FtStatus SimulatedDeviceHandle::getLatencyTimer(quint8 &ms)
{
    UsbDevice *d = device();
    return d ? d->getLatencyTimer(ms) : FT_INVALID_HANDLE;
}

FtStatus SimulatedDeviceHandle::close()
{
    if (m_closed)
        return FT_INVALID_HANDLE;
    const std::shared_ptr<SimulatedBackend *> backend = m_backend.lock();
    // Marked closed before the lock result is checked, so a second close() returns
    // FT_INVALID_HANDLE even when the backend had already gone.
    m_closed = true;
    if (!backend)
        return FT_INVALID_HANDLE;
    SimulatedBackend *b = *backend;
    b->m_open = false;
    b->bridge().setHostListener({});
    return b->bridge().close();
}
