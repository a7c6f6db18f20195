// What the pedal sends on its own: the splitting of reads into messages (with
// a randomised check that any cut of a stream gives the same messages), and
// the messages read while the line is free applied to the editor: the bank,
// the stored effect, the upload's status, the parameters and EEPROM dumps.
#include "support/CoreFixture.h"
#include "support/FakeBackend.h"
#include "support/WireHelpers.h"

#include "editor/Parameter.h"
#include "protocol/PedalEventReader.h"
#include "session/RunState.h"
#include "sim/SimulatedBackend.h"

#include <QRandomGenerator>
#include <QTest>

using Kind = PedalEventReader::Kind;
using Events = QList<PedalEventReader::Event>;

namespace {

// Builds a whole EEPROM dump as the pedal sends it: the 0xAB byte that starts a dump, then
// EepromSize bytes of fill. With the default 0xFF fill, the result is what isErasedDump accepts as
// erased. The descriptions below give a dump's length as 16385 bytes, start byte included.
QByteArray dump(char fill = char(0xFF))
{
    return QByteArray(1, char(0xAB)) + QByteArray(PedalEventReader::EepromSize, fill);
}

// One line per message, for comparing whole event lists at once.
QStringList describe(const Events &events)
{
    QStringList out;
    for (const auto &e : events) {
        // Dumps are cut down to their length and qChecksum, so two 16 KB messages compare as one
        // short line each. A malformed report keeps its raw text, and a dropped partial keeps only
        // its size.
        switch (e.kind) {
        case Kind::BankReport:
            out << QStringLiteral("bank %1").arg(e.number);
            break;
        case Kind::EffectReport:
            out << QStringLiteral("effect %1").arg(e.number);
            break;
        case Kind::UploadComplete:
            out << QStringLiteral("upload complete");
            break;
        case Kind::ControlChange:
            out << QStringLiteral("cc %1 %2 %3").arg(e.source).arg(e.index).arg(e.value);
            break;
        case Kind::EepromDump:
            out << QStringLiteral("dump %1 %2").arg(e.bytes.size()).arg(qChecksum(e.bytes));
            break;
        case Kind::MalformedReport:
            out << QStringLiteral("malformed ") + QString::fromLatin1(e.bytes);
            break;
        case Kind::DroppedPartial:
            out << QStringLiteral("dropped %1").arg(e.bytes.size());
            break;
        }
    }
    return out;
}

// Feeds the reads in order with a clock that starts at 0 and moves on by stepMs per read, then
// joins all their events into one description list. A message cut over several reads is therefore
// described once, under the read that completes it.
QStringList feedAll(PedalEventReader &reader, const QList<QByteArray> &reads, qint64 stepMs = 1)
{
    Events all;
    qint64 now = 0;
    for (const QByteArray &r : reads) {
        all += reader.feed(r, now);
        now += stepMs;
    }
    return describe(all);
}

// The editor's core with a scripted bridge opened directly (no link
// exchange), listening to the pedal as it does after a link, with the rows
// of an effect open in the parameter editor. The default effect has three
// knobs (0..2), two switches (3, 4) and a selector of 3 positions (5).
struct Editor
{
    // The fixture is built from backend, and members are set up in declaration order, so backend
    // must stay declared before fixture. device is the fake bridge "SXFAKE01" that the constructor
    // then opens by serial number. Any setup failure ends the whole run through qFatal, because no
    // test can go on without an open bridge and an open effect.
    explicit Editor(const QString &effect = QStringLiteral("Dual Stage Drive"))
        : backend(std::make_shared<FakeBackend>())
        , device(backend->add("SXFAKE01"))
        , fixture({ backend })
    {
        fixture.start();
        if (core().transport().openBySerialNumber(QStringLiteral("SXFAKE01")) != FT_OK)
            qFatal("cannot open the fake bridge");
        core().state().setSelectedEffectName(effect);
        core().state().setStoredEffectSelected(true);
        if (!core().parameters().open(effect, effect))
            qFatal("cannot show the effect's parameters");
        // Listening makes the core read what the pedal sends while the line is free; every event
        // test below depends on it.
        core().session().setListening(true);
        // Dialogs raised during setup are cleared, so each test counts only its own.
        fixture.dialogs.reset();
    }

    EditorCore &core() { return fixture.core(); }
    RunState &state() { return core().state(); }
    RecordedLog &log() { return fixture.log(); }
    Parameter *parameter(int i) { return core().parameters().parameter(i); }

    // The pedal sends these bytes; they are read in one read as soon as the
    // line is free.
    void tick(const QByteArray &bytes)
    {
        // Queues the bytes as one chunk on the fake device, then runs the fixture until the device
        // has handed out every chunk, with 1000 as the limit on the run. A QVERIFY failure here
        // returns only from tick: the test is already marked failed, and its later checks still
        // run.
        device->queue(bytes);
        QVERIFY(fixture.runUntil([this] { return device->chunks.isEmpty(); }, 1000));
    }

    // Shared with the fixture, which reads through it. device holds both the bytes queued for the
    // editor and the writes the editor made.
    std::shared_ptr<FakeBackend> backend;
    std::shared_ptr<FakeDevice> device;
    CoreFixture fixture;
};

} // namespace

// Each slot that has a _data twin runs once per row of that table. The first group drives
// PedalEventReader alone; the second drives a whole editor core through the Editor fixture.
class TestPedalEvents : public QObject
{
    Q_OBJECT
private slots:
    // the splitting of reads
    void textAtStartOfRead_data();
    void textAtStartOfRead();
    void byteMessagesInOneRead_data();
    void byteMessagesInOneRead();
    void messageCutBetweenReads();
    void dumpGatheredOverReads();
    void staleMessageIsDropped();
    void anyCutOfAStreamGivesTheSameMessages();
    void noiseNeverBreaksTheReader();

    // the messages read while the line is free
    void idleLineReadsNothing();
    void quietPedalIsReadAtOnce();
    void bankReport_data();
    void bankReport();
    void effectReport();
    void malformedReports_data();
    void malformedReports();
    void uploadComplete_data();
    void uploadComplete();
    void knobSources();
    void selectorDivisions_data();
    void selectorDivisions();
    void switchSources_data();
    void switchSources();
    void otherSourcesAndIndexesChangeNothing();
    void controlChangesOfOneReadAllApplied();
    void eepromDump_data();
    void eepromDump();
    void dumpSplitOverReads();
    void failedQueueQueryIsSilent();
    void simulatedPedalMovesAKnob();
};

// --- the splitting of reads ---------------------------------------------

void TestPedalEvents::textAtStartOfRead_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QStringList>("events");
    // Text is read only at the start of a read. A '0' followed by a number is a bank report,
    // passed on as given: "02" is bank 2, which the editor shows on its third bank button (see
    // bankReport).
    QTest::newRow("bank III") << QByteArray("02") << QStringList { "bank 2" };
    // The reader does not range-check the bank; bankReport shows the editor ignoring 3.
    QTest::newRow("bank 3 (reported as it is)") << QByteArray("03") << QStringList { "bank 3" };
    // A '1' followed by hex digits is an effect report, in either letter case: 1A is 26.
    QTest::newRow("effect 1A") << QByteArray("11A") << QStringList { "effect 26" };
    QTest::newRow("effect lower case") << QByteArray("11a") << QStringList { "effect 26" };
    // Only the low 16 bits of the number are kept: ABCD0042 gives 0x0042, which is 66.
    QTest::newRow("effect low 16 bits") << QByteArray("1ABCD0042") << QStringList { "effect 66" };
    // Nine hex digits need 36 bits, more than 32, so the read is malformed rather than cut down to
    // 16 bits.
    QTest::newRow("effect over 32 bits") << QByteArray("1123456789") << QStringList { "malformed 1123456789" };
    QTest::newRow("bank not a number") << QByteArray("0x") << QStringList { "malformed 0x" };
    QTest::newRow("bank without number") << QByteArray("0") << QStringList { "malformed 0" };
    QTest::newRow("bank too large") << QByteArray("099999999999") << QStringList { "malformed 099999999999" };
    QTest::newRow("effect not a number") << QByteArray("1ZZ") << QStringList { "malformed 1ZZ" };
    // Anything after the number makes the whole report malformed, a line end included.
    QTest::newRow("effect with line end") << QByteArray("11A\r\n") << QStringList { "malformed 11A\r\n" };
    QTest::newRow("upload complete") << QByteArray("Upload complete") << QStringList { "upload complete" };
    // "Upload complete" must match the read exactly. With a line end, or as any other text, the
    // read gives no event at all, not even a malformed one.
    QTest::newRow("upload complete with line end") << QByteArray("Upload complete\r\n") << QStringList {};
    QTest::newRow("other text") << QByteArray("hello") << QStringList {};
    // A recognised text may be followed by byte messages in the same read.
    QTest::newRow("bank then control change")
        << (QByteArray("02") + controlChange(0, 2, 1023)) << QStringList { "bank 2", "cc 0 2 1023" };
    QTest::newRow("upload complete then control change")
        << (QByteArray("Upload complete") + controlChange(5, 3, 1)) << QStringList { "upload complete", "cc 5 3 1" };
    // Unknown text ends the read: the reader does not search further for a later message start,
    // and it keeps nothing as partial.
    QTest::newRow("noise before a control change is not read on")
        << (QByteArray("xyz") + controlChange(0, 2, 1023)) << QStringList {};
}

void TestPedalEvents::textAtStartOfRead()
{
    QFETCH(QByteArray, read);
    QFETCH(QStringList, events);
    PedalEventReader reader;
    // Each row uses a fresh reader at time 0, then checks that no bytes are held back for a later
    // read.
    QCOMPARE(describe(reader.feed(read, 0)), events);
    QVERIFY(!reader.hasPartial());
}

void TestPedalEvents::byteMessagesInOneRead_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QStringList>("events");
    // Byte messages are 5 bytes each (noiseNeverBreaksTheReader checks that size); 0x3FF is the
    // value 1023.
    QTest::newRow("one") << controlChange(0, 2, 0x3FF) << QStringList { "cc 0 2 1023" };
    QTest::newRow("two") << (controlChange(0, 2, 5) + controlChange(11, 1, 700))
                         << QStringList { "cc 0 2 5", "cc 11 1 700" };
    // Value bytes may themselves be AA or AB.
    QTest::newRow("value bytes AA AB") << (controlChange(0xAB, 0xAA, 0xAAAB) + controlChange(1, 1, 1))
                                       << QStringList { "cc 171 170 43691", "cc 1 1 1" };
    // Noise between messages ends the read just as noise before them does, so the second message
    // is lost.
    QTest::newRow("noise after a message ends the read")
        << (controlChange(0, 1, 1) + "zz" + controlChange(0, 1, 2)) << QStringList { "cc 0 1 1" };
    // Two dumps back to back give two events of 16385 bytes each, told apart by their checksums.
    QTest::newRow("two dumps (erase settings reads both memories)")
        << (dump() + dump('\0'))
        << QStringList { "dump 16385 " + QString::number(qChecksum(dump())),
               "dump 16385 " + QString::number(qChecksum(dump('\0'))) };
    QTest::newRow("control change after a dump")
        << (dump() + controlChange(3, 0, 9))
        << QStringList { "dump 16385 " + QString::number(qChecksum(dump())), "cc 3 0 9" };
}

void TestPedalEvents::byteMessagesInOneRead()
{
    QFETCH(QByteArray, read);
    QFETCH(QStringList, events);
    PedalEventReader reader;
    QCOMPARE(describe(reader.feed(read, 0)), events);
    QVERIFY(!reader.hasPartial());
}

void TestPedalEvents::messageCutBetweenReads()
{
    PedalEventReader reader;
    const QByteArray stream = controlChange(0, 1, 100) + controlChange(0, '0', 200);
    // The first 7 bytes hold one whole 5-byte message and the first 2 bytes of the next, hence the
    // partial of 2. The second message's index '0' is 48.
    QCOMPARE(describe(reader.feed(stream.first(7), 0)), QStringList { "cc 0 1 100" });
    QVERIFY(reader.hasPartial());
    QCOMPARE(reader.partialSize(), 2);
    // The rest starts with a byte that would read as a bank report at the
    // start of a read; it belongs to the message under way.
    QCOMPARE(stream.at(7), '0');
    QCOMPARE(describe(reader.feed(stream.sliced(7), 1)), QStringList { "cc 0 48 200" });
    QVERIFY(!reader.hasPartial());

    // After a completed message, the same read goes on with more messages.
    QCOMPARE(describe(reader.feed(controlChange(1, 1, 1).first(1), 2)), QStringList {});
    QCOMPARE(describe(reader.feed(controlChange(1, 1, 1).sliced(1) + controlChange(2, 2, 2), 3)),
        (QStringList { "cc 1 1 1", "cc 2 2 2" }));
}

void TestPedalEvents::dumpGatheredOverReads()
{
    QByteArray whole = dump();
    // One data byte is changed (offset 9001, counting the start byte), so the dump is not erased.
    whole[1 + 9000] = char(0x12);
    PedalEventReader reader;
    // The dump arrives as 62 bytes, then 10000 at time 20, then the remaining 6323 at time 40.
    // Only the read that completes the 16385 bytes yields the event, and its bytes include the
    // start byte.
    QCOMPARE(reader.feed(whole.first(62), 0).size(), 0);
    QCOMPARE(reader.partialSize(), 62);
    QCOMPARE(reader.feed(whole.sliced(62, 10000), 20).size(), 0);
    const Events done = reader.feed(whole.sliced(10062), 40);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().kind, Kind::EepromDump);
    QCOMPARE(done.first().bytes, whole);
    // isErasedDump needs every data byte to be 0xFF and the full length: one changed byte, or a
    // 100-byte prefix, is not erased.
    QVERIFY(!PedalEventReader::isErasedDump(done.first().bytes));
    QVERIFY(PedalEventReader::isErasedDump(dump()));
    QVERIFY(!PedalEventReader::isErasedDump(dump().first(100)));
}

void TestPedalEvents::staleMessageIsDropped()
{
    PedalEventReader reader;
    reader.feed(dump().first(1000), 0);
    QVERIFY(reader.hasPartial());
    // Within the limit the next read continues the dump...
    QCOMPARE(reader.feed(QByteArray(10, char(0xFF)), PedalEventReader::StaleAfterMs).size(), 0);
    QCOMPARE(reader.partialSize(), 1010);
    // ...after a longer silence it is given up, and the read stands on its own.
    QCOMPARE(describe(reader.feed("02", 2 * PedalEventReader::StaleAfterMs + 1)),
        (QStringList { "dropped 1010", "bank 2" }));
    QVERIFY(!reader.hasPartial());

    reader.feed(controlChange(0, 0, 0).first(3), 0);
    // reset discards the 3 bytes of the unfinished message, so the next read starts afresh even
    // though it arrives only 1 later.
    reader.reset();
    QCOMPARE(describe(reader.feed("01", 1)), QStringList { "bank 1" });
}

void TestPedalEvents::anyCutOfAStreamGivesTheSameMessages()
{
    // The fixed seed makes every run feed the same 200 streams.
    QRandomGenerator rng(20240601);
    for (int round = 0; round < 200; ++round) {
        // A stream of byte messages, optionally after a text message.
        QByteArray stream;
        // lead 0 adds no text, 1 adds a bank report, and 2 adds the upload text.
        const int lead = rng.bounded(3);
        if (lead == 1)
            stream += "02";
        else if (lead == 2)
            stream += "Upload complete";
        const int count = 1 + rng.bounded(6);
        for (int m = 0; m < count; ++m) {
            // About one message in eight is a dump with 20 random data bytes changed; starting at
            // offset 1 keeps the start byte intact.
            if (rng.bounded(8) == 0) {
                QByteArray d = dump();
                for (int k = 0; k < 20; ++k)
                    d[1 + rng.bounded(PedalEventReader::EepromSize)] = char(rng.bounded(256));
                stream += d;
            } else {
                stream += controlChange(rng.bounded(256), rng.bounded(256), rng.bounded(65536));
            }
        }
        PedalEventReader whole;
        const QStringList expected = describe(whole.feed(stream, 0));
        // Fed as one read, the stream gives one event per message, plus one for the text.
        QCOMPARE(expected.size(), count + (lead ? 1 : 0));

        // The text must start its read; everything after it may be cut anywhere.
        QList<QByteArray> reads;
        qsizetype pos = 0;
        // 2 and 15 are the lengths of "02" and "Upload complete".
        const qsizetype textEnd = lead == 1 ? 2 : lead == 2 ? 15 : 0;
        if (textEnd > 0) {
            // The first read holds the whole text plus anything from none to all of the rest,
            // since the upper end of bounded is exclusive.
            const qsizetype first = textEnd + rng.bounded(int(stream.size() - textEnd) + 1);
            reads << stream.first(first);
            pos = first;
        }
        while (pos < stream.size()) {
            // Each later read takes 1 to 3000 bytes and never runs past the end of the stream.
            const qsizetype n = 1 + rng.bounded(int(qMin<qsizetype>(stream.size() - pos, 3000)));
            reads << stream.sliced(pos, n);
            pos += n;
        }
        PedalEventReader cut;
        // The cut stream, fed at 1-step intervals, must give exactly the descriptions of the
        // single read and leave nothing partial.
        QCOMPARE(feedAll(cut, reads), expected);
        QVERIFY(!cut.hasPartial());
    }
}

void TestPedalEvents::noiseNeverBreaksTheReader()
{
    // 3000 reads of 1 to 199 bytes each, with 4 bytes in 10 drawn from AA, AB, '0' and '1', so
    // message starts and text reports come up often.
    QRandomGenerator rng(77);
    PedalEventReader reader;
    qint64 now = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray noise(rng.bounded(1, 200), Qt::Uninitialized);
        for (char &c : noise) {
            const int pick = rng.bounded(10);
            const char favoured[] = { char(0xAA), char(0xAB), '0', '1' };
            c = pick < 4 ? favoured[pick] : char(rng.bounded(256));
        }
        // Gaps of 0 to 799 between reads let some partial messages go stale and be dropped.
        now += rng.bounded(800);
        // Whatever the noise, events must keep their shape: 5 bytes per control change,
        // full-length dumps, and values and effect numbers within 16 bits.
        for (const auto &e : reader.feed(noise, now)) {
            if (e.kind == Kind::ControlChange)
                QCOMPARE(e.bytes.size(), 5);
            if (e.kind == Kind::EepromDump)
                QCOMPARE(e.bytes.size(), PedalEventReader::EepromDumpSize);
            QVERIFY(e.value >= 0 && e.value <= 0xFFFF);
            if (e.kind == Kind::EffectReport)
                QVERIFY(e.number >= 0 && e.number <= 0xFFFF);
        }
        // A complete dump must be handed out, so the kept partial has to stay below a full dump's
        // size after every read.
        QVERIFY(reader.partialSize() < PedalEventReader::EepromDumpSize);
    }
}

// --- the messages read while the line is free ----------------------------

void TestPedalEvents::idleLineReadsNothing()
{
    Editor e;
    // Listening is turned off and errors are hidden first, so the checks below show what
    // setListening(true) itself restores.
    e.core().session().setListening(false);
    e.core().transport().setShowErrors(false);
    const int lines = e.log().lineCount();
    // Listening again looks at the line: the transport's failures are shown
    // again, and a quiet line gives nothing to read or log.
    e.core().session().setListening(true);
    // 100 on the fixture's clock with a quiet line must add no log line and raise no dialog.
    e.fixture.run(100);
    QCOMPARE(e.log().lineCount(), lines);
    QVERIFY(e.core().transport().showsErrors());
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
}

void TestPedalEvents::quietPedalIsReadAtOnce()
{
    Editor e;
    const int lines = e.log().lineCount();
    // After 200 of silence, the clock must not move between queueing "02" and the bank being set.
    e.fixture.run(200);
    QCOMPARE(e.log().lineCount(), lines);
    // After any silence the first bytes are read the moment they arrive.
    const qint64 sent = e.fixture.clock.nowUs();
    e.tick(QByteArray("02"));
    QCOMPARE(e.fixture.clock.nowUs(), sent);
    QCOMPARE(e.core().settings().bank(), 2);
}

void TestPedalEvents::bankReport_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<int>("checked"); // 1..3, the bank radio button checked afterwards
    QTest::newRow("00") << QByteArray("00") << 1;
    QTest::newRow("01") << QByteArray("01") << 2;
    QTest::newRow("02") << QByteArray("02") << 3;
    // The bank is set to 1 before each read, so the ignored 03 leaves the second button checked.
    QTest::newRow("03 changes nothing") << QByteArray("03") << 2;
}

void TestPedalEvents::bankReport()
{
    QFETCH(QByteArray, read);
    QFETCH(int, checked);
    Editor e;
    e.core().settings().setBank(1);
    e.tick(read);
    QCOMPARE(e.core().settings().bank() + 1, checked);
    // Each read is logged with its text after "Data(ASCII): ".
    QVERIFY(e.log().contains(QStringLiteral("Data(ASCII): ") + QString::fromLatin1(read)));
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
}

void TestPedalEvents::effectReport()
{
    Editor e;
    // Request is disabled first, so finding it enabled afterwards shows the report's doing.
    e.core().actions().disable(EditorActions::Request);
    // The editor maps effect 26 to "Auto Wah" and makes it both the stored and the selected
    // effect.
    e.tick("11A");
    RunState &s = e.state();
    QCOMPARE(s.storedEffectName(), QStringLiteral("Auto Wah"));
    QCOMPARE(s.selectedEffectName(), QStringLiteral("Auto Wah"));
    QVERIFY(s.storedEffectSelected());
    QVERIFY(e.log().contains(QStringLiteral("effect from list: Auto Wah")));
    QVERIFY(e.core().actions().isEnabled(EditorActions::Request));
    QVERIFY(e.core().transport().showsErrors());
}

void TestPedalEvents::malformedReports_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QString>("message");
    QTest::newRow("0x") << QByteArray("0x") << QStringLiteral("The pedal sent a bank report that is not a number: 0x");
    QTest::newRow("1ZZ") << QByteArray("1ZZ")
                         << QStringLiteral("The pedal sent an effect report that is not a number: 1ZZ");
    // A byte above 127 is shown as '?' in the message.
    QTest::newRow("bytes above 127") << QByteArray("1\xC3")
                                     << QStringLiteral("The pedal sent an effect report that is not a number: 1?");
    // FFFF is a valid number, 65535, but has no entry in the effect list, which gives its own
    // message.
    QTest::newRow("no such effect") << QByteArray("1FFFF")
                                    << QStringLiteral("The pedal reports effect number 65535, which is not in the "
                                                      "effect list.");
}

void TestPedalEvents::malformedReports()
{
    QFETCH(QByteArray, read);
    QFETCH(QString, message);
    Editor e;
    RunState &s = e.state();
    // The state is set to values a report would change. The checks below then show that the
    // malformed read left them alone and raised exactly one dialog.
    s.setStoredEffectName(QStringLiteral("Analog Delay"));
    s.setSelectedEffectName(QStringLiteral("Analog Delay"));
    e.core().settings().setBank(1);
    e.tick(read);
    QCOMPARE(e.fixture.dialogs.shown, QStringList { message });
    QCOMPARE(s.storedEffectName(), QStringLiteral("Analog Delay"));
    QCOMPARE(s.selectedEffectName(), QStringLiteral("Analog Delay"));
    QCOMPARE(e.core().settings().bank(), 1);
    // Errors of later transport calls are shown again.
    QVERIFY(e.core().transport().showsErrors());
}

void TestPedalEvents::uploadComplete_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<bool>("recognised");
    QTest::newRow("exact") << QByteArray("Upload complete") << true;
    QTest::newRow("with line end") << QByteArray("Upload complete\r\n") << false;
    QTest::newRow("lower case") << QByteArray("upload complete") << false;
}

void TestPedalEvents::uploadComplete()
{
    QFETCH(QByteArray, read);
    QFETCH(bool, recognised);
    Editor e;
    QVERIFY(!e.core().settings().isAutomaticRequestScheduled());
    e.tick(read);
    // Only the exact text sets the upload status and schedules the automatic settings request;
    // otherwise the status stays at the bare "Status: ".
    QCOMPARE(e.core().upload().status(), recognised ? QStringLiteral("Upload complete") : QStringLiteral("Status: "));
    QCOMPARE(e.core().settings().isAutomaticRequestScheduled(), recognised);
}

void TestPedalEvents::knobSources()
{
    Editor e;
    QList<bool> guardDuringChange;
    // Records, for each change of knob 2, whether the pedal-event flag was raised at that moment.
    // A single true entry means one change, made under the flag; the flag must be down again once
    // the read is done.
    QObject::connect(e.parameter(2), &Parameter::changed, e.parameter(2),
        [&] { guardDuringChange << e.state().pedalEventInProgress(); });
    e.tick(controlChange(0, 2, 0x03FF));
    QCOMPARE(e.parameter(2)->position(), 1023);
    QCOMPARE(e.log().lines().last(), QStringLiteral("00000300"));
    QCOMPARE(guardDuringChange, QList<bool> { true });
    QVERIFY(!e.state().pedalEventInProgress());

    // The expression input moves a knob without a log line.
    const int lines = e.log().lineCount();
    // 0x0100 is the value 256.
    e.tick(controlChange(11, 2, 0x0100));
    QCOMPARE(e.parameter(2)->position(), 256);
    QCOMPARE(e.log().lineCount(), lines + 1); // only the "Data(ASCII)" line
    QVERIFY(!e.state().pedalEventInProgress());

    // Knob source 4 on knob 0.
    e.tick(controlChange(4, 0, 512));
    QCOMPARE(e.parameter(0)->position(), 512);
    QCOMPARE(e.log().lines().last(), QStringLiteral("00000200"));
    // A knob the pedal moved is not sent back to it.
    QVERIFY(e.device->writes.isEmpty());
}

void TestPedalEvents::selectorDivisions_data()
{
    // "Dual Stage Drive" has a selector of 3 positions at 5, "Dual Osc Synth"
    // one of 5 positions at 14.
    QTest::addColumn<QString>("effect");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("position");
    const QString three = QStringLiteral("Dual Stage Drive");
    const QString five = QStringLiteral("Dual Osc Synth");
    // The expected positions match the value divided by 1023/n and rounded down: 341 for three
    // positions, 204 for five. Anything past the last position is clamped, so 1023/341 gives 3,
    // which is shown as 2.
    QTest::newRow("3 pos, 1023 -> 3 corrected to 2") << three << 0 << 5 << 1023 << 2;
    QTest::newRow("3 pos, 340") << three << 0 << 5 << 340 << 0;
    QTest::newRow("3 pos, 341") << three << 0 << 5 << 341 << 1;
    QTest::newRow("3 pos, 682") << three << 0 << 5 << 682 << 2;
    QTest::newRow("3 pos, 0") << three << 0 << 5 << 0 << 0;
    QTest::newRow("5 pos, 1023 -> 5 corrected to 4") << five << 0 << 14 << 1023 << 4;
    // 816/204 is 4, while 815/204 is 3.99, rounded down to 3.
    QTest::newRow("5 pos, 816") << five << 0 << 14 << 816 << 4;
    QTest::newRow("5 pos, 815") << five << 0 << 14 << 815 << 3;
    // Values above 1023, up to FFFF, are clamped to the last position as well.
    QTest::newRow("5 pos, 1024") << five << 0 << 14 << 1024 << 4;
    QTest::newRow("3 pos, 2000 stays on the last") << three << 0 << 5 << 2000 << 2;
    QTest::newRow("5 pos, FFFF stays on the last") << five << 0 << 14 << 0xFFFF << 4;
    // Source 11 uses the same division: 341 gives 1, and 4000 is clamped to 4.
    QTest::newRow("expression, 3 pos, 341") << three << 11 << 5 << 341 << 1;
    QTest::newRow("expression, 5 pos, 4000") << five << 11 << 14 << 4000 << 4;
}

void TestPedalEvents::selectorDivisions()
{
    QFETCH(QString, effect);
    QFETCH(int, source);
    QFETCH(int, index);
    QFETCH(int, value);
    QFETCH(int, position);
    Editor e(effect);
    Parameter *selector = e.parameter(index);
    // The row's index must name a selector of the chosen effect.
    QCOMPARE(selector->kind(), Parameter::Kind::Selector);
    // The selector starts at 1, so rows expecting 0 or 2 prove a move. Rows expecting 1 may raise
    // no change at all, hence the loop over recorded changes rather than a count.
    e.core().parameters().setSelector(index, 1);
    QList<bool> guardDuringChange;
    QObject::connect(
        selector, &Parameter::changed, selector, [&] { guardDuringChange << e.state().pedalEventInProgress(); });
    e.tick(controlChange(source, index, value));
    QCOMPARE(selector->position(), position);
    for (bool raised : guardDuringChange)
        QVERIFY(raised);
    QVERIFY(!e.state().pedalEventInProgress());
}

void TestPedalEvents::switchSources_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("on");
    // The rows expect 0 to mean off, and both 0x0001 and 0x0100 to mean on, each from a different
    // source.
    QTest::newRow("FS 00 00") << 8 << 0x0000 << false;
    QTest::newRow("B1 00 01") << 5 << 0x0001 << true;
    QTest::newRow("RMT 01 00") << 10 << 0x0100 << true;
}

void TestPedalEvents::switchSources()
{
    QFETCH(int, source);
    QFETCH(int, value);
    QFETCH(bool, on);
    // A switch at 3 and a push button at 4.
    Editor e(QStringLiteral("Tap Tremolo"));
    QCOMPARE(e.parameter(4)->kind(), Parameter::Kind::Button);
    // The switch starts opposite to the expected result, so the message has to change it.
    e.core().parameters().setSwitch(3, !on);
    // The button shown the other way, as an earlier message left it.
    e.tick(controlChange(source, 4, on ? 0 : 1));
    QCOMPARE(e.parameter(4)->isDown(), !on);
    e.tick(controlChange(source, 3, value));
    QCOMPARE(e.parameter(3)->isOn(), on);
    // The push button then follows the same value as the switch.
    e.tick(controlChange(source, 4, value));
    QCOMPARE(e.parameter(4)->isDown(), on);
    QVERIFY(!e.state().pedalEventInProgress());
}

void TestPedalEvents::otherSourcesAndIndexesChangeNothing()
{
    Editor e;
    // Knob 1 starts at 10, so any stray use of the value 900 would show.
    e.core().parameters().setKnob(1, 10);
    e.tick(controlChange(12, 1, 900)); // no such source
    e.tick(controlChange(0xFF, 1, 900));
    e.tick(controlChange(0, 16, 900)); // past the tables
    e.tick(controlChange(0, 0xFF, 900));
    e.tick(controlChange(0, 7, 900)); // a selector slot with nothing built
    QCOMPARE(e.parameter(1)->position(), 10);
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
    QVERIFY(!e.state().pedalEventInProgress());
}

void TestPedalEvents::controlChangesOfOneReadAllApplied()
{
    Editor e;
    // The selector starts at 0. The 15-byte stream is cut after 12 bytes: two whole messages and 2
    // bytes of the third.
    e.core().parameters().setSelector(5, 0);
    const QByteArray stream = controlChange(0, 0, 100) + controlChange(1, 1, 200) + controlChange(0, 5, 1023);
    // The last message is cut off by the end of the read.
    e.tick(stream.first(12));
    QCOMPARE(e.parameter(0)->position(), 100);
    QCOMPARE(e.parameter(1)->position(), 200);
    // The cut message is not applied until its rest arrives; its 1023 then puts the three-position
    // selector on 2.
    QCOMPARE(e.parameter(5)->position(), 0);
    e.tick(stream.sliced(12));
    QCOMPARE(e.parameter(5)->position(), 2);
}

void TestPedalEvents::eepromDump_data()
{
    QTest::addColumn<int>("zeroAt"); // -1: all FF
    QTest::newRow("all FF") << -1;
    QTest::newRow("one 00 at the start") << 0;
    QTest::newRow("one 00 at the end") << 16383;
}

void TestPedalEvents::eepromDump()
{
    QFETCH(int, zeroAt);
    Editor e;
    QByteArray bytes = dump();
    // zeroAt counts data bytes, so writing at 1 + zeroAt skips the start byte.
    if (zeroAt >= 0)
        bytes[1 + zeroAt] = '\0';
    const int before = e.log().lineCount();
    e.tick(bytes);
    // The expected log is one "Data(ASCII)" line for the read, where the start byte shows as '?',
    // then one "address: hex" line per data byte, 16384 in all.
    const QStringList lines = e.log().lines().mid(before);
    QCOMPARE(lines.size(), 1 + 16384);
    QVERIFY(lines.first().startsWith(QStringLiteral("Data(ASCII): ?")));
    QCOMPARE(lines.at(1), zeroAt == 0 ? QStringLiteral("0: 00") : QStringLiteral("0: FF"));
    QCOMPARE(lines.at(2), QStringLiteral("1: FF"));
    QCOMPARE(lines.last(), zeroAt == 16383 ? QStringLiteral("16383: 00") : QStringLiteral("16383: FF"));
    // "Memory Erased" appears only for an all-FF dump; a single 00 anywhere withholds it.
    QCOMPARE(e.fixture.dialogs.shown, zeroAt < 0 ? QStringList { "Memory Erased" } : QStringList {});
    QVERIFY(e.core().transport().showsErrors());
}

void TestPedalEvents::dumpSplitOverReads()
{
    Editor e;
    const QByteArray bytes = dump();
    const int before = e.log().lineCount();
    // The dump comes as 4096, 8192 and the remaining 4097 bytes. Each read adds its own
    // "Data(ASCII)" line, while the address lines and the dialog come only with the read that
    // completes the dump.
    e.tick(bytes.first(4096));
    e.tick(bytes.sliced(4096, 8192));
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
    QCOMPARE(e.log().lineCount(), before + 2); // two "Data(ASCII)" lines so far
    e.tick(bytes.sliced(4096 + 8192));
    QCOMPARE(e.log().lineCount(), before + 3 + 16384);
    QCOMPARE(e.fixture.dialogs.shown, QStringList { "Memory Erased" });
}

void TestPedalEvents::failedQueueQueryIsSilent()
{
    Editor e;
    // The failing count query must raise no dialog and log nothing, and it must not switch error
    // display off for later calls.
    e.device->failQueue = true;
    const int lines = e.log().lineCount();
    // Bytes are announced, but the bridge cannot say how many.
    e.device->queue("02");
    e.fixture.run(10);
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
    QCOMPARE(e.log().lineCount(), lines);
    QVERIFY(e.core().transport().showsErrors());
}

void TestPedalEvents::simulatedPedalMovesAKnob()
{
    CoreFixture fixture;
    // The simulated pedal runs on the fixture's clock, and its backend is added before start.
    auto sim = std::make_shared<SimulatedBackend>(fixture.clock);
    sim->pedal().setStoredEffect(5, 3);
    fixture.core().transport().addBackend(sim);
    fixture.start();
    openBridgeDirectly(fixture.core().transport(), QString::fromLatin1(SimulatedBackend::SerialNumber));
    // Three knobs to move.
    const QString effect = QStringLiteral("Dual Stage Drive");
    fixture.core().state().setSelectedEffectName(effect);
    QVERIFY(fixture.core().parameters().open(effect, effect));
    fixture.core().session().setListening(true);

    // Two moves in quick succession reach the editor in one read.
    sim->pedal().sendControlChange(0, 2, 300);
    sim->pedal().sendControlChange(0, 2, 1023);
    fixture.run(50);
    QCOMPARE(fixture.core().parameters().parameter(2)->position(), 1023);
    QVERIFY(fixture.log().contains(QStringLiteral("00000300")));
    QVERIFY(fixture.log().contains(QStringLiteral("00000100")));
    QCOMPARE(fixture.log().lines().filter(QStringLiteral("Data(ASCII): ")).size(), 1);
}

// QTEST_MAIN supplies main; the .moc include builds the meta-object for the test class declared in
// this file.
QTEST_MAIN(TestPedalEvents)
#include "tst_pedalevents.moc"
