#include "FakeBackend.h"

#include <cstring>

// Reports the size of the first chunk only: with chunks "ab" and "cde" the result is 2.
FtStatus FakeDevice::queueStatus(quint32 &bytes)
{
    if (failQueue || closed)
        return FT_IO_ERROR;
    bytes = chunks.isEmpty() ? 0 : quint32(chunks.first().size());
    return FT_OK;
}

// Signals only when the queue was empty before; later chunks are announced by read() once the one
// ahead of them is used up.
void FakeDevice::queue(const QByteArray &bytes)
{
    chunks.append(bytes);
    if (chunks.size() == 1)
        emit readyRead();
}

// From now on queueStatus and write fail with FT_IO_ERROR, and lost carries that same status.
void FakeDevice::pullOut()
{
    failQueue = true;
    closed = true;
    emit lost(FT_IO_ERROR);
}

// Never reads across chunks: wanting 5 bytes from "abc","de" yields 3, and the next read yields
// "de". An empty queue yields 0 bytes with FT_OK.
FtStatus FakeDevice::read(char *dst, quint32 want, quint32 &got)
{
    got = 0;
    if (chunks.isEmpty())
        return FT_OK;
    QByteArray &first = chunks.first();
    got = qMin<quint32>(want, quint32(first.size()));
    std::memcpy(dst, first.constData(), got);
    first.remove(0, int(got));
    if (first.isEmpty()) {
        chunks.removeFirst();
        // The next chunk arrives once this one was read.
        if (!chunks.isEmpty())
            emit readyRead();
    }
    return FT_OK;
}

// onWrite runs after the write is recorded, so a script can answer by calling queue() with the
// reply.
FtStatus FakeDevice::write(const char *src, quint32 count, quint32 &written)
{
    if (closed)
        return FT_IO_ERROR;
    const QByteArray bytes(src, int(count));
    writes.append(bytes);
    parityAtWrite.append(parity);
    written = count;
    if (onWrite)
        onWrite(bytes);
    return FT_OK;
}

FtStatus FakeDevice::setBaudRate(quint32 b)
{
    baud = b;
    return FT_OK;
}

FtStatus FakeDevice::setDataCharacteristics(quint8 w, quint8 s, quint8 p)
{
    wordLength = w;
    stopBits = s;
    parity = p;
    return FT_OK;
}

// An RX purge discards every queued chunk without signalling readyRead.
FtStatus FakeDevice::purge(quint32 mask)
{
    if (mask & FT_PURGE_RX) {
        ++purgedRx;
        chunks.clear();
    }
    if (mask & FT_PURGE_TX)
        ++purgedTx;
    return FT_OK;
}

// A test sets closeStatus to make close fail; the device then stays open.
FtStatus FakeDevice::close()
{
    if (closeStatus == FT_OK)
        closed = true;
    return closeStatus;
}

QByteArray FakeDevice::written() const
{
    QByteArray all;
    for (const QByteArray &w : writes)
        all += w;
    return all;
}

// With duplicate serials, open() always picks the first matching entry.
std::shared_ptr<FakeDevice> FakeBackend::add(const QByteArray &serial, const QByteArray &description)
{
    auto device = std::make_shared<FakeDevice>();
    entries.append({ { serial, description }, device });
    return device;
}

QList<UsbDeviceInfo> FakeBackend::devices()
{
    QList<UsbDeviceInfo> list;
    for (const Entry &e : entries)
        list.append(e.info);
    return list;
}

namespace {
// Hands the transport a device that forwards to the test's shared one, so the
// test keeps its handle after the transport closes and drops the device.
class SharedDevice : public UsbDevice
{
public:
    explicit SharedDevice(std::shared_ptr<FakeDevice> d)
        : m_d(std::move(d))
    {
        connect(m_d.get(), &UsbDevice::readyRead, this, &UsbDevice::readyRead);
        connect(m_d.get(), &UsbDevice::lost, this, &UsbDevice::lost);
    }
    FtStatus queueStatus(quint32 &b) override { return m_d->queueStatus(b); }
    FtStatus read(char *d, quint32 w, quint32 &g) override { return m_d->read(d, w, g); }
    FtStatus write(const char *s, quint32 c, quint32 &w) override { return m_d->write(s, c, w); }
    FtStatus setBaudRate(quint32 b) override { return m_d->setBaudRate(b); }
    FtStatus setDataCharacteristics(quint8 w, quint8 s, quint8 p) override
    {
        return m_d->setDataCharacteristics(w, s, p);
    }
    FtStatus purge(quint32 m) override { return m_d->purge(m); }
    FtStatus close() override { return m_d->close(); }

private:
    std::shared_ptr<FakeDevice> m_d;
};
} // namespace

// Every attempt is recorded, failed ones included. A successful open clears closed, so a device
// closed earlier can be reopened.
std::unique_ptr<UsbDevice> FakeBackend::open(const QByteArray &serialNumber, FtStatus &status)
{
    openedSerials.append(serialNumber);
    if (openStatus != FT_OK) {
        status = openStatus;
        return nullptr;
    }
    for (const Entry &e : entries) {
        if (e.info.serialNumber == serialNumber) {
            e.device->closed = false;
            status = FT_OK;
            return std::make_unique<SharedDevice>(e.device);
        }
    }
    status = FT_DEVICE_NOT_FOUND;
    return nullptr;
}
