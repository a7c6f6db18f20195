#pragma once

#include "transport/UsbBackend.h"

#include <QList>

#include <functional>
#include <memory>

// An in-process bridge for tests: records every write and lets the test
// queue bytes to be read, or answer writes with a script. Queued bytes are
// announced as a driver would.
class FakeDevice : public UsbDevice
{
    Q_OBJECT
public:
    FtStatus queueStatus(quint32 &bytes) override;
    FtStatus read(char *dst, quint32 want, quint32 &got) override;
    FtStatus write(const char *src, quint32 count, quint32 &written) override;
    FtStatus setBaudRate(quint32 baud) override;
    FtStatus setDataCharacteristics(quint8 wordLength, quint8 stopBits, quint8 parity) override;
    FtStatus purge(quint32 mask) override;
    FtStatus close() override;

    // Bytes the next reads return. Each entry of `chunks` becomes readable
    // only after the previous one was read (a reply split over reads).
    QList<QByteArray> chunks;
    void queue(const QByteArray &bytes);
    // The device goes away, as when it is unplugged.
    void pullOut();

    QList<QByteArray> writes;
    QByteArray written() const;
    std::function<void(const QByteArray &)> onWrite;

    quint32 baud = 0;
    quint8 wordLength = 0, stopBits = 0, parity = 0;
    QList<quint8> parityAtWrite;
    int purgedRx = 0, purgedTx = 0;
    bool closed = false;
    bool failQueue = false;
    FtStatus closeStatus = FT_OK;
};

class FakeBackend : public UsbBackend
{
public:
    struct Entry
    {
        UsbDeviceInfo info;
        std::shared_ptr<FakeDevice> device;
    };

    // Adds a bridge; returns its device so the test can script it.
    std::shared_ptr<FakeDevice> add(const QByteArray &serial, const QByteArray &description = "FT230X Basic UART");

    QList<UsbDeviceInfo> devices() override;
    std::unique_ptr<UsbDevice> open(const QByteArray &serialNumber, FtStatus &status) override;

    QList<Entry> entries;
    QList<QByteArray> openedSerials;
    FtStatus openStatus = FT_OK;
};
