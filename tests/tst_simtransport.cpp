// The editor's transport over the simulated backend: listing, opening by
// serial number, line settings and an answered request, the way the link
// and the stored-effect query use them, with the arrival of the answer and
// the loss of the device announced by signal.

#include "sim/SimulatedBackend.h"
#include "sim/VirtualClock.h"
#include "transport/UsbSerialTransport.h"

#include <QSignalSpy>
#include <QtTest>

class TestSimTransport : public QObject
{
    Q_OBJECT

private slots:
    void linksAndAsksThroughTransport();
};

void TestSimTransport::linksAndAsksThroughTransport()
{
    VirtualClock clock;
    auto backend = std::make_shared<SimulatedBackend>(clock);
    backend->pedal().setStoredEffect(5, 3);
    UsbSerialTransport transport;
    transport.setShowErrors(false);
    transport.addBackend(backend);

    QCOMPARE(transport.countDevices(), FT_OK);
    QCOMPARE(transport.deviceCount(), 1u);
    QCOMPARE(transport.querySerialNumber(0), FT_OK);
    QCOMPARE(transport.deviceInfoText(), QByteArray("SXSIM0001"));
    QCOMPARE(transport.queryDescription(0), FT_OK);
    QCOMPARE(transport.deviceInfoText(), QByteArray("FT230X Basic UART"));
    QCOMPARE(transport.openBySerialNumber(QStringLiteral("SXSIM0001")), FT_OK);
    transport.setLineSettings(UsbSerialTransport::LineMode::Normal);
    QCOMPARE(transport.applyBaudRate(), FT_OK);
    QCOMPARE(transport.applyDataCharacteristics(), FT_OK);

    QSignalSpy arrived(&transport, &UsbSerialTransport::readyRead);
    QCOMPARE(transport.purgeTransmit(), FT_OK);
    QCOMPARE(transport.write(QByteArray::fromHex("0600")), 2u);
    // The bridge holds the short answer for its 16 ms latency timer, then
    // the answer is announced.
    const qint64 sent = clock.nowUs();
    QVERIFY(clock.runUntil([&] { return !arrived.isEmpty(); }, 1'000'000));
    const qint64 waitedMs = (clock.nowUs() - sent) / 1000;
    QVERIFY2(waitedMs >= 16 && waitedMs < 25, qPrintable(QString::number(waitedMs)));
    const quint32 n = transport.read();
    QCOMPARE(QByteArray(transport.receiveBuffer(), int(n)), QByteArray("0\r\n5\r\n3\r\n4\r\n"));
    QCOMPARE(backend->hostWrites(), QByteArray::fromHex("0600"));

    // Unplugged, the loss is announced and the queue query fails.
    QSignalSpy lost(&transport, &UsbSerialTransport::deviceLost);
    backend->bridge().unplug();
    QVERIFY(clock.runUntil([&] { return !lost.isEmpty(); }, 1000));
    QVERIFY(transport.isDeviceLost());
    QCOMPARE(transport.queryQueueStatus(), FT_IO_ERROR);
}

QTEST_GUILESS_MAIN(TestSimTransport)
#include "tst_simtransport.moc"
