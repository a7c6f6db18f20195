// What the pedal sends on its own: the splitting of reads into messages (with
// a randomised check that any cut of a stream gives the same messages), and
// the read timer's tick applying them to the main and parameter windows.
#include "support/EditorFixture.h"
#include "support/FakeBackend.h"
#include "support/WireHelpers.h"

#include "editor/ui/TformFXParameters.h"
#include "link/D2XXUnit.h"
#include "protocol/PedalEventReader.h"
#include "shell/RunState.h"
#include "shell/ui/TformMain.h"
#include "shell/ui/ToggleSwitch.h"
#include "sim/SimulatedBackend.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QTest>

using Kind = PedalEventReader::Kind;
using Events = QList<PedalEventReader::Event>;

namespace {

QByteArray dump(char fill = char(0xFF))
{
    return QByteArray(1, char(0xAB)) + QByteArray(PedalEventReader::EepromSize, fill);
}

// One line per message, for comparing whole event lists at once.
QStringList describe(const Events &events)
{
    QStringList out;
    for (const auto &e : events) {
        switch (e.kind) {
        case Kind::BankReport: out << QStringLiteral("bank %1").arg(e.number); break;
        case Kind::EffectReport: out << QStringLiteral("effect %1").arg(e.number); break;
        case Kind::UploadComplete: out << QStringLiteral("upload complete"); break;
        case Kind::ControlChange:
            out << QStringLiteral("cc %1 %2 %3").arg(e.source).arg(e.index).arg(e.value);
            break;
        case Kind::EepromDump:
            out << QStringLiteral("dump %1 %2").arg(e.bytes.size()).arg(qChecksum(e.bytes));
            break;
        case Kind::MalformedReport: out << QStringLiteral("malformed ") + QString::fromLatin1(e.bytes); break;
        case Kind::DroppedPartial: out << QStringLiteral("dropped %1").arg(e.bytes.size()); break;
        }
    }
    return out;
}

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

// The editor with a scripted bridge opened directly (no link exchange), and
// a parameter window holding three knobs, a switch, a push button and two
// selectors of 3 and 5 positions, built by hand so that only the event
// handling is under test.
struct Editor
{
    Editor()
    {
        backend = std::make_shared<FakeBackend>();
        device = backend->add("SXFAKE01");
        fixture.app->transport.addBackend(backend);
        fixture.start();
        main = fixture.app->main;
        fx = fixture.app->fxParameters;
        D2XXUnit &t = fixture.app->transport;
        if (t.Open_USB_Device_By_Serial_Number(QStringLiteral("SXFAKE01")) != FT_OK)
            qFatal("cannot open the fake bridge");
        fixture.dialogs.reset();

        fx->numPots = 3;
        fx->numSwitches = 2;
        fx->numMultiSwitches = 2;
        fx->numParameters = 7;
        for (int i = 0; i < 3; ++i) {
            fx->trkPot[i] = new QSlider(Qt::Horizontal, fx);
            fx->trkPot[i]->setRange(0, 1023);
        }
        fx->swParameter[3] = new ToggleSwitch(fx);
        fx->btnParameter[4] = new QPushButton(QStringLiteral("Tap"), fx);
        fx->isButton[4] = true;
        fx->cmbMultiSwitch[5] = new QComboBox(fx);
        fx->cmbMultiSwitch[5]->addItems({"a", "b", "c"});
        fx->multiSwitchPositions[5] = 3;
        fx->cmbMultiSwitch[6] = new QComboBox(fx);
        fx->cmbMultiSwitch[6]->addItems({"1", "2", "3", "4", "5"});
        fx->multiSwitchPositions[6] = 5;
    }

    // One read of these bytes by the read timer.
    void tick(const QByteArray &bytes)
    {
        device->queue(bytes);
        main->Timer_USB_readTimer();
    }

    EditorFixture fixture;
    std::shared_ptr<FakeBackend> backend;
    std::shared_ptr<FakeDevice> device;
    TformMain *main = nullptr;
    TformFXParameters *fx = nullptr;
};

} // namespace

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

    // the read timer on the windows
    void idleTickReadsNothing();
    void quietPedalSlowsTheTimer();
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
    QTest::newRow("bank III") << QByteArray("02") << QStringList{"bank 2"};
    QTest::newRow("bank 3 (reported as it is)") << QByteArray("03") << QStringList{"bank 3"};
    QTest::newRow("effect 1A") << QByteArray("11A") << QStringList{"effect 26"};
    QTest::newRow("effect lower case") << QByteArray("11a") << QStringList{"effect 26"};
    QTest::newRow("effect low 16 bits") << QByteArray("1ABCD0042") << QStringList{"effect 66"};
    QTest::newRow("effect over 32 bits") << QByteArray("1123456789") << QStringList{"malformed 1123456789"};
    QTest::newRow("bank not a number") << QByteArray("0x") << QStringList{"malformed 0x"};
    QTest::newRow("bank without number") << QByteArray("0") << QStringList{"malformed 0"};
    QTest::newRow("bank too large") << QByteArray("099999999999") << QStringList{"malformed 099999999999"};
    QTest::newRow("effect not a number") << QByteArray("1ZZ") << QStringList{"malformed 1ZZ"};
    QTest::newRow("effect with line end") << QByteArray("11A\r\n") << QStringList{"malformed 11A\r\n"};
    QTest::newRow("upload complete") << QByteArray("Upload complete") << QStringList{"upload complete"};
    QTest::newRow("upload complete with line end") << QByteArray("Upload complete\r\n") << QStringList{};
    QTest::newRow("other text") << QByteArray("hello") << QStringList{};
    QTest::newRow("bank then control change")
        << (QByteArray("02") + controlChange(0, 2, 1023)) << QStringList{"bank 2", "cc 0 2 1023"};
    QTest::newRow("upload complete then control change")
        << (QByteArray("Upload complete") + controlChange(5, 3, 1)) << QStringList{"upload complete", "cc 5 3 1"};
    QTest::newRow("noise before a control change is not read on")
        << (QByteArray("xyz") + controlChange(0, 2, 1023)) << QStringList{};
}

void TestPedalEvents::textAtStartOfRead()
{
    QFETCH(QByteArray, read);
    QFETCH(QStringList, events);
    PedalEventReader reader;
    QCOMPARE(describe(reader.feed(read, 0)), events);
    QVERIFY(!reader.hasPartial());
}

void TestPedalEvents::byteMessagesInOneRead_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("one") << controlChange(0, 2, 0x3FF) << QStringList{"cc 0 2 1023"};
    QTest::newRow("two") << (controlChange(0, 2, 5) + controlChange(11, 1, 700))
                         << QStringList{"cc 0 2 5", "cc 11 1 700"};
    // Value bytes may themselves be AA or AB.
    QTest::newRow("value bytes AA AB") << (controlChange(0xAB, 0xAA, 0xAAAB) + controlChange(1, 1, 1))
                                       << QStringList{"cc 171 170 43691", "cc 1 1 1"};
    QTest::newRow("noise after a message ends the read")
        << (controlChange(0, 1, 1) + "zz" + controlChange(0, 1, 2)) << QStringList{"cc 0 1 1"};
    QTest::newRow("two dumps (erase settings reads both memories)")
        << (dump() + dump('\0')) << QStringList{"dump 16385 " + QString::number(qChecksum(dump())),
                                                "dump 16385 " + QString::number(qChecksum(dump('\0')))};
    QTest::newRow("control change after a dump")
        << (dump() + controlChange(3, 0, 9)) << QStringList{"dump 16385 " + QString::number(qChecksum(dump())),
                                                            "cc 3 0 9"};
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
    QCOMPARE(describe(reader.feed(stream.first(7), 0)), QStringList{"cc 0 1 100"});
    QVERIFY(reader.hasPartial());
    QCOMPARE(reader.partialSize(), 2);
    // The rest starts with a byte that would read as a bank report at the
    // start of a read; it belongs to the message under way.
    QCOMPARE(stream.at(7), '0');
    QCOMPARE(describe(reader.feed(stream.sliced(7), 1)), QStringList{"cc 0 48 200"});
    QVERIFY(!reader.hasPartial());

    // After a completed message, the same read goes on with more messages.
    QCOMPARE(describe(reader.feed(controlChange(1, 1, 1).first(1), 2)), QStringList{});
    QCOMPARE(describe(reader.feed(controlChange(1, 1, 1).sliced(1) + controlChange(2, 2, 2), 3)),
             (QStringList{"cc 1 1 1", "cc 2 2 2"}));
}

void TestPedalEvents::dumpGatheredOverReads()
{
    QByteArray whole = dump();
    whole[1 + 9000] = char(0x12);
    PedalEventReader reader;
    QCOMPARE(reader.feed(whole.first(62), 0).size(), 0);
    QCOMPARE(reader.partialSize(), 62);
    QCOMPARE(reader.feed(whole.sliced(62, 10000), 20).size(), 0);
    const Events done = reader.feed(whole.sliced(10062), 40);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().kind, Kind::EepromDump);
    QCOMPARE(done.first().bytes, whole);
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
             (QStringList{"dropped 1010", "bank 2"}));
    QVERIFY(!reader.hasPartial());

    reader.feed(controlChange(0, 0, 0).first(3), 0);
    reader.reset();
    QCOMPARE(describe(reader.feed("01", 1)), QStringList{"bank 1"});
}

void TestPedalEvents::anyCutOfAStreamGivesTheSameMessages()
{
    QRandomGenerator rng(20240601);
    for (int round = 0; round < 200; ++round) {
        // A stream of byte messages, optionally after a text message.
        QByteArray stream;
        const int lead = rng.bounded(3);
        if (lead == 1)
            stream += "02";
        else if (lead == 2)
            stream += "Upload complete";
        const int count = 1 + rng.bounded(6);
        for (int m = 0; m < count; ++m) {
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
        QCOMPARE(expected.size(), count + (lead ? 1 : 0));

        // The text must start its read; everything after it may be cut anywhere.
        QList<QByteArray> reads;
        qsizetype pos = 0;
        const qsizetype textEnd = lead == 1 ? 2 : lead == 2 ? 15 : 0;
        if (textEnd > 0) {
            const qsizetype first = textEnd + rng.bounded(int(stream.size() - textEnd) + 1);
            reads << stream.first(first);
            pos = first;
        }
        while (pos < stream.size()) {
            const qsizetype n = 1 + rng.bounded(int(qMin<qsizetype>(stream.size() - pos, 3000)));
            reads << stream.sliced(pos, n);
            pos += n;
        }
        PedalEventReader cut;
        QCOMPARE(feedAll(cut, reads), expected);
        QVERIFY(!cut.hasPartial());
    }
}

void TestPedalEvents::noiseNeverBreaksTheReader()
{
    QRandomGenerator rng(77);
    PedalEventReader reader;
    qint64 now = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray noise(rng.bounded(1, 200), Qt::Uninitialized);
        for (char &c : noise) {
            const int pick = rng.bounded(10);
            const char favoured[] = {char(0xAA), char(0xAB), '0', '1'};
            c = pick < 4 ? favoured[pick] : char(rng.bounded(256));
        }
        now += rng.bounded(800);
        for (const auto &e : reader.feed(noise, now)) {
            if (e.kind == Kind::ControlChange)
                QCOMPARE(e.bytes.size(), 5);
            if (e.kind == Kind::EepromDump)
                QCOMPARE(e.bytes.size(), PedalEventReader::EepromDumpSize);
            QVERIFY(e.value >= 0 && e.value <= 0xFFFF);
            if (e.kind == Kind::EffectReport)
                QVERIFY(e.number >= 0 && e.number <= 0xFFFF);
        }
        QVERIFY(reader.partialSize() < PedalEventReader::EepromDumpSize);
    }
}

// --- the read timer on the windows --------------------------------------

void TestPedalEvents::idleTickReadsNothing()
{
    Editor e;
    const int lines = e.fixture.app->log.lineCount();
    e.fixture.app->transport.showTransportErrors = false;
    for (int i = 0; i < 100; ++i)
        e.main->Timer_USB_readTimer();
    QCOMPARE(e.fixture.app->log.lineCount(), lines);
    QVERIFY(e.fixture.app->transport.showTransportErrors);
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
}

void TestPedalEvents::quietPedalSlowsTheTimer()
{
    Editor e;
    QCOMPARE(e.main->Timer_USB_read->interval(), 1);
    for (int i = 0; i < 199; ++i)
        e.main->Timer_USB_readTimer();
    QCOMPARE(e.main->Timer_USB_read->interval(), 1);
    e.main->Timer_USB_readTimer();
    QCOMPARE(e.main->Timer_USB_read->interval(), 10);
    // The first byte brings the fast polling back at once.
    e.tick(QByteArray("02"));
    QCOMPARE(e.main->Timer_USB_read->interval(), 1);
    QVERIFY(e.main->rdbtnBank3->isChecked());
}

void TestPedalEvents::bankReport_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<int>("checked"); // 1..3, the bank radio button checked afterwards
    QTest::newRow("00") << QByteArray("00") << 1;
    QTest::newRow("01") << QByteArray("01") << 2;
    QTest::newRow("02") << QByteArray("02") << 3;
    QTest::newRow("03 changes nothing") << QByteArray("03") << 2;
}

void TestPedalEvents::bankReport()
{
    QFETCH(QByteArray, read);
    QFETCH(int, checked);
    Editor e;
    e.main->rdbtnBank2->setChecked(true);
    e.tick(read);
    QRadioButton *banks[] = {e.main->rdbtnBank1, e.main->rdbtnBank2, e.main->rdbtnBank3};
    for (int b = 0; b < 3; ++b)
        QCOMPARE(banks[b]->isChecked(), b + 1 == checked);
    QVERIFY(e.fixture.app->log.contains(QStringLiteral("Data(ASCII): ") + QString::fromLatin1(read)));
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
}

void TestPedalEvents::effectReport()
{
    Editor e;
    e.main->btnRequest->setEnabled(false);
    e.tick("11A");
    RunState &s = e.fixture.app->state;
    QCOMPARE(s.storedEffectName, QStringLiteral("Auto Wah"));
    QCOMPARE(s.selectedEffectName, QStringLiteral("Auto Wah"));
    QVERIFY(s.storedEffectSelected);
    QVERIFY(e.fixture.app->log.contains(QStringLiteral("effect from list: Auto Wah")));
    QVERIFY(e.main->btnRequest->isEnabled());
    QVERIFY(e.fixture.app->transport.showTransportErrors);
}

void TestPedalEvents::malformedReports_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QString>("message");
    QTest::newRow("0x") << QByteArray("0x")
                        << QStringLiteral("The pedal sent a bank report that is not a number: 0x");
    QTest::newRow("1ZZ") << QByteArray("1ZZ")
                         << QStringLiteral("The pedal sent an effect report that is not a number: 1ZZ");
    QTest::newRow("bytes above 127") << QByteArray("1\xC3")
                                     << QStringLiteral("The pedal sent an effect report that is not a number: 1?");
    QTest::newRow("no such effect") << QByteArray("1FFFF")
                                    << QStringLiteral("The pedal reports effect number 65535, which is not in the "
                                                      "effect list.");
}

void TestPedalEvents::malformedReports()
{
    QFETCH(QByteArray, read);
    QFETCH(QString, message);
    Editor e;
    RunState &s = e.fixture.app->state;
    s.storedEffectName = QStringLiteral("Analog Delay");
    s.selectedEffectName = QStringLiteral("Analog Delay");
    e.main->rdbtnBank2->setChecked(true);
    e.tick(read);
    QCOMPARE(e.fixture.dialogs.shown, QStringList{message});
    QCOMPARE(s.storedEffectName, QStringLiteral("Analog Delay"));
    QCOMPARE(s.selectedEffectName, QStringLiteral("Analog Delay"));
    QVERIFY(e.main->rdbtnBank2->isChecked());
    // Errors of later transport calls are shown again.
    QVERIFY(e.fixture.app->transport.showTransportErrors);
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
    e.main->TimerAutoRequest->stop();
    e.tick(read);
    QCOMPARE(e.main->lblStatus->text(), recognised ? QStringLiteral("Upload complete") : QStringLiteral("Status: "));
    QCOMPARE(e.main->TimerAutoRequest->isActive(), recognised);
    e.main->TimerAutoRequest->stop();
}

void TestPedalEvents::knobSources()
{
    Editor e;
    QList<bool> guardDuringChange;
    QObject::connect(e.fx->trkPot[2], &QSlider::valueChanged, e.fx,
                     [&] { guardDuringChange << e.fixture.app->state.pedalEventInProgress; });
    e.tick(controlChange(0, 2, 0x03FF));
    QCOMPARE(e.fx->trkPot[2]->value(), 1023);
    QCOMPARE(e.fixture.app->log.lines().last(), QStringLiteral("00000300"));
    QCOMPARE(guardDuringChange, QList<bool>{true});
    QVERIFY(!e.fixture.app->state.pedalEventInProgress);

    // The expression input moves a knob without a log line.
    const int lines = e.fixture.app->log.lineCount();
    e.tick(controlChange(11, 2, 0x0100));
    QCOMPARE(e.fx->trkPot[2]->value(), 256);
    QCOMPARE(e.fixture.app->log.lineCount(), lines + 1); // only the "Data(ASCII)" line
    QVERIFY(!e.fixture.app->state.pedalEventInProgress);

    // Knob source 4 on knob 0.
    e.tick(controlChange(4, 0, 512));
    QCOMPARE(e.fx->trkPot[0]->value(), 512);
    QCOMPARE(e.fixture.app->log.lines().last(), QStringLiteral("00000200"));
}

void TestPedalEvents::selectorDivisions_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("position");
    QTest::newRow("3 pos, 1023 -> 3 corrected to 2") << 0 << 5 << 1023 << 2;
    QTest::newRow("3 pos, 340") << 0 << 5 << 340 << 0;
    QTest::newRow("3 pos, 341") << 0 << 5 << 341 << 1;
    QTest::newRow("3 pos, 682") << 0 << 5 << 682 << 2;
    QTest::newRow("3 pos, 0") << 0 << 5 << 0 << 0;
    QTest::newRow("5 pos, 1023 -> 5 corrected to 4") << 0 << 6 << 1023 << 4;
    QTest::newRow("5 pos, 816") << 0 << 6 << 816 << 4;
    QTest::newRow("5 pos, 815") << 0 << 6 << 815 << 3;
    QTest::newRow("5 pos, 1024") << 0 << 6 << 1024 << 4;
    QTest::newRow("3 pos, 2000 stays on the last") << 0 << 5 << 2000 << 2;
    QTest::newRow("5 pos, FFFF stays on the last") << 0 << 6 << 0xFFFF << 4;
    QTest::newRow("expression, 3 pos, 341") << 11 << 5 << 341 << 1;
    QTest::newRow("expression, 5 pos, 4000") << 11 << 6 << 4000 << 4;
}

void TestPedalEvents::selectorDivisions()
{
    QFETCH(int, source);
    QFETCH(int, index);
    QFETCH(int, value);
    QFETCH(int, position);
    Editor e;
    QComboBox *selector = e.fx->cmbMultiSwitch[index];
    selector->setCurrentIndex(1);
    QList<bool> guardDuringChange;
    QObject::connect(selector, &QComboBox::currentIndexChanged, e.fx,
                     [&] { guardDuringChange << e.fixture.app->state.pedalEventInProgress; });
    e.tick(controlChange(source, index, value));
    QCOMPARE(selector->currentIndex(), position);
    for (bool raised : guardDuringChange)
        QVERIFY(raised);
    QVERIFY(!e.fixture.app->state.pedalEventInProgress);
}

void TestPedalEvents::switchSources_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("on");
    QTest::newRow("FS 00 00") << 8 << 0x0000 << false;
    QTest::newRow("B1 00 01") << 5 << 0x0001 << true;
    QTest::newRow("RMT 01 00") << 10 << 0x0100 << true;
}

void TestPedalEvents::switchSources()
{
    QFETCH(int, source);
    QFETCH(int, value);
    QFETCH(bool, on);
    Editor e;
    e.fx->swParameter[3]->setOn(!on);
    e.fx->btnParameter[4]->setDown(!on);
    e.tick(controlChange(source, 3, value));
    QCOMPARE(e.fx->swParameter[3]->isOn(), on);
    e.tick(controlChange(source, 4, value));
    QCOMPARE(e.fx->btnParameter[4]->isDown(), on);
    QVERIFY(!e.fixture.app->state.pedalEventInProgress);
}

void TestPedalEvents::otherSourcesAndIndexesChangeNothing()
{
    Editor e;
    e.fx->trkPot[1]->setValue(10);
    e.tick(controlChange(12, 1, 900));  // no such source
    e.tick(controlChange(0xFF, 1, 900));
    e.tick(controlChange(0, 16, 900));  // past the tables
    e.tick(controlChange(0, 0xFF, 900));
    e.tick(controlChange(0, 7, 900));   // a selector slot with nothing built
    QCOMPARE(e.fx->trkPot[1]->value(), 10);
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
    QVERIFY(!e.fixture.app->state.pedalEventInProgress);
}

void TestPedalEvents::controlChangesOfOneReadAllApplied()
{
    Editor e;
    const QByteArray stream = controlChange(0, 0, 100) + controlChange(1, 1, 200) + controlChange(0, 5, 1023);
    // The last message is cut off by the end of the read.
    e.tick(stream.first(12));
    QCOMPARE(e.fx->trkPot[0]->value(), 100);
    QCOMPARE(e.fx->trkPot[1]->value(), 200);
    QCOMPARE(e.fx->cmbMultiSwitch[5]->currentIndex(), 0);
    e.tick(stream.sliced(12));
    QCOMPARE(e.fx->cmbMultiSwitch[5]->currentIndex(), 2);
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
    if (zeroAt >= 0)
        bytes[1 + zeroAt] = '\0';
    const int before = e.fixture.app->log.lineCount();
    e.tick(bytes);
    const QStringList lines = e.fixture.app->log.lines().mid(before);
    QCOMPARE(lines.size(), 1 + 16384);
    QVERIFY(lines.first().startsWith(QStringLiteral("Data(ASCII): ?")));
    QCOMPARE(lines.at(1), zeroAt == 0 ? QStringLiteral("0: 00") : QStringLiteral("0: FF"));
    QCOMPARE(lines.at(2), QStringLiteral("1: FF"));
    QCOMPARE(lines.last(), zeroAt == 16383 ? QStringLiteral("16383: 00") : QStringLiteral("16383: FF"));
    QCOMPARE(e.fixture.dialogs.shown, zeroAt < 0 ? QStringList{"Memory Erased"} : QStringList{});
    QVERIFY(e.fixture.app->transport.showTransportErrors);
}

void TestPedalEvents::dumpSplitOverReads()
{
    Editor e;
    const QByteArray bytes = dump();
    const int before = e.fixture.app->log.lineCount();
    e.tick(bytes.first(4096));
    e.tick(bytes.sliced(4096, 8192));
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
    QCOMPARE(e.fixture.app->log.lineCount(), before + 2); // two "Data(ASCII)" lines so far
    e.tick(bytes.sliced(4096 + 8192));
    QCOMPARE(e.fixture.app->log.lineCount(), before + 3 + 16384);
    QCOMPARE(e.fixture.dialogs.shown, QStringList{"Memory Erased"});
}

void TestPedalEvents::failedQueueQueryIsSilent()
{
    Editor e;
    e.device->failQueue = true;
    const int lines = e.fixture.app->log.lineCount();
    e.main->Timer_USB_readTimer();
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
    QCOMPARE(e.fixture.app->log.lineCount(), lines);
    QVERIFY(e.fixture.app->transport.showTransportErrors);
}

void TestPedalEvents::simulatedPedalMovesAKnob()
{
    EditorFixture fixture;
    auto sim = std::make_shared<SimulatedBackend>(fixture.clock);
    sim->pedal().setStoredEffect(5, 3);
    fixture.app->transport.addBackend(sim);
    fixture.start();
    D2XXUnit &t = fixture.app->transport;
    QCOMPARE(t.Open_USB_Device_By_Serial_Number(QString::fromLatin1(SimulatedBackend::SerialNumber)), FT_OK);
    t.SetLineSettings(D2XXUnit::LineMode::Normal);
    t.SetUsbBaudRate();
    t.SetUsbDataCharacteristics();
    TformFXParameters *fx = fixture.app->fxParameters;
    if (!fx->trkPot[2]) {
        fx->numPots = 3;
        fx->numParameters = 3;
        fx->trkPot[2] = new QSlider(Qt::Horizontal, fx);
        fx->trkPot[2]->setRange(0, 1023);
    }

    // Two moves in quick succession reach the editor in one read.
    sim->pedal().sendControlChange(0, 2, 300);
    sim->pedal().sendControlChange(0, 2, 1023);
    fixture.run(50);
    fixture.app->main->Timer_USB_readTimer();
    QCOMPARE(fx->trkPot[2]->value(), 1023);
    QVERIFY(fixture.app->log.contains(QStringLiteral("00000300")));
    QVERIFY(fixture.app->log.contains(QStringLiteral("00000100")));
}

QTEST_MAIN(TestPedalEvents)
#include "tst_pedalevents.moc"
