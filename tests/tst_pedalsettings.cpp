// The pedal-wide settings: MIDI channel, preset and bank mode, store, erase
// and the settings request, checked on the wire and in the texts the user
// sees.
#include "support/CoreFixture.h"
#include "support/FakeBackend.h"
#include "support/WireHelpers.h"

#include "catalogue/ResourceStore.h"
#include "editor/ControlDescriptor.h"
#include "sim/SimulatedBackend.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The full text the confirmation must show, with CRLF line breaks, compared as a whole.
const QString EraseQuestion = QStringLiteral(
    "Are you sure you want to delete all settings?\r\n"
    "This action will delete the current stored algorithm and any other settings like presets and assignments\r\n"
    "Erase settings is suggested in the following cases:\r\n"
    "- the pedal is unresponsive/freezed after updates\r\n"
    "- unexpected behaviour or bugs which afflicts the pedal functionalities\r\n"
    "- you want to switch to the Corvane MK3 pedal");

// A settings reply on the wire: each number as 0A, its decimal digits, 0D.
QByteArray settingsReply(const QList<int> &numbers)
{
    // For {5, 255} this gives "\n5\r\n255\r".
    QByteArray out;
    for (int n : numbers)
        out += '\n' + QByteArray::number(n) + '\r';
    return out;
}

QList<int> settingsBlock(int n, int midiChannel)
{
    // 4n + 41 numbers, all 0 except 255 at offsets 4n to 4n + 37 (runs of 16, 2, 4 and 16), 0 at
    // 4n + 38 and 4n + 39, and the MIDI channel last, at 4n + 40. For n = 6 that makes 65 numbers,
    // the count the incomplete-reply message names.
    QList<int> numbers(4 * n + 41, 0);
    for (int i = 0; i < 16; ++i)
        numbers[4 * n + i] = 255;
    numbers[4 * n + 16] = 255;
    numbers[4 * n + 17] = 255;
    for (int r = 0; r < 4; ++r)
        numbers[4 * n + 18 + r] = 255;
    for (int i = 0; i < 16; ++i)
        numbers[4 * n + 22 + i] = 255;
    numbers[4 * n + 40] = midiChannel;
    return numbers;
}

// The first catalogue effect with `n` parameters.
QString effectWithParameters(int n)
{
    // Skips the list's first line and takes each name from after the first ':'. A line without ':'
    // gives indexOf -1, so the whole line is used. Effects with no control resource, or one that
    // does not parse, are passed over. If no effect has n parameters, an empty name comes back,
    // which openEffectWithParameters rejects.
    const QStringList lines = splitResourceLines(*ResourceStore::load(QStringLiteral("effect_list")));
    for (const QString &line : lines.mid(1)) {
        const QString name = line.mid(line.indexOf(QLatin1Char(':')) + 1);
        const auto descriptor = ResourceStore::load(format_resource_name(name) + QStringLiteral("_ctrls"));
        if (!descriptor)
            continue;
        const ControlDescriptor::ParseResult parsed = ControlDescriptor::parse(*descriptor);
        if (parsed.ok() && parsed.descriptor->numParameters == n)
            return name;
    }
    return {};
}

// The editor's core with a bridge opened directly, no link exchange: either
// the simulated pedal or a scripted bridge.
struct Editor
{
    explicit Editor(bool simulated = true)
    {
        // Adds either the simulated pedal, on the fixture's clock and holding a stored effect, or
        // the fake bridge "SXFAKE01", before the fixture starts; only one of sim and fake/device
        // is ever set. Errors are then shown, and the dialogs and the simulated bridge's record
        // are cleared, so each test sees only its own traffic.
        if (simulated) {
            sim = std::make_shared<SimulatedBackend>(fixture.clock);
            sim->pedal().setStoredEffect(5, 3);
            core().transport().addBackend(sim);
        } else {
            fake = std::make_shared<FakeBackend>();
            device = fake->add("SXFAKE01");
            core().transport().addBackend(fake);
        }
        fixture.start();
        openBridgeDirectly(core().transport(),
            simulated ? QString::fromLatin1(SimulatedBackend::SerialNumber) : QStringLiteral("SXFAKE01"));
        core().transport().setShowErrors(true);
        fixture.dialogs.reset();
        if (sim)
            sim->bridge().clearRecording();
    }

    EditorCore &core() { return fixture.core(); }
    PedalSettings &settings() { return core().settings(); }
    bool enabled(EditorActions::Action a) { return core().actions().isEnabled(a); }

    // The parameter window open for an effect with `n` parameters.
    void openEffectWithParameters(int n)
    {
        const QString effect = effectWithParameters(n);
        // If no effect has n parameters, the count goes into the failure message.
        QVERIFY2(!effect.isEmpty(), qPrintable(QString::number(n)));
        QVERIFY(core().parameters().open(effect, effect));
        QCOMPARE(core().parameters().numParameters(), n);
        // The record is cleared again, so wire checks start after the window is open.
        if (sim)
            sim->bridge().clearRecording();
    }

    // All host bytes as one array, for either bridge.
    QByteArray wire() const { return sim ? sim->hostWrites() : device->written(); }

    // One entry per write call. The simulated calls are turned into plain bytes, so both bridges
    // compare alike.
    QList<QByteArray> writes() const
    {
        if (!sim)
            return device->writes;
        QList<QByteArray> calls;
        for (const auto &c : sim->writeCalls())
            calls << c.bytes;
        return calls;
    }

    QByteArray modeFile() const
    {
        QFile f(QDir(fixture.settingsFolder()).filePath(QStringLiteral("Mode.txt")));
        // A missing file reads as "<missing>", which no expected mode equals.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    CoreFixture fixture;
    std::shared_ptr<SimulatedBackend> sim;
    std::shared_ptr<FakeBackend> fake;
    std::shared_ptr<FakeDevice> device;
};

} // namespace

class TestPedalSettings : public QObject
{
    Q_OBJECT
private slots:
    void midiChannelMenu();
    void midiChannelClick_data();
    void midiChannelClick();
    void midiChannelMarks_data();
    void midiChannelMarks();
    void storeSettings();
    void requestSendsNumberOfParameters_data();
    void requestSendsNumberOfParameters();
    void requestAppliesReply();
    void failedRequests_data();
    void failedRequests();
    void silentPedalDuringRequest();
    void requestNotStartedTwice();
    void autoRequestTimer();
    void bankModeFromMenu();
    void bankModeDuringRequest();
    void bankModeReportedByReply();
    void presetModeKeepsWindow();
    void eraseSettings();
    void eraseSettingsDeclined_data();
    void eraseSettingsDeclined();
};

void TestPedalSettings::midiChannelMenu()
{
    QStringList captions;
    // 17 captions: OMNI for item 0, then 1 to 16.
    for (int c = 0; c < PedalSettings::MidiChannelItems; ++c)
        captions << PedalSettings::midiChannelCaption(c);
    QStringList expected { "OMNI" };
    for (int c = 1; c <= 16; ++c)
        expected << QString::number(c);
    QCOMPARE(captions, expected);
    // No mark until the pedal reports its channel.
    Editor e;
    // -1 means that no item is marked.
    QCOMPARE(e.settings().checkedMidiChannel(), -1);
}

void TestPedalSettings::midiChannelClick_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QByteArray>("bytes");
    // The item number goes out as one byte after 07: 12 is 0C, 16 is 10, and OMNI is 00.
    QTest::newRow("12") << 12 << QByteArray::fromHex("070C");
    QTest::newRow("OMNI") << 0 << QByteArray::fromHex("0700");
    QTest::newRow("9") << 9 << QByteArray::fromHex("0709");
    QTest::newRow("16") << 16 << QByteArray::fromHex("0710");
}

void TestPedalSettings::midiChannelClick()
{
    QFETCH(int, item);
    QFETCH(QByteArray, bytes);
    Editor e;
    e.settings().chooseMidiChannel(item);
    QCOMPARE(e.wire(), bytes);
    QCOMPARE(
        e.fixture.log().lines().last(), QStringLiteral("Midi channel: ") + PedalSettings::midiChannelCaption(item));
    // The marks show what the pedal reported, not what was clicked.
    QCOMPARE(e.settings().checkedMidiChannel(), -1);
    // After 5 on the clock, the simulated pedal holds the clicked channel.
    e.fixture.run(5);
    QCOMPARE(int(e.sim->pedal().midiChannel()), item);
}

void TestPedalSettings::midiChannelMarks_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("checked");
    // Each row maps a reported value to the marked item: 255 and 0 both mark OMNI, 1 to 16 mark
    // themselves, and 17 marks nothing.
    QTest::newRow("255") << 255 << 0;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("16") << 16 << 16;
    QTest::newRow("17") << 17 << -1;
}

void TestPedalSettings::midiChannelMarks()
{
    QFETCH(int, value);
    QFETCH(int, checked);
    Editor e(false);
    e.openEffectWithParameters(3);
    // The fake bridge answers the 02 request with a reply for 3 parameters that carries the row's
    // channel.
    e.device->onWrite = [&](const QByteArray &bytes) {
        if (bytes.at(0) == 0x02)
            e.device->queue(settingsReply(settingsBlock(3, value)));
    };
    e.settings().requestSettings();
    QVERIFY(e.fixture.settle());
    QCOMPARE(e.settings().checkedMidiChannel(), checked);
    // The log shows the raw reported value, 255 and 17 included.
    QVERIFY(e.fixture.log().contains(QStringLiteral("MIDI channel: %1").arg(value)));
}

void TestPedalSettings::storeSettings()
{
    Editor e(false);
    e.openEffectWithParameters(6);
    QList<int> purgesAtWrite;
    // Records how many transmit purges the device had when the store was written; 1 means exactly
    // one purge came before the write.
    e.device->onWrite = [&](const QByteArray &) { purgesAtWrite << e.device->purgedTx; };
    const qint64 start = e.fixture.clock.nowMs();
    e.settings().storeSettings();
    // 03 followed by the number of parameters, 6.
    QCOMPARE(e.device->written(), QByteArray::fromHex("0306"));
    QCOMPARE(purgesAtWrite, QList<int> { 1 });
    QVERIFY(e.fixture.settle());
    // The store then takes exactly 100 ms to settle.
    QCOMPARE(e.fixture.clock.nowMs() - start, 100);
    QCOMPARE(e.fixture.log().lines().last(), QStringLiteral("Store settings message (HEX): 0306"));
}

void TestPedalSettings::requestSendsNumberOfParameters_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("bytes");
    // 02 followed by the parameter count as one byte: 16 becomes 10.
    QTest::newRow("6") << 6 << QByteArray::fromHex("0206");
    QTest::newRow("9") << 9 << QByteArray::fromHex("0209");
    QTest::newRow("16") << 16 << QByteArray::fromHex("0210");
}

void TestPedalSettings::requestSendsNumberOfParameters()
{
    QFETCH(int, n);
    QFETCH(QByteArray, bytes);
    Editor e;
    e.openEffectWithParameters(n);
    e.settings().requestSettings();
    QVERIFY(e.fixture.settle());
    QCOMPARE(e.writes(), QList<QByteArray> { bytes });
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
    // The kept reply has 4n + 41 entries, the same count settingsBlock builds.
    QCOMPARE(e.settings().receivedBytes().size(), 4 * n + 41);
}

void TestPedalSettings::requestAppliesReply()
{
    Editor e;
    e.openEffectWithParameters(6);
    // The pedal takes channel 9 from the menu; the request reads it back.
    e.settings().chooseMidiChannel(9);
    e.fixture.run(5);
    e.sim->bridge().clearRecording();
    // Before the request, listening is off and Assign, StoreSettings and LiveGroup are disabled. A
    // successful reply turns all of them on, along with the configuration actions, and lowers the
    // request flag.
    QVERIFY(!e.core().session().isListening());
    QVERIFY(!e.enabled(EditorActions::Assign));
    QVERIFY(!e.enabled(EditorActions::StoreSettings));
    QVERIFY(!e.enabled(EditorActions::LiveGroup));

    e.settings().requestSettings();
    QVERIFY(e.fixture.settle());
    QCOMPARE(e.sim->hostWrites(), QByteArray::fromHex("0206"));
    QCOMPARE(e.settings().checkedMidiChannel(), 9);
    QVERIFY(e.fixture.log().contains(QStringLiteral("MIDI channel: 9")));
    QVERIFY(e.enabled(EditorActions::Assign));
    QVERIFY(e.enabled(EditorActions::StoreSettings));
    QVERIFY(e.enabled(EditorActions::LiveGroup));
    QVERIFY(e.core().session().isListening());
    QVERIFY(e.enabled(EditorActions::LoadConfiguration));
    QVERIFY(e.enabled(EditorActions::SaveConfiguration));
    QVERIFY(!e.core().state().requestInProgress());
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
}

void TestPedalSettings::failedRequests_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("failQueue");
    QTest::addColumn<QString>("message");
    const int n = 6;
    QList<int> shortBlock = settingsBlock(n, 5);
    // One number short of the 65 a six-parameter reply needs.
    shortBlock.removeLast();
    QTest::newRow("short block") << settingsReply(shortBlock) << false
                                 << QStringLiteral("The settings reply is incomplete: fewer than 65 numbers received.");
    QByteArray undecodable = settingsReply(settingsBlock(n, 5));
    // Offset 10 is the digit of the fourth number, because each leading 0 takes three bytes,
    // "\n0\r".
    undecodable.replace(10, 1, "x");
    QTest::newRow("field not a number") << undecodable << false
                                        << QStringLiteral("The settings reply could not be read: it holds a field "
                                                          "that is not a number.");
    // No reply bytes, and the bridge fails when asked how many bytes are waiting.
    QTest::newRow("device fails") << QByteArray() << true
                                  << QStringLiteral("The settings request failed: the pedal could not be read.");
}

void TestPedalSettings::failedRequests()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, failQueue);
    QFETCH(QString, message);
    Editor e(false);
    e.openEffectWithParameters(6);
    // The hook arms the failure and queues the reply only when the 02 request is written, so the
    // write itself goes through.
    e.device->onWrite = [&](const QByteArray &bytes) {
        if (bytes.at(0) == 0x02) {
            e.device->failQueue = failQueue;
            e.device->queue(reply);
        }
    };
    // Errors are hidden beforehand, yet each failure still raises its own dialog and log line.
    e.core().transport().setShowErrors(false);
    e.core().actions().enable(EditorActions::Request);
    e.settings().requestSettings();
    QVERIFY(e.fixture.settle());

    // Exactly one write, 02 06; the request is not retried.
    QCOMPARE(e.device->writes, QList<QByteArray> { QByteArray::fromHex("0206") });
    QCOMPARE(e.fixture.dialogs.shown, QStringList { message });
    QVERIFY(e.fixture.log().contains(message));
    // Nothing of the reply is applied or kept.
    QVERIFY(e.settings().receivedBytes().isEmpty());
    QCOMPARE(e.settings().checkedMidiChannel(), -1);
    QVERIFY(e.core().parameters().parameterValues().isEmpty());
    QVERIFY(!e.enabled(EditorActions::Assign));
    QVERIFY(!e.enabled(EditorActions::StoreSettings));
    QVERIFY(!e.enabled(EditorActions::LiveGroup));
    QVERIFY(!e.enabled(EditorActions::SaveConfiguration));
    // A failed request ends like any request: flag down, pedal's messages
    // read again, Request usable.
    QVERIFY(!e.core().state().requestInProgress());
    QVERIFY(e.core().session().isListening());
    QVERIFY(e.enabled(EditorActions::Request));
}

void TestPedalSettings::silentPedalDuringRequest()
{
    Editor e;
    e.openEffectWithParameters(6);
    e.sim->pedal().setSilent(true);
    const qint64 start = e.fixture.clock.nowMs();
    e.settings().requestSettings();
    QVERIFY(e.fixture.settle());
    QCOMPARE(e.sim->hostWrites(), QByteArray::fromHex("0206"));
    // A silent pedal yields this dialog rather than one of the failure messages.
    QCOMPARE(e.fixture.dialogs.shown, QStringList { "The pedal did not answer the settings request." });
    // The request gives up after its pause and the pedal's reply limit.
    QVERIFY(e.fixture.clock.nowMs() - start >= 2200);
    QVERIFY(e.fixture.clock.nowMs() - start < 2400);
    QVERIFY(!e.core().state().requestInProgress());
    QVERIFY(e.core().session().isListening());
    QVERIFY(e.enabled(EditorActions::Request));
    QVERIFY(!e.enabled(EditorActions::Assign));

    // The pedal answers again: the next request goes through.
    e.sim->pedal().setSilent(false);
    e.fixture.dialogs.reset();
    e.settings().requestSettings();
    QVERIFY(e.fixture.settle());
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
    QVERIFY(e.enabled(EditorActions::Assign));
}

void TestPedalSettings::requestNotStartedTwice()
{
    Editor e;
    e.openEffectWithParameters(6);
    // The automatic request comes while one is asked for: one request only.
    e.settings().requestSettings();
    e.settings().requestSettings();
    e.settings().scheduleAutomaticRequest();
    e.fixture.run(1000);
    // Only one 02 06 goes out within 1000, despite three starts.
    QCOMPARE(e.sim->hostWrites(), QByteArray::fromHex("0206"));
    // While one waits for the line, a second one is not queued behind it.
    auto store = e.settings().storeSettings();
    e.settings().requestSettings();
    e.settings().requestSettings();
    QVERIFY(e.fixture.settle());
    // Of the two calls made while the store waits, a single 02 06 follows the store's 03 06.
    QCOMPARE(e.sim->hostWrites(), QByteArray::fromHex("020603060206"));
}

void TestPedalSettings::autoRequestTimer()
{
    Editor e;
    e.openEffectWithParameters(6);
    e.settings().scheduleAutomaticRequest();
    // One step short of AutomaticRequestMs, nothing is written. The request goes out once the full
    // delay has passed, and the schedule is cleared.
    e.fixture.run(PedalSettings::AutomaticRequestMs - 1);
    QVERIFY(e.sim->hostWrites().isEmpty());
    e.fixture.run(1);
    QVERIFY(!e.settings().isAutomaticRequestScheduled());
    QCOMPARE(e.sim->hostWrites(), QByteArray::fromHex("0206"));
    QVERIFY(e.fixture.settle());
    QVERIFY(e.enabled(EditorActions::Assign));
    QVERIFY(!e.core().state().requestInProgress());
}

void TestPedalSettings::bankModeFromMenu()
{
    Editor e;
    EditorCore &core = e.core();
    core.browser().clickCategory(6); // "Other"
    // Dialogs raised by the category click are cleared.
    e.fixture.dialogs.reset();
    core.browser().clickEffect(core.browser().rowOf(QStringLiteral("Analog Delay")));
    QVERIFY(core.parameters().isOpen());
    e.sim->bridge().clearRecording();

    // Bank mode closes the parameter window, empties the browser and its category, clears the
    // selected effect, starts at bank 0, enables BankGroup and writes "BANK" to Mode.txt.
    e.settings().setBankMode();
    QVERIFY(core.state().bankMode());
    QVERIFY(e.settings().isBankModeChecked());
    QVERIFY(!e.settings().isPresetModeChecked());
    QVERIFY(e.enabled(EditorActions::BankGroup));
    QCOMPARE(e.settings().bank(), 0);
    QVERIFY(!core.parameters().isOpen());
    QVERIFY(core.browser().rows().isEmpty());
    QCOMPARE(core.browser().currentCategory(), -1);
    QVERIFY(core.state().selectedEffectName().isEmpty());
    QCOMPARE(e.modeFile(), QByteArray("BANK"));
    // Neither mode is sent to the pedal.
    QVERIFY(e.sim->hostWrites().isEmpty());

    // Preset mode swaps the marks, disables BankGroup and rewrites the file as "PRESET".
    e.settings().setPresetMode();
    QVERIFY(!core.state().bankMode());
    QVERIFY(e.settings().isPresetModeChecked());
    QVERIFY(!e.settings().isBankModeChecked());
    QVERIFY(!e.enabled(EditorActions::BankGroup));
    QCOMPARE(e.modeFile(), QByteArray("PRESET"));
}

void TestPedalSettings::bankModeDuringRequest()
{
    Editor e;
    EditorCore &core = e.core();
    core.state().setSelectedEffectName(QStringLiteral("Analog Delay"));
    QVERIFY(core.parameters().open(QStringLiteral("Analog Delay"), QStringLiteral("Analog Delay")));
    // While the request flag is raised, bank mode is still recorded and saved, but the window and
    // the selection stay as they were.
    core.state().setRequestInProgress(true);
    e.settings().setBankMode();
    core.state().setRequestInProgress(false);
    QVERIFY(core.parameters().isOpen());
    QCOMPARE(core.state().selectedEffectName(), QStringLiteral("Analog Delay"));
    QVERIFY(core.state().bankMode());
    QCOMPARE(e.modeFile(), QByteArray("BANK"));
}

void TestPedalSettings::bankModeReportedByReply()
{
    Editor e;
    e.openEffectWithParameters(6);
    e.core().session().setListening(true);
    // The pedal is switched to bank II on the pedal itself.
    e.sim->pedal().sendBankReport(1);
    e.fixture.run(20);
    QCOMPARE(e.settings().bank(), 1);

    // After the reply, the window stays open, bank mode is on and bank 1 from the report is kept.
    e.settings().requestSettings();
    QVERIFY(e.fixture.settle());
    QVERIFY(e.core().parameters().isOpen());
    QVERIFY(e.core().state().bankMode());
    QCOMPARE(e.modeFile(), QByteArray("BANK"));
    QCOMPARE(e.settings().bank(), 1);
}

void TestPedalSettings::presetModeKeepsWindow()
{
    Editor e;
    e.openEffectWithParameters(6);
    // Unlike bank mode, preset mode leaves the window open.
    e.settings().setPresetMode();
    QVERIFY(e.core().parameters().isOpen());
    QCOMPARE(e.modeFile(), QByteArray("PRESET"));
}

void TestPedalSettings::eraseSettings()
{
    Editor e;
    e.core().session().setListening(true);
    const qint64 start = e.fixture.clock.nowMs();
    e.settings().eraseSettings();
    // The question is asked once, with the full text; the writes below show that it was accepted.
    QCOMPARE(e.fixture.dialogs.confirmations, QStringList { EraseQuestion });
    QVERIFY(e.fixture.settle());
    QCOMPARE(e.writes(),
        (QList<QByteArray> { QByteArray::fromHex("0B50000000"), QByteArray::fromHex("0C5000000000"),
            QByteArray::fromHex("0B51000000"), QByteArray::fromHex("0C5100000000") }));
    const QList<SimulatedBridge::WriteCall> calls = e.sim->writeCalls();
    // The gaps are 100 ms within each pair and 4 s between the pairs, 4200 ms from first write to
    // last. The 8200 ms total therefore leaves 4000 ms after the last write before the erase
    // settles.
    QCOMPARE(calls.at(1).atUs - calls.at(0).atUs, 100'000);
    QCOMPARE(calls.at(2).atUs - calls.at(1).atUs, 4'000'000);
    QCOMPARE(calls.at(3).atUs - calls.at(2).atUs, 100'000);
    QCOMPARE(e.fixture.clock.nowMs() - start, 8200);

    // Both memories come back erased, read once the line is free again.
    e.fixture.run(10);
    // One "Memory Erased" per memory, as each erased dump is read.
    QCOMPARE(e.fixture.dialogs.informations, (QStringList { "Memory Erased", "Memory Erased" }));
    // The simulated pedal's memory 0x50 now holds 16384 bytes of 0xFF.
    QCOMPARE(e.sim->pedal().eeprom(0x50), QByteArray(16384, char(0xFF)));
}

void TestPedalSettings::eraseSettingsDeclined_data()
{
    QTest::addColumn<int>("answer");
    // Answering No and closing the dialog both decline.
    QTest::newRow("No") << int(UserDialogs::Answer::No);
    QTest::newRow("closed") << int(UserDialogs::Answer::Closed);
}

void TestPedalSettings::eraseSettingsDeclined()
{
    QFETCH(int, answer);
    Editor e;
    e.fixture.dialogs.confirmAnswers = { UserDialogs::Answer(answer) };
    const qint64 start = e.fixture.clock.nowMs();
    e.settings().eraseSettings();
    QVERIFY(e.fixture.settle());
    // One question is asked, no bytes are sent and no time passes on the clock.
    QCOMPARE(e.fixture.dialogs.confirmations.size(), 1);
    QVERIFY(e.sim->hostWrites().isEmpty());
    QCOMPARE(e.fixture.clock.nowMs(), start);
}

// QTEST_MAIN supplies main; the .moc include builds the meta-object for the test class declared in
// this file.
QTEST_MAIN(TestPedalSettings)
#include "tst_pedalsettings.moc"
