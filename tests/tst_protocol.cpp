// The send path and the two blocking receivers, against a scripted bridge
// and the simulated pedal.
#include "support/FakeBackend.h"

#include "link/Clock.h"
#include "link/D2XXUnit.h"
#include "protocol/Communication.h"
#include "protocol/WaitLimits.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "sim/SimulatedBackend.h"

#include <QTest>

namespace {

// The transport, log and receivers on a virtual clock, linked to one device.
struct Link
{
    explicit Link(std::shared_ptr<UsbBackend> backend, const QString &serial)
    {
        transport.showTransportErrors = false;
        transport.addBackend(std::move(backend));
        opened = transport.Open_USB_Device_By_Serial_Number(serial) == FT_OK;
        transport.SetLineSettings(D2XXUnit::LineMode::Normal);
        transport.SetUsbBaudRate();
        transport.SetUsbDataCharacteristics();
    }
    VirtualClock clock;
    DiagnosticLog log;
    D2XXUnit transport;
    RunState state;
    Communication comm{transport, log, clock, state};
    bool opened = false;
};

QByteArray settingsWire(const QList<int> &numbers)
{
    QByteArray wire;
    for (int n : numbers)
        wire += '\n' + QByteArray::number(n) + '\r';
    return wire;
}

} // namespace

class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void conversion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("live on") << "0A0100" << 3 << QByteArray::fromHex("0A0100");
        QTest::newRow("lower case") << "0a0100" << 3 << QByteArray::fromHex("0A0100");
        QTest::newRow("request, decimal rule") << QStringLiteral("020") + QString::number(7) << 2 << QByteArray::fromHex("0207");
        QTest::newRow("request, hex rule") << QStringLiteral("02") + QStringLiteral("%1").arg(7, 2, 16, QLatin1Char('0')) << 2 << QByteArray::fromHex("0207");
        QTest::newRow("twelve") << QStringLiteral("02") + QStringLiteral("%1").arg(12, 8, 16, QLatin1Char('0')).toUpper().right(2) << 2 << QByteArray::fromHex("020C");
        QTest::newRow("first pair not hex") << "0G0100" << 3 << QByteArray();
        QTest::newRow("stops at bad pair") << "0A01ZZ" << 3 << QByteArray::fromHex("0A01");
        QTest::newRow("count limits") << "0A0100" << 1 << QByteArray::fromHex("0A");
    }

    void conversion()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QByteArray, bytes);
        char out[16] = {};
        const int made = Communication::convertHex(text, count, out);
        QCOMPARE(QByteArray(out, made), bytes);
    }

    void hex2String()
    {
        QCOMPARE(Communication::Hex2String(QStringLiteral("ABC")), QByteArray::fromHex("AB"));
        QCOMPARE(Communication::Hex2String(QStringLiteral("0a0100")), QByteArray::fromHex("0A0100"));
        QVERIFY(Communication::isCompleteHex(QStringLiteral("0A01")));
        QVERIFY(!Communication::isCompleteHex(QStringLiteral("0A0")));
        QVERIFY(!Communication::isCompleteHex(QStringLiteral("0A0G")));
    }

    void writeHexCommandPurgesAndPauses()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto device = backend->add("S");
        Link link(backend, QStringLiteral("S"));
        const qint64 before = link.clock.nowMs();
        link.comm.WriteHexCommand(QStringLiteral("0306"), 2, true, 100);
        QCOMPARE(device->writes.last(), QByteArray::fromHex("0306"));
        QCOMPARE(device->purgedTx, 1);
        QCOMPARE(link.clock.nowMs() - before, 100);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QList<quint8>>("numbers");
        QTest::newRow("ascii") << QByteArray::fromHex("0A350D0A31320D") << QList<quint8>{5, 12};
        QTest::newRow("raw digits 255") << QByteArray::fromHex("0A0205050D") << QList<quint8>{255};
        QTest::newRow("300 wraps") << QByteArray::fromHex("0A0300000D") << QList<quint8>{44};
        QTest::newRow("four digits repeat") << QByteArray::fromHex("0A370D0A313233340D") << QList<quint8>{7, 7};
        QTest::newRow("empty field repeats") << QByteArray::fromHex("0A390D0A0D") << QList<quint8>{9, 9};
    }

    void decode()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QList<quint8>, numbers);
        const auto decoded = Communication::decodeSettingsBytes(wire);
        QVERIFY(decoded);
        QCOMPARE(*decoded, numbers);
    }

    void decodeLogsAndRefusesNonDigits()
    {
        auto backend = std::make_shared<FakeBackend>();
        backend->add("S");
        Link link(backend, QStringLiteral("S"));
        QVERIFY(link.comm.DecodeSettingsReply(QByteArray::fromHex("0A350D0A31320D")));
        QCOMPARE(link.log.lines(), (QStringList{"num of bytes received: 2", "receive array size: 2", "0: 05", "1: 0C"}));
        // A field with a letter is refused and changes nothing.
        QVERIFY(!link.comm.DecodeSettingsReply(QByteArray("\n1A\r")));
        QCOMPARE(link.comm.receivedBytes, (QList<quint8>{5, 12}));
    }

    void textReplyInBootloaderMode()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto device = backend->add("S");
        Link link(backend, QStringLiteral("S"));
        link.state.firmwareUpgradeMode = true;
        device->queue(QByteArray::fromHex("7955AA"));
        const auto reply = link.comm.ReceiveTextReply(WaitLimits::BootloaderAckMs);
        QCOMPARE(reply.status, Communication::ReplyStatus::Ok);
        QCOMPARE(reply.text, QByteArray("79"));
        QCOMPARE(link.log.lines().mid(0, 2), (QStringList{"num of bytes received: 3", "stringa_totale: 7955AA"}));
    }

    void queueFailureEndsWaitAtOnce()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto device = backend->add("S");
        Link link(backend, QStringLiteral("S"));
        device->failQueue = true;
        const qint64 before = link.clock.nowMs();
        const auto reply = link.comm.ReceiveTextReply(WaitLimits::PedalReplyMs);
        QCOMPARE(reply.status, Communication::ReplyStatus::DeviceFailed);
        QVERIFY(reply.text.isEmpty());
        QVERIFY(link.clock.nowMs() - before < 10);
        QCOMPARE(link.comm.ReceiveSettingsReply(45, WaitLimits::PedalReplyMs), Communication::ReplyStatus::DeviceFailed);
    }

    void silentPedalTimesOut()
    {
        auto backend = std::make_shared<FakeBackend>();
        backend->add("S");
        Link link(backend, QStringLiteral("S"));
        const qint64 before = link.clock.nowMs();
        const auto reply = link.comm.ReceiveTextReply(WaitLimits::PedalReplyMs);
        QCOMPARE(reply.status, Communication::ReplyStatus::TimedOut);
        const qint64 waited = link.clock.nowMs() - before;
        QVERIFY2(waited >= WaitLimits::PedalReplyMs && waited < WaitLimits::PedalReplyMs + 50, qPrintable(QString::number(waited)));
    }

    void replySplitOverThreeReadsArrivesWhole()
    {
        VirtualClock clock;
        auto sim = std::make_shared<SimulatedBackend>(clock);
        sim->pedal().setStoredEffect(5, 3);
        sim->pedal().setFirmwareVersion(4);
        sim->pedal().setReplySplit(3, 30);
        DiagnosticLog log;
        D2XXUnit transport;
        transport.showTransportErrors = false;
        transport.addBackend(sim);
        QCOMPARE(transport.Open_USB_Device_By_Serial_Number(QString::fromLatin1(SimulatedBackend::SerialNumber)), FT_OK);
        transport.SetLineSettings(D2XXUnit::LineMode::Normal);
        transport.SetUsbBaudRate();
        transport.SetUsbDataCharacteristics();
        RunState state;
        Communication comm(transport, log, clock, state);
        transport.sendBuffer[0] = 0x06;
        transport.sendBuffer[1] = 0x00;
        transport.WriteUsbDevice(2);
        const auto reply = comm.ReceiveTextReply(WaitLimits::PedalReplyMs);
        QCOMPARE(reply.status, Communication::ReplyStatus::Ok);
        QCOMPARE(reply.text, QByteArray("0\r\n5\r\n3\r\n4\r\n"));
    }

    void staleBytesAreNotDecoded()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto device = backend->add("S");
        Link link(backend, QStringLiteral("S"));
        // An earlier, longer answer is still in the buffer behind the new one.
        device->queue(settingsWire({1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(link.transport.ReadUsbDevice(), 24u);
        device->queue(settingsWire({9, 9}));
        QCOMPARE(link.comm.ReceiveSettingsReply(2, WaitLimits::PedalReplyMs), Communication::ReplyStatus::Ok);
        QCOMPARE(link.comm.receivedBytes, (QList<quint8>{9, 9}));
    }

    void settingsReplyOverSeveralReadsAndShortBlocks()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto device = backend->add("S");
        Link link(backend, QStringLiteral("S"));
        const QByteArray wire = settingsWire({10, 20, 30, 40, 50});
        device->chunks = {wire.left(5), wire.mid(5, 7), wire.mid(12)};
        QCOMPARE(link.comm.ReceiveSettingsReply(5, WaitLimits::PedalReplyMs), Communication::ReplyStatus::Ok);
        QCOMPARE(link.comm.receivedBytes, (QList<quint8>{10, 20, 30, 40, 50}));

        device->queue(settingsWire({1, 2}));
        QCOMPARE(link.comm.ReceiveSettingsReply(5, WaitLimits::PedalReplyMs), Communication::ReplyStatus::Short);

        device->queue(QByteArray("\n1?\r"));
        QCOMPARE(link.comm.ReceiveSettingsReply(1, WaitLimits::PedalReplyMs), Communication::ReplyStatus::Undecodable);
        QCOMPARE(link.comm.receivedBytes, (QList<quint8>{1, 2}));
    }
};

QTEST_MAIN(TestProtocol)
#include "tst_protocol.moc"
