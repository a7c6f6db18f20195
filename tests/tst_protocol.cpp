// The session with the pedal: one exchange at a time, plain writes queued
// behind it, the pedal's own messages read only while the line is free, the
// waits for answers with their limits, and the decoders of the answers.
#include "support/CoreFixture.h"
#include "support/FakeBackend.h"
#include "support/WireHelpers.h"

#include "protocol/HexText.h"
#include "protocol/PedalCommands.h"
#include "protocol/SettingsReply.h"
#include "protocol/WaitLimits.h"
#include "session/TextReply.h"
#include "sim/SimulatedBackend.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The core with a scripted bridge opened directly, no link exchange.
struct Line
{
    // Members are initialized in declaration order, so the fake backend exists and has registered
    // the device under serial "S" before the fixture is built from that backend.
    Line()
        : backend(std::make_shared<FakeBackend>())
        , device(backend->add("S"))
        , fixture({ backend })
    {
        // Opens the bridge to "S" straight away, so each test starts with a transport that is
        // already open and a session that is free.
        openBridgeDirectly(fixture.core().transport(), QStringLiteral("S"));
        fixture.core().transport().setShowErrors(false);
    }
    PedalSession &session() { return fixture.core().session(); }

    std::shared_ptr<FakeBackend> backend;
    std::shared_ptr<FakeDevice> device;
    CoreFixture fixture;
};

// Frames each number as a newline, its decimal digits and a carriage return; for example, {5, 12}
// gives "\n5\r\n12\r".
QByteArray settingsWire(const QList<int> &numbers)
{
    QByteArray wire;
    for (int n : numbers)
        wire += '\n' + QByteArray::number(n) + '\r';
    return wire;
}

// An operation that holds the line for `ms` and records when it ran.
QCoro::Task<> holdLine(PedalSession &session, int ms, QStringList &order, QString name)
{
    // An exchange that tests false means the line was never granted, so nothing is recorded;
    // shutdownEndsEveryWait relies on this for the operation still waiting.
    Exchange exchange = co_await session.begin();
    if (!exchange)
        co_return;
    order << name + QStringLiteral(" begins");
    // The pause holds the line for `ms` on the fixture's clock, and the next operation's "begins"
    // is recorded only after this "ends", as oneExchangeAtATime checks.
    co_await exchange.pause(ms);
    order << name + QStringLiteral(" ends");
}

// Nothing is written before the wait, so the reply must already be queued on the device or never
// come; firmwareMode and limitMs go straight through to receiveTextReply.
QCoro::Task<TextReply> askText(PedalSession &session, DiagnosticLog &log, bool firmwareMode, int limitMs)
{
    Exchange exchange = co_await session.begin();
    co_return co_await receiveTextReply(exchange, log, firmwareMode, limitMs);
}

} // namespace

class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void hexText_data();
    void hexText();
    void decode_data();
    void decode();
    void oneExchangeAtATime();
    void writesWaitForTheExchange();
    void sendPurgesAndPauses();
    void pedalMessagesOnlyWhileTheLineIsFree();
    void textReplyInBootloaderMode();
    void queueFailureEndsWaitAtOnce();
    void silentPedalTimesOut();
    void replySplitOverThreeReadsArrivesWhole();
    void lostDeviceEndsWaitAndIsToldOnce();
    void shutdownEndsEveryWait();
};

// Each row gives the text, the number of bytes to take (-1 for no limit) and the bytes expected
// from HexText::toBytes.
void TestProtocol::hexText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("live on") << "0A0100" << 3 << QByteArray::fromHex("0A0100");
    QTest::newRow("lower case") << "0a0100" << 3 << QByteArray::fromHex("0A0100");
    // With 7, the decimal and hex spellings both give "07"; the "twelve" row shows why the hex
    // rule matters: 12 formats as "0000000c", is upper-cased and trimmed to "0C", and gives 02 0C.
    QTest::newRow("request, decimal rule")
        << QStringLiteral("020") + QString::number(7) << 2 << QByteArray::fromHex("0207");
    QTest::newRow("request, hex rule") << QStringLiteral("02") + QStringLiteral("%1").arg(7, 2, 16, QLatin1Char('0'))
                                       << 2 << QByteArray::fromHex("0207");
    QTest::newRow("twelve") << QStringLiteral("02")
            + QStringLiteral("%1").arg(12, 8, 16, QLatin1Char('0')).toUpper().right(2)
                            << 2 << QByteArray::fromHex("020C");
    // Decoding stops at the first pair that is not hex and keeps only the bytes before it, so a
    // bad first pair gives an empty result.
    QTest::newRow("first pair not hex") << "0G0100" << 3 << QByteArray();
    QTest::newRow("stops at bad pair") << "0A01ZZ" << 3 << QByteArray::fromHex("0A01");
    QTest::newRow("count limits") << "0A0100" << 1 << QByteArray::fromHex("0A");
    QTest::newRow("odd digit left out") << "ABC" << -1 << QByteArray::fromHex("AB");
}

void TestProtocol::hexText()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QByteArray, bytes);
    QCOMPARE(HexText::toBytes(text, count), bytes);
    // Complete means even length with every pair decoded; for example, "0A01ZZ" has even length
    // but decodes to 2 bytes, and 4 is not 6, so it is incomplete.
    QCOMPARE(HexText::isComplete(text), text.size() % 2 == 0 && HexText::toBytes(text).size() * 2 == text.size());
}

// Each field sits between 0A and 0D; digit bytes 02 05 05 count as digits 2, 5, 5 and give 255,
// while 03 00 00 gives 300, which is kept modulo 256 as 44; a four-digit or empty field repeats
// the previous number.
void TestProtocol::decode_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QList<quint8>>("numbers");
    QTest::newRow("ascii") << QByteArray::fromHex("0A350D0A31320D") << QList<quint8> { 5, 12 };
    QTest::newRow("raw digits 255") << QByteArray::fromHex("0A0205050D") << QList<quint8> { 255 };
    QTest::newRow("300 wraps") << QByteArray::fromHex("0A0300000D") << QList<quint8> { 44 };
    QTest::newRow("four digits repeat") << QByteArray::fromHex("0A370D0A313233340D") << QList<quint8> { 7, 7 };
    QTest::newRow("empty field repeats") << QByteArray::fromHex("0A390D0A0D") << QList<quint8> { 9, 9 };
}

void TestProtocol::decode()
{
    QFETCH(QByteArray, wire);
    QFETCH(QList<quint8>, numbers);
    const auto decoded = SettingsReply::decode(wire);
    QVERIFY(decoded);
    QCOMPARE(*decoded, numbers);
    // The count must match the decoded list, including the fields that repeat the previous number.
    QCOMPARE(SettingsReply::countNumbers(wire), numbers.size());
    // A field with a letter is no number.
    QVERIFY(!SettingsReply::decode(QByteArray("\n1A\r")));
}

// Both coroutines start eagerly, so "first" takes the line during its own call, before "second" is
// even created.
void TestProtocol::oneExchangeAtATime()
{
    Line line;
    QStringList order;
    QSignalSpy busy(&line.session(), &PedalSession::busyChanged);
    auto first = holdLine(line.session(), 100, order, QStringLiteral("first"));
    auto second = holdLine(line.session(), 10, order, QStringLiteral("second"));
    // The first has the line at once; the second waits its turn.
    QCOMPARE(order, QStringList { "first begins" });
    QVERIFY(line.session().isBusy());
    QVERIFY(line.fixture.finish(second));
    QCOMPARE(order, (QStringList { "first begins", "first ends", "second begins", "second ends" }));
    QVERIFY(!line.session().isBusy());
    // Exactly two changes mean the handover from first to second goes unannounced: busy stays set
    // from the first begin until the last end.
    QCOMPARE(busy.count(), 2); // busy once, free once
}

void TestProtocol::writesWaitForTheExchange()
{
    Line line;
    QStringList order;
    auto exchange = holdLine(line.session(), 100, order, QStringLiteral("request"));
    // A knob moved meanwhile goes out after the exchange, never inside it.
    line.session().post(PedalCommands::parameter(0x0003, 1023, 1), [&order] { order << "knob sent"; });
    line.session().post(PedalCommands::live(false));
    // While the line is held, nothing reaches the device, whatever was posted.
    QVERIFY(line.device->writes.isEmpty());
    QVERIFY(line.fixture.settle());
    QCOMPARE(order, (QStringList { "request begins", "request ends", "knob sent" }));
    // Queued writes leave in the order they were posted.
    QCOMPARE(line.device->writes,
        (QList<QByteArray> { QByteArray::fromHex("010003007FE000"), QByteArray::fromHex("0A0000") }));
    // With the line free a write goes out at once.
    line.session().post(PedalCommands::midiChannel(12));
    QCOMPARE(line.device->writes.last(), QByteArray::fromHex("070C"));
}

void TestProtocol::sendPurgesAndPauses()
{
    Line line;
    qint64 sentAt = -1, pausedUntil = -1;
    // The closure lives as long as the coroutine that uses its captures.
    auto operation = [&]() -> QCoro::Task<> {
        Exchange exchange = co_await line.session().begin();
        sentAt = line.fixture.clock.nowMs();
        co_await exchange.send(PedalCommands::storeSettings(6));
        pausedUntil = line.fixture.clock.nowMs();
    };
    auto store = operation();
    // send writes at once and purges the transmit side exactly once.
    QCOMPARE(line.device->writes.last(), QByteArray::fromHex("0306"));
    QCOMPARE(line.device->purgedTx, 1);
    QVERIFY(line.fixture.finish(store));
    // The pause after a send is measured on the fixture's clock as 100 ms.
    QCOMPARE(pausedUntil - sentAt, 100);
}

void TestProtocol::pedalMessagesOnlyWhileTheLineIsFree()
{
    Line line;
    QSignalSpy reads(&line.session(), &PedalSession::unsolicitedRead);
    // Unsolicited bytes are read only while listening is on and no exchange holds the line.
    line.session().setListening(true);
    QStringList order;
    auto exchange = holdLine(line.session(), 50, order, QStringLiteral("exchange"));
    line.device->queue("02");
    line.fixture.run(20);
    // An exchange holds the line: the bytes wait for it to end.
    QVERIFY(reads.isEmpty());
    QVERIFY(line.fixture.settle());
    // The read happens on the first poll after the line is freed, which is why one more
    // millisecond is run after the exchange settles.
    line.fixture.run(1);
    QCOMPARE(reads.count(), 1);
    QCOMPARE(reads.first().first().toByteArray(), QByteArray("02"));
    // Not listening, nothing is read at all.
    line.session().setListening(false);
    line.device->queue("03");
    line.fixture.run(10);
    QCOMPARE(reads.count(), 1);
}

void TestProtocol::textReplyInBootloaderMode()
{
    Line line;
    RecordedLog &log = line.fixture.log();
    // Three bytes are waiting before the ask; in firmware mode the expected text is the first byte
    // written as hex, while the log records the byte count and all three bytes.
    line.device->queue(QByteArray::fromHex("7955AA"));
    auto ask = askText(line.session(), line.fixture.core().log(), true, WaitLimits::BootloaderAckMs);
    QVERIFY(line.fixture.finish(ask));
    const TextReply reply = QCoro::waitFor(ask);
    QCOMPARE(reply.status, WaitStatus::Ok);
    QCOMPARE(reply.text, QByteArray("79"));
    QCOMPARE(log.lines().mid(0, 2), (QStringList { "num of bytes received: 3", "stringa_totale: 7955AA" }));
}

void TestProtocol::queueFailureEndsWaitAtOnce()
{
    Line line;
    // With queue reads failing, the wait ends as DeviceFailed with empty text, well before the
    // reply limit runs out.
    line.device->failQueue = true;
    const qint64 before = line.fixture.clock.nowMs();
    auto ask = askText(line.session(), line.fixture.core().log(), false, WaitLimits::PedalReplyMs);
    QVERIFY(line.fixture.finish(ask));
    const TextReply reply = QCoro::waitFor(ask);
    QCOMPARE(reply.status, WaitStatus::DeviceFailed);
    QVERIFY(reply.text.isEmpty());
    QVERIFY(line.fixture.clock.nowMs() - before < 10);
}

void TestProtocol::silentPedalTimesOut()
{
    Line line;
    const qint64 before = line.fixture.clock.nowMs();
    auto ask = askText(line.session(), line.fixture.core().log(), false, WaitLimits::PedalReplyMs);
    QVERIFY(line.fixture.finish(ask));
    QCOMPARE(QCoro::waitFor(ask).status, WaitStatus::TimedOut);
    const qint64 waited = line.fixture.clock.nowMs() - before;
    // The fixture's clock is simulated, so a silent pedal costs exactly PedalReplyMs, no more and
    // no less.
    QCOMPARE(waited, qint64(WaitLimits::PedalReplyMs));
}

void TestProtocol::replySplitOverThreeReadsArrivesWhole()
{
    CoreFixture fixture;
    auto sim = std::make_shared<SimulatedBackend>(fixture.clock);
    // The simulated pedal is set up with a stored effect of 5 and 3 and firmware 4, and it splits
    // its reply over three reads.
    sim->pedal().setStoredEffect(5, 3);
    sim->pedal().setFirmwareVersion(4);
    sim->pedal().setReplySplit(3, 30);
    UsbSerialTransport &transport = fixture.core().transport();
    transport.addBackend(sim);
    openBridgeDirectly(transport, QString::fromLatin1(SimulatedBackend::SerialNumber));
    auto operation = [&]() -> QCoro::Task<TextReply> {
        Exchange exchange = co_await fixture.core().session().begin();
        exchange.write(QByteArray::fromHex("0600"));
        // The 06 00 request is written inside the exchange, before the wait, so the reply cannot
        // be taken by the unsolicited reader.
        co_return co_await receiveTextReply(exchange, fixture.core().log(), false, WaitLimits::PedalReplyMs);
    };
    auto ask = operation();
    QVERIFY(fixture.finish(ask));
    const TextReply reply = QCoro::waitFor(ask);
    QCOMPARE(reply.status, WaitStatus::Ok);
    // The three pieces are joined into one text before the status is Ok.
    QCOMPARE(reply.text, QByteArray("0\r\n5\r\n3\r\n4\r\n"));
}

void TestProtocol::lostDeviceEndsWaitAndIsToldOnce()
{
    Line line;
    QSignalSpy lost(&line.session(), &PedalSession::deviceLost);
    auto ask = askText(line.session(), line.fixture.core().log(), false, WaitLimits::PedalReplyMs);
    line.fixture.run(50);
    // The device is pulled out 50 ms into the wait; the wait ends as DeviceLost, not at the reply
    // limit.
    line.device->pullOut();
    QVERIFY(line.fixture.finish(ask, 10));
    QCOMPARE(QCoro::waitFor(ask).status, WaitStatus::DeviceLost);
    QCOMPARE(lost.count(), 1);
    // The link ends with one message, and the device is let go.
    line.fixture.run(10);
    QCOMPARE(line.fixture.dialogs.shown, QStringList { LinkController::disconnectedMessage() });
    QVERIFY(!line.fixture.core().transport().isOpen());
}

void TestProtocol::shutdownEndsEveryWait()
{
    Line line;
    QStringList order;
    // The first operation would hold the line for 4000 ms, far longer than the test runs.
    auto running = holdLine(line.session(), 4000, order, QStringLiteral("running"));
    auto waiting = holdLine(line.session(), 10, order, QStringLiteral("waiting"));
    // shutdown finishes both coroutines synchronously: the running pause ends, so "running ends"
    // is recorded, and the waiting begin yields an empty exchange.
    line.session().shutdown();
    // Both end at once; the waiting one never gets the line.
    QVERIFY(running.isReady());
    QVERIFY(waiting.isReady());
    QCOMPARE(order, (QStringList { "running begins", "running ends" }));
}

QTEST_MAIN(TestProtocol)
#include "tst_protocol.moc"
