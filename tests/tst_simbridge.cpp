// The simulated bridge: line speed, USB packets and the latency timer, parity
// and speed mismatches, purges, the record of host writes, device handles and
// the injected faults.

#include "sim/SimulatedBackend.h"
#include "sim/VirtualClock.h"
#include "support/SimBridgeRig.h"
#include "transport/UsbBackend.h"

#include <QtTest>

#include <bit>

namespace {

std::optional<QByteArray> testImage(int effect)
{
    std::array<quint16, 16> a {};
    for (int i = 0; i < 16; ++i)
        a[i] = quint16(0x2000 + i);
    return SimulatedPedal::makeImage(effect, 2, a, 1216);
}

// Writes here may fail on purpose (unplug), so their status is returned
// unchecked.
struct Rig : SimBridgeRig
{
    explicit Rig(quint8 latencyMs = 0)
        : SimBridgeRig(testImage, FT_PARITY_NONE, latencyMs, 300)
    {
        checkWrites = false;
        backend.pedal().setStoredEffect(5);
    }
};

const QByteArray EffectAnswer("0\r\n5\r\n2\r\n4\r\n");

QByteArray oddBytesOnly(const QByteArray &bytes)
{
    QByteArray kept;
    for (char c : bytes) {
        if (std::popcount(unsigned(quint8(c))) % 2 == 1)
            kept.append(c);
    }
    return kept;
}

} // namespace

class TestSimBridge : public QObject
{
    Q_OBJECT

private slots:
    void latencyTimerHoldsShortAnswer();
    void fullPacketsGoOutBeforeTheTimer();
    void bytesTravelAtLineSpeed();
    void longWriteReturnsAtOnceAndTravelsAtLineSpeed();
    void parityMismatchLosesEvenBytes_data();
    void parityMismatchLosesEvenBytes();
    void wrongSpeedLosesEverything();
    void purgeReceiveDropsQueuedBytes();
    void recordsEveryWrite();
    void handlesBehaveLikeVendorHandles();
    void silentPedalAnswersNothing();
    void unplugFailsEveryCall();
    void unplugAtTimeAndAfterBytes();
    void slowAnswersArriveLater();
    void splitReplyArrivesInParts();
    void severalMessagesInOneRead();
};

void TestSimBridge::latencyTimerHoldsShortAnswer()
{
    Rig rig(16);
    quint8 latency = 0;
    QCOMPARE(rig.dev->getLatencyTimer(latency), FT_OK);
    QCOMPARE(latency, quint8(16));
    rig.send(hex("0600"));
    // Request (2 x 87 us), processing (0.5 ms), answer 13 bytes (1.1 ms):
    // all in the bridge after 2 ms, but held for 16 ms from the first byte.
    rig.wait(2);
    QCOMPARE(rig.queued(), 0u);
    rig.wait(14);
    QCOMPARE(rig.queued(), 0u);
    rig.wait(2);
    QCOMPARE(rig.readAll(), EffectAnswer);

    // With the timer at 0 each byte is passed on as it arrives.
    rig.dev->setLatencyTimer(0);
    rig.send(hex("0600"));
    rig.waitUs(174 + 500 + 87 * 3 + 20);
    QCOMPARE(rig.readAll(), QByteArray("0\r\n"));
    rig.wait(2);
    QCOMPARE(rig.readAll(), QByteArray("5\r\n2\r\n4\r\n"));
}

void TestSimBridge::fullPacketsGoOutBeforeTheTimer()
{
    Rig rig(16);
    // 16 parameters: 105 numbers, several hundred bytes.
    const QByteArray expected = rig.pedal().settingsReply(16);
    QVERIFY(expected.size() > 3 * SimulatedBridge::PacketPayload);
    rig.send(hex("0210"));
    QByteArray got;
    for (int step = 0; step < 60; ++step) {
        rig.wait(1);
        const QByteArray part = rig.readAll();
        if (got.size() + part.size() < expected.size())
            QCOMPARE(part.size() % SimulatedBridge::PacketPayload, 0);
        got += part;
    }
    QCOMPARE(got, expected);
}

void TestSimBridge::bytesTravelAtLineSpeed()
{
    Rig rig(0);
    // AB and 16,384 bytes at 86.8 us a byte: 1.42 s.
    rig.send(hex("0C5000000000"));
    rig.wait(1300);
    const int early = int(rig.readAll().size());
    QVERIFY2(early > 14000 && early < 16385, qPrintable(QString::number(early)));
    rig.wait(200);
    QCOMPARE(early + int(rig.readAll().size()), 16385);
}

void TestSimBridge::longWriteReturnsAtOnceAndTravelsAtLineSpeed()
{
    Rig rig(0);
    QByteArray image = SimulatedPedal::makeImage(7, 1, {}, 9472);
    // The driver takes the whole image at once, as a serial port's buffer
    // does: the caller never waits for the wire.
    const qint64 before = rig.clock.nowUs();
    QCOMPARE(rig.send(image), FT_OK);
    QCOMPARE(rig.clock.nowUs(), before);
    // The bytes still go out at 86.8 us each: the pedal has all 9472 only
    // after 822 ms, and confirms the upload after that.
    rig.wait(800);
    QCOMPARE(rig.readAll(), QByteArray());
    rig.wait(1500);
    QCOMPARE(rig.readAll(), QByteArray("Upload complete"));
}

void TestSimBridge::parityMismatchLosesEvenBytes_data()
{
    QTest::addColumn<bool>("bootloader");
    QTest::addColumn<int>("hostParity");

    QTest::newRow("host even, firmware none") << false << int(FT_PARITY_EVEN);
    QTest::newRow("host none, bootloader even") << true << int(FT_PARITY_NONE);
}

void TestSimBridge::parityMismatchLosesEvenBytes()
{
    QFETCH(bool, bootloader);
    QFETCH(int, hostParity);

    Rig rig(0);
    rig.dev->setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, quint8(hostParity));
    if (!bootloader) {
        // 06 and 00 both have an even number of ones: both lost, no answer.
        QCOMPARE(rig.ask(hex("0600")), QByteArray());
        QCOMPARE(rig.bridge().droppedToPedal(), 2);
        // The answer to 02 00 (02 has one 1 bit, 00 none: lost) never comes;
        // the pedal's own text arrives with only its odd bytes.
        rig.pedal().sendRaw(EffectAnswer);
        rig.wait(5);
        QCOMPARE(rig.readAll(), oddBytesOnly(EffectAnswer));
        return;
    }
    rig.pedal().enterBootloaderNow();
    // The 7F frame without its parity bit does not lock the bootloader.
    QCOMPARE(rig.ask(hex("7F"), 5), QByteArray());
    rig.dev->setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_EVEN);
    QCOMPARE(rig.ask(hex("7F"), 5), hex("79"));
    // Back at no parity: Get ID (02 FD) gets through, both bytes having an
    // odd number of ones, and so does every byte of its answer.
    rig.dev->setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
    QCOMPARE(rig.ask(hex("02FD"), 5), hex("7901041079"));
    // Get (00 FF): both bytes have an even number of ones and are lost.
    QCOMPARE(rig.ask(hex("00FF"), 5), QByteArray());
    // Get Version (01 FE) arrives, but of its answer 79 22 00 00 79 only the
    // two acknowledges come back.
    QCOMPARE(rig.ask(hex("01FE"), 5), hex("7979"));
}

void TestSimBridge::wrongSpeedLosesEverything()
{
    Rig rig(0);
    rig.dev->setBaudRate(9600);
    QCOMPARE(rig.ask(hex("0600")), QByteArray());
    rig.dev->setBaudRate(115200);
    QCOMPARE(rig.ask(hex("0600")), EffectAnswer);
}

void TestSimBridge::purgeReceiveDropsQueuedBytes()
{
    Rig rig(0);
    rig.send(hex("0600"));
    rig.wait(300);
    QVERIFY(rig.queued() > 0);
    QCOMPARE(rig.dev->purge(FT_PURGE_TX), FT_OK);
    QCOMPARE(rig.queued(), quint32(EffectAnswer.size()));
    QCOMPARE(rig.dev->purge(FT_PURGE_RX), FT_OK);
    QCOMPARE(rig.queued(), 0u);
    // Bytes still on the wire when the purge happens arrive afterwards.
    rig.send(hex("0C5000000000"));
    rig.wait(100);
    rig.dev->purge(FT_PURGE_RX | FT_PURGE_TX);
    rig.wait(2000);
    const quint32 late = rig.queued();
    QVERIFY(late > 0 && late < 16385);
}

void TestSimBridge::recordsEveryWrite()
{
    Rig rig(0);
    rig.bridge().clearRecording();
    rig.wait(3);
    rig.send(hex("31"));
    rig.send(hex("CE"));
    rig.dev->setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_EVEN);
    rig.wait(1);
    rig.send(hex("0800000008"));

    const auto calls = rig.backend.writeCalls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(0).bytes, hex("31"));
    QCOMPARE(calls.at(1).bytes, hex("CE"));
    QCOMPARE(calls.at(2).bytes.size(), 5);
    QCOMPARE(calls.at(0).parity, quint8(FT_PARITY_NONE));
    QCOMPARE(calls.at(2).parity, quint8(FT_PARITY_EVEN));
    QCOMPARE(calls.at(0).atUs, qint64(3000));
    QCOMPARE(calls.at(2).atUs, qint64(4000));
    QCOMPARE(calls.at(2).baud, 115200u);
    QCOMPARE(rig.backend.hostWrites(), hex("31CE0800000008"));
}

void TestSimBridge::handlesBehaveLikeVendorHandles()
{
    VirtualClock clock;
    SimulatedBackend backend(clock, testImage);
    const auto list = backend.devices();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).serialNumber, QByteArray("SXSIM0001"));
    QCOMPARE(list.at(0).description, QByteArray("FT230X Basic UART"));

    FtStatus status = FT_OK;
    QVERIFY(!backend.open("SXSIM0002", status));
    QCOMPARE(status, FT_DEVICE_NOT_FOUND);
    auto first = backend.open("SXSIM0001", status);
    QVERIFY(first);
    QCOMPARE(status, FT_OK);
    QVERIFY(!backend.open("SXSIM0001", status));
    QCOMPARE(status, FT_DEVICE_NOT_OPENED);

    QCOMPARE(first->close(), FT_OK);
    quint32 n = 0;
    QCOMPARE(first->queueStatus(n), FT_INVALID_HANDLE);
    quint32 written = 0;
    QCOMPARE(first->write("\x06\x00", 2, written), FT_INVALID_HANDLE);

    // A fresh open starts at the bridge's defaults: 9600 baud, so nothing
    // gets through until the host sets the line.
    auto second = backend.open("SXSIM0001", status);
    QVERIFY(second);
    second->write("\x06\x00", 2, written);
    clock.advanceUs(300'000);
    second->queueStatus(n);
    QCOMPARE(n, 0u);
}

void TestSimBridge::silentPedalAnswersNothing()
{
    Rig rig(0);
    rig.pedal().setSilent(true);
    QCOMPARE(rig.ask(hex("0600")), QByteArray());
    QCOMPARE(rig.ask(hex("0203")), QByteArray());
    // It still listens: a parameter write is kept.
    rig.send(hex("01200000400000"));
    rig.wait(1);
    QCOMPARE(rig.pedal().parameterField(0), quint32(0x400000));
    rig.pedal().setSilent(false);
    QCOMPARE(rig.ask(hex("0600")), EffectAnswer);
}

void TestSimBridge::unplugFailsEveryCall()
{
    Rig rig(0);
    rig.send(hex("0600"));
    rig.wait(300);
    rig.bridge().unplug();
    quint32 n = 0;
    char buffer[16];
    quint32 written = 0;
    QCOMPARE(rig.dev->queueStatus(n), FT_IO_ERROR);
    QCOMPARE(rig.dev->read(buffer, 16, n), FT_IO_ERROR);
    QCOMPARE(n, 0u);
    QCOMPARE(rig.dev->write("\x06\x00", 2, written), FT_IO_ERROR);
    QCOMPARE(written, 0u);
    QCOMPARE(rig.dev->setBaudRate(115200), FT_IO_ERROR);
    QVERIFY(rig.backend.devices().isEmpty());
    FtStatus status = FT_OK;
    QVERIFY(!rig.backend.open("SXSIM0001", status));
    QCOMPARE(status, FT_DEVICE_NOT_FOUND);

    rig.bridge().replug();
    QCOMPARE(rig.backend.devices().size(), 1);
}

void TestSimBridge::unplugAtTimeAndAfterBytes()
{
    Rig rig(0);
    rig.bridge().unplugAtUs(rig.clock.nowUs() + 50'000);
    QCOMPARE(rig.ask(hex("0600"), 40), EffectAnswer);
    rig.wait(20);
    quint32 n = 0;
    QCOMPARE(rig.dev->queueStatus(n), FT_IO_ERROR);

    Rig other(0);
    other.bridge().unplugAfterHostBytes(5);
    QCOMPARE(other.send(hex("0D01")), FT_OK);
    quint32 written = 0;
    // The cable goes after the fifth byte: three of the four are written.
    QCOMPARE(other.dev->write("\x01\x20\x00\x00", 4, written), FT_IO_ERROR);
    QCOMPARE(written, 3u);
    QCOMPARE(other.dev->queueStatus(n), FT_IO_ERROR);
}

void TestSimBridge::slowAnswersArriveLater()
{
    Rig rig(0);
    rig.pedal().setExtraReplyDelayMs(500);
    QCOMPARE(rig.ask(hex("0600"), 450), QByteArray());
    rig.wait(100);
    QCOMPARE(rig.readAll(), EffectAnswer);
}

void TestSimBridge::splitReplyArrivesInParts()
{
    Rig rig(0);
    rig.pedal().setReplySplit(3, 50);
    rig.send(hex("0600"));
    // Parts leave at 0, 50 and 100 ms; one read every 40 ms.
    QList<QByteArray> reads;
    for (int i = 0; i < 4; ++i) {
        rig.wait(40);
        reads << rig.readAll();
    }
    QCOMPARE(reads, QList<QByteArray>({ "0\r\n5", "\r\n2\r", "\n4\r\n", "" }));
}

void TestSimBridge::severalMessagesInOneRead()
{
    Rig rig(16);
    rig.pedal().sendBankReport(1);
    rig.pedal().sendEffectReport(0x2B);
    rig.pedal().sendControlChange(11, 3, 512);
    rig.wait(20);
    QCOMPARE(rig.readAll(), QByteArray("01") + QByteArray("12B") + hex("AA0B030200"));
}

QTEST_GUILESS_MAIN(TestSimBridge)
#include "tst_simbridge.moc"
