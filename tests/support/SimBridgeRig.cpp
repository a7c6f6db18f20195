/*
 * Opens the simulated backend's device directly at 115200 baud with 8 data bits, one stop bit, and
 * the given parity and latency timer. Tests then talk to it with send, read and ask helpers that
 * move the virtual clock in between.
 */
#include "SimBridgeRig.h"

#include <QTest>

SimBridgeRig::SimBridgeRig(SimulatedPedal::ImageProvider provider, quint8 parity, quint8 latencyMs, int askWait)
    : backend(clock, std::move(provider))
    , askWaitMs(askWait)
{
    FtStatus status = FT_OTHER_ERROR;
    dev = backend.open(SimulatedBackend::SerialNumber, status);
    dev->setBaudRate(115200);
    dev->setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, parity);
    dev->setLatencyTimer(latencyMs);
}

FtStatus SimBridgeRig::send(const QByteArray &bytes)
{
    quint32 written = 0;
    const FtStatus status = dev->write(bytes.constData(), quint32(bytes.size()), written);
    // qFail records the failure, but the status is still returned to the caller.
    if (checkWrites && status != FT_OK)
        QTest::qFail("the bridge refused a write", __FILE__, __LINE__);
    return status;
}

quint32 SimBridgeRig::queued()
{
    quint32 n = 0;
    dev->queueStatus(n);
    return n;
}

// Asks for exactly what queueStatus reports, then trims the result to the byte count actually
// read.
QByteArray SimBridgeRig::readAll()
{
    const quint32 n = queued();
    QByteArray bytes(int(n), '\0');
    quint32 got = 0;
    dev->read(bytes.data(), n, got);
    bytes.resize(int(got));
    return bytes;
}

// A negative ms uses askWaitMs: with askWaitMs 20, ask(x) advances the clock 20 ms before reading.
QByteArray SimBridgeRig::ask(const QByteArray &bytes, int ms)
{
    send(bytes);
    wait(ms < 0 ? askWaitMs : ms);
    return readAll();
}
