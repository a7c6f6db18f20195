// The editor's transport over the simulated backend: listing, opening by
// serial number, line settings and an answered request, the way the link
// and the stored-effect query use them.

#include "link/Clock.h"
#include "link/D2XXUnit.h"
#include "sim/SimulatedBackend.h"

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
    D2XXUnit transport;
    transport.showTransportErrors = false;
    transport.addBackend(backend);

    QCOMPARE(transport.GetFTDeviceCount(), FT_OK);
    QCOMPARE(transport.deviceCount, 1u);
    QCOMPARE(transport.GetFTDeviceSerialNo(0), FT_OK);
    QCOMPARE(transport.deviceInfoText, QByteArray("SXSIM0001"));
    QCOMPARE(transport.GetFTDeviceDescription(0), FT_OK);
    QCOMPARE(transport.deviceInfoText, QByteArray("FT230X Basic UART"));
    QCOMPARE(transport.Open_USB_Device_By_Serial_Number(QStringLiteral("SXSIM0001")), FT_OK);
    transport.SetLineSettings(D2XXUnit::LineMode::Normal);
    QCOMPARE(transport.SetUsbBaudRate(), FT_OK);
    QCOMPARE(transport.SetUsbDataCharacteristics(), FT_OK);

    transport.sendBuffer[0] = 0x06;
    transport.sendBuffer[1] = 0x00;
    QCOMPARE(transport.PurgeUsbTransmit(), FT_OK);
    QCOMPARE(transport.WriteUsbDevice(2), 2u);
    // The bridge holds the short answer for its 16 ms latency timer.
    int polls = 0;
    while (transport.GetUsbQueueStatus() == FT_OK && transport.queuedBytes == 0 && polls < 1000) {
        clock.idle();
        ++polls;
    }
    QVERIFY2(polls >= 16 && polls < 25, qPrintable(QString::number(polls)));
    const quint32 n = transport.ReadUsbDevice();
    QCOMPARE(QByteArray(transport.receiveBuffer.data(), int(n)), QByteArray("0\r\n5\r\n3\r\n4\r\n"));
    QCOMPARE(backend->hostWrites(), QByteArray::fromHex("0600"));

    // Unplugged, the queue query fails and a wait for an answer ends.
    backend->bridge().unplug();
    QCOMPARE(transport.GetUsbQueueStatus(), FT_IO_ERROR);
}

QTEST_GUILESS_MAIN(TestSimTransport)
#include "tst_simtransport.moc"
