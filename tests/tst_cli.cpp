// strellx, the command line, run as a user runs it: as a process, against
// the simulated pedal inside it (--simulate, in simulated time) and against
// strellx-pedal-sim on a pseudo-terminal (--port, in real time with bytes
// that take no time on the wire). Each command is checked by what it prints,
// its exit code, the simulator's state afterwards and the exact bytes it
// wrote to the pedal; where the editor does the same thing (preset files),
// by comparison with the editor's core driving the same simulated pedal.

#include "support/CliHarness.h"
#include "support/CoreFixture.h"

#include "catalogue/ResourceStore.h"
#include "editor/ParameterModel.h"
#include "ir/IrMerge.h"
#include "ir/WavReader.h"
#include "protocol/PedalCommands.h"
#include "sim/SimulatedBackend.h"
#include "transport/SerialPortBackend.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#include <pty.h>
#include <unistd.h>

using Kind = TestPedal::Kind;
// Registers the harness's pedal kind as a metatype so that QTest::addColumn<Kind> and QFETCH can
// carry it through a data row.
Q_DECLARE_METATYPE(TestPedal::Kind)

namespace {

// Effect number. The tests treat its 16 parameters by index: 0–8 are knobs, 9–13 switches and
// 14–15 selectors. That is why the Dual Osc Synth's link asks for 16 settings.
constexpr int DualOscSynth = 17; // 9 knobs, 5 switches, 2 selectors, 1 readback
// Effect number. Its six parameters make the link's settings request end in 06, and most
// single-pedal tests start from this effect.
constexpr int AnalogDelay = 5; // 4 knobs, a push button, a selector, 1 readback

// Four uppercase hexadecimal digits, zero-padded. For example, 64 gives "0040". It is the form
// both for the simulator's "values" keys and for the addresses the CLI prints and accepts.
QString hex4(int value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// The catalogue image of an effect, as bytes.
QByteArray catalogueImage(const QString &effect)
{
    // Only the first line of the resource is used, decoded from hex. A missing resource or an
    // empty first line gives an empty array, which then fails the comparisons that use it.
    const std::optional<QByteArray> text = ResourceStore::load(format_resource_name(effect));
    return text ? QByteArray::fromHex(splitResourceLines(*text).value(0).toLatin1()) : QByteArray();
}

// The raw bytes of the bundled firmware resource for number n, or an empty array when there is
// none. The tests expect 41356 bytes for firmware 4 and 41396 for firmware 2.
QByteArray firmwareImage(int n)
{
    return ResourceStore::load(QStringLiteral("Firmware_%1").arg(n)).value_or(QByteArray());
}

// Decodes a hex-string field of the simulator's state dump into bytes. A missing key gives an
// empty array.
QByteArray bytesOf(const QJsonObject &state, const QString &key)
{
    return QByteArray::fromHex(state.value(key).toString().toLatin1());
}

// Slot 0 of "storedImages" is the current effect and slots 1–3 are the FX banks. The upload test
// uses bank + 1, so bank -1 (current effect) lands on slot 0.
QByteArray storedImage(const QJsonObject &state, int slot)
{
    return QByteArray::fromHex(state.value(QStringLiteral("storedImages")).toArray().at(slot).toString().toLatin1());
}

// The bootloader's flash memory is kept base64-encoded inside the "bootloader" object of the
// state.
QByteArray flashOf(const QJsonObject &state)
{
    return QByteArray::fromBase64(
        state.value(QStringLiteral("bootloader")).toObject().value(QStringLiteral("flash")).toString().toLatin1());
}

// A missing key reads as -100. That value can never equal the figures the tests expect (0, 1, 2 or
// 4), so an absent figure fails instead of passing as zero.
int bootloaderFigure(const QJsonObject &state, const QString &key)
{
    return state.value(QStringLiteral("bootloader")).toObject().value(key).toInt(-100);
}

// A pedal holding `effect`, its parameters' addresses in `addresses`.
QJsonObject holding(int effect, QList<quint16> *addresses = nullptr, int firmware = 4)
{
    // The lambda configures the simulated pedal before its state is captured as JSON. The
    // addresses are read after the effect is stored, so they belong to that effect.
    return pedalState([&](SimulatedPedal &pedal) {
        pedal.setStoredEffect(effect);
        pedal.setFirmwareVersion(firmware);
        if (addresses) {
            // Cleared first so that a list reused across calls holds only this effect's addresses.
            addresses->clear();
            // Sixteen addresses are always collected, whatever the effect. Callers use only as
            // many as their effect has parameters.
            for (int i = 0; i < 16; ++i)
                addresses->append(pedal.parameterAddress(i));
        }
    });
}

// The Dual Osc Synth with settings in every table: knob values, switches
// on and off, selector positions, assignments (KI, EXP, B1), reverse flags,
// the LED, the footswitch functions and MIDI channel 5.
QJsonObject dualOscWithSettings(QList<quint16> &addresses, QList<int> &values)
{
    QJsonObject state = holding(DualOscSynth, &addresses);
    values.clear();
    // Knob raw values 37, 137, … 837: distinct per knob, so a swapped parameter shows up as a
    // wrong number.
    for (int i = 0; i < 9; ++i)
        values << 100 * i + 37;
    values << 1024 << 0 << 1024 << 0 << 1024; // switches
    // 1024 / 5 is 204 in integer arithmetic. The first selector is 612 (position 3) and the second
    // 818, which still divides to position 4. The +2 checks that a value a little above a
    // position's start reads as that position.
    values << 3 * (1024 / 5) << 4 * (1024 / 5) + 2; // selectors of five positions
    QJsonObject fields;
    for (int i = 0; i < 16; ++i)
        fields.insert(hex4(addresses.at(i)), qint64(values.at(i)) * 8192);
    state.insert(QStringLiteral("values"), fields);
    QJsonArray assignments;
    QJsonArray reverse;
    for (int i = 0; i < 16; ++i) {
        // Parameter 0 gets code 0, parameter 1 code 11, parameter 9 code 5, and every other one
        // 255 for no assignment. The text listing shows code 0 as KI and code 5 as B1.
        assignments.append(i == 0 ? 0 : i == 1 ? 11 : i == 9 ? 5 : 255);
        // Only the first two parameters are reversed. 255 marks the rest as not reversed, and the
        // text listing prints "on" for parameter 0 and "off" for parameter 9.
        reverse.append(i <= 1 ? 1 : 255);
    }
    state.insert(QStringLiteral("assignments"), assignments);
    state.insert(QStringLiteral("reverse"), reverse);
    // Only the first readback's LED is set. The text listing prints it as RED.
    state.insert(QStringLiteral("leds"), QJsonArray { 2, 255, 255, 255 });
    // The JSON output renders this as "FS" and the preset assignment below as "FL".
    state.insert(QStringLiteral("bypassAssignment"), 8);
    state.insert(QStringLiteral("presetAssignment"), 9);
    state.insert(QStringLiteral("midiChannel"), 5);
    return state;
}

// The Analog Delay with its knobs set, Time assigned to KII, Feedback
// reversed and the readback's LED on GREEN.
QJsonObject analogDelayWithSettings(const QList<int> &knobs, bool feedbackReversed)
{
    // Local, because callers need only the resulting state. The addresses are used here to key the
    // knob values.
    QList<quint16> addresses;
    QJsonObject state = holding(AnalogDelay, &addresses);
    QJsonObject fields;
    // Only as many knobs as the caller passes are set, in parameter order: Time, Feedback, Mix,
    // Level for the Analog Delay.
    for (int i = 0; i < knobs.size(); ++i)
        fields.insert(hex4(addresses.at(i)), qint64(knobs.at(i)) * 8192);
    state.insert(QStringLiteral("values"), fields);
    QJsonArray assignments;
    QJsonArray reverse;
    for (int i = 0; i < 16; ++i) {
        // Parameter 0 (Time) gets code 1 and parameter 1 code 2. All others stay unassigned, so a
        // preset load compares these unchanged between save and load.
        assignments.append(i == 0 ? 1 : i == 1 ? 2 : 255);
        // The reverse flag on Feedback is the only one that can differ between the two states
        // presetSaveThenLoad builds.
        reverse.append(i == 1 && feedbackReversed ? 1 : 255);
    }
    state.insert(QStringLiteral("assignments"), assignments);
    state.insert(QStringLiteral("reverse"), reverse);
    state.insert(QStringLiteral("leds"), QJsonArray { 3, 255, 255, 255 });
    return state;
}

// Little-endian: the lowest byte first. For example, le(48000, 4) gives 80 BB 00 00.
QByteArray le(quint32 value, int bytes)
{
    QByteArray out;
    for (int k = 0; k < bytes; ++k)
        out += char((value >> (8 * k)) & 0xFF);
    return out;
}

// A mono 48 kHz WAV file of 24-bit samples.
QByteArray wav24(int samples)
{
    QByteArray data;
    // Each sample is a multiplicative hash of its index shifted down to 24 bits, then offset by
    // 2^23 into the signed range -8388608..8388607. Only its low three bytes are kept, so the
    // samples vary and the merged impulse response differs from the catalogue image.
    for (int i = 0; i < samples; ++i)
        data += le(quint32(qint32((quint32(i) * 2654435761u) >> 8) - 8388608), 3);
    // The PCM format chunk: format 1, one channel, 48000 Hz, 144000 bytes per second, three-byte
    // frames and 24 bits per sample.
    const QByteArray fmt = le(1, 2) + le(1, 2) + le(48000, 4) + le(48000 * 3, 4) + le(3, 2) + le(24, 2);
    const QByteArray body = "WAVE" + QByteArray("fmt ") + le(16, 4) + fmt + "data" + le(quint32(data.size()), 4) + data;
    // The RIFF size counts everything after the size field, i.e. the "WAVE" tag and both chunks.
    return "RIFF" + le(quint32(body.size()), 4) + body;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written. A short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file reads as empty, so comparisons against it fail instead of
    // aborting.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the link writes: which effect (06 00), then its settings (02 N).
QByteArray linkWrites(int parameters)
{
    // For example, linkWrites(6) is 06 00 02 06, the bytes before any command for the Analog
    // Delay. An older firmware or an empty pedal gets only the 06 00 question, which is why
    // identify checks just that prefix.
    return QByteArray::fromHex("0600") + QByteArray::fromHex("02") + char(parameters);
}

// The editor's core against a simulated pedal in `state`, linked as Scan and
// Link does, ready for the test to drive.
struct EditorOnPedal
{
    // Members are built in declaration order, so the fixture, and with it its clock, exists before
    // the simulated backend is made on that clock.
    explicit EditorOnPedal(const QJsonObject &state)
        : sim(std::make_shared<SimulatedBackend>(fixture.clock))
    {
        QString error;
        // The state is restored before the backend is added and the link scans. The link must find
        // the pedal already holding the test's settings.
        restored = sim->restoreState(state, &error);
        fixture.core().transport().addBackend(sim);
        fixture.start();
        fixture.core().link().scanAndLink();
        linked = fixture.settle();
    }
    CoreFixture fixture;
    std::shared_ptr<SimulatedBackend> sim;
    // Results are kept rather than checked here, so each test checks restored and linked with
    // QVERIFY before driving the editor.
    bool restored = false;
    bool linked = false;
};

} // namespace

// Each private slot is one test. A slot with a _data partner runs once per row that the partner
// adds.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void identify_data();
    void identify();
    void settingsAsJson_data();
    void settingsAsJson();
    void settingsAsText();
    void set_data();
    void set();
    void upload_data();
    void upload();
    void presetSaveThenLoad_data();
    void presetSaveThenLoad();
    void impulseResponse_data();
    void impulseResponse();
    void flash_data();
    void flash();
    void flashFromFile();
    void flashWithRefusedChunk_data();
    void flashWithRefusedChunk();
    void eepromRead_data();
    void eepromRead();
    void eepromErase();

    void badUsage_data();
    void badUsage();
    void refusedByThePedal_data();
    void refusedByThePedal();
    void noOrAmbiguousPedal();
    void portInUse();
    void helpAndVersion();
    void catalogueAndPorts();
    void linksNoWidgetLibrary();

private:
    // The shared data set of tests that run once in-process and once on a pseudo-terminal.
    static void addKinds();
};

void TestCli::initTestCase()
{
    // Stops the whole run early when the strellx binary cannot be found, since every test runs it
    // as a process.
    if (builtProgram(QStringLiteral("strellx")).isEmpty())
        QFAIL("strellx has not been built");
}

void TestCli::addKinds()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("in-process") << Kind::InProcess;
    QTest::newRow("pseudo-terminal") << Kind::PseudoTerminal;
}

// --- identify, settings, set -------------------------------------------

void TestCli::identify_data()
{
    // Rows mix both kinds with a pedal that holds no effect and one with firmware 3. Those two
    // print fewer lines or still report the stored effect.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QJsonObject>("pedal");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("in-process") << Kind::InProcess << holding(DualOscSynth)
                                << QStringList { "effect: 17", "name: Dual Osc Synth", "version: 5", "firmware: 4" };
    QTest::newRow("pseudo-terminal") << Kind::PseudoTerminal << holding(AnalogDelay)
                                     << QStringList { "effect: 5", "name: Analog Delay", "version: 1", "firmware: 4" };
    // An unconfigured simulated pedal: only "effect: none" and the firmware line are printed.
    QTest::newRow("no effect") << Kind::InProcess << pedalState([](SimulatedPedal &) {})
                               << QStringList { "effect: none", "firmware: 4" };
    QTest::newRow("old firmware") << Kind::InProcess << holding(AnalogDelay, nullptr, 3)
                                  << QStringList { "effect: 5", "name: Analog Delay", "version: 1", "firmware: 3" };
}

void TestCli::identify()
{
    QFETCH(Kind, kind);
    QFETCH(QJsonObject, pedal);
    QFETCH(QStringList, expected);
    TestPedal sim(kind, pedal);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));

    // The command-line arguments only: the harness adds the options that point strellx at its
    // simulated pedal or port.
    const CliRun run = sim.run({ QStringLiteral("identify") });
    QVERIFY2(run.exitCode == 0, run.describe());
    QCOMPARE(run.outLines(), expected);
    // The question, then the settings of an effect the editor knows.
    const QJsonObject state = sim.state();
    // Only the first question is checked. Whether the settings request follows depends on the
    // effect and firmware, which differ between rows.
    const QByteArray question = QByteArray::fromHex("0600");
    QVERIFY2(sim.lastRunWrites().startsWith(question), sim.lastRunWrites().toHex().constData());
    // identify must not change which effect the pedal holds.
    QCOMPARE(state.value("effectNumber").toInt(), pedal.value("effectNumber").toInt());
}

void TestCli::settingsAsJson_data()
{
    addKinds();
}

void TestCli::settingsAsJson()
{
    QFETCH(Kind, kind);
    QList<quint16> addresses;
    QList<int> values;
    TestPedal sim(kind, dualOscWithSettings(addresses, values));
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));

    // JSON output has to parse as a whole document. Any extra text on stdout would make the parse
    // error check fail.
    const CliRun run = sim.run({ QStringLiteral("settings"), QStringLiteral("--json") });
    QVERIFY2(run.exitCode == 0, run.describe());
    QJsonParseError parseError;
    const QJsonObject json = QJsonDocument::fromJson(run.out, &parseError).object();
    QVERIFY2(parseError.error == QJsonParseError::NoError, run.describe());

    // Every figure against what the simulated pedal holds.
    const QJsonObject state = sim.state();
    QCOMPARE(json.value("effect").toObject().value("number").toInt(), state.value("effectNumber").toInt());
    QCOMPARE(json.value("effect").toObject().value("version").toInt(), state.value("effectVersion").toInt());
    QCOMPARE(json.value("effect").toObject().value("name").toString(), QStringLiteral("Dual Osc Synth"));
    QCOMPARE(json.value("firmware").toInt(), state.value("firmwareVersion").toInt());
    // The pedal's preset number comes from the restored state. A default pedal restored here is in
    // preset mode.
    QCOMPARE(json.value("mode").toString(), QStringLiteral("preset"));
    QCOMPARE(json.value("preset").toInt(), state.value("number").toInt());
    QCOMPARE(json.value("midiChannel").toInt(), state.value("midiChannel").toInt());
    QCOMPARE(json.value("bypass").toString(), QStringLiteral("FS"));
    QCOMPARE(json.value("presetChange").toString(), QStringLiteral("FL"));

    const QJsonArray parameters = json.value("parameters").toArray();
    const QJsonArray fields = state.value("parameterFields").toArray();
    const QJsonArray assignments = state.value("assignments").toArray();
    const QJsonArray reverse = state.value("reverse").toArray();
    QCOMPARE(parameters.size(), 16);
    for (int i = 0; i < 16; ++i) {
        const QJsonObject p = parameters.at(i).toObject();
        // Recovers the raw value from the stored field by shifting out the 13 low bits. It must
        // match what dualOscWithSettings put in.
        const int raw = int(fields.at(i).toInteger() >> 13);
        QCOMPARE(raw, values.at(i));
        QCOMPARE(p.value("index").toInt(), i);
        QCOMPARE(p.value("address").toString(), hex4(addresses.at(i)));
        QCOMPARE(p.value("raw").toInt(), raw);
        const QString kindName = i < 9 ? "knob" : i < 14 ? "switch" : "selector";
        QCOMPARE(p.value("kind").toString(), kindName);
        // Knobs report the raw value. Switches report 1 for any non-zero raw value. Selectors
        // report raw / 204, capped at 4: 612 gives 3 and 818 gives 4.
        const int value = i < 9 ? raw : i < 14 ? (raw > 0 ? 1 : 0) : qMin(raw / (1024 / 5), 4);
        QCOMPARE(p.value("value").toInt(), value);
        const int code = assignments.at(i).toInt();
        // 255 means unassigned and comes out as JSON null. Other codes index the editor's
        // assignment names, so the CLI and the editor name them alike.
        if (code == 255)
            QVERIFY(p.value("assignment").isNull());
        else
            QCOMPARE(p.value("assignment").toString(), ParameterModel::AssignmentItems.at(code));
        QCOMPARE(p.value("reverse").toBool(), reverse.at(i).toInt() == 1);
    }
    QCOMPARE(parameters.at(0).toObject().value("name").toString(), QStringLiteral("Osc 1 Level"));
    // Parameter 9's raw 1024 shows as ON and parameter 10's 0 as OFF. Selector position 3 shows as
    // IV.
    QCOMPARE(parameters.at(9).toObject().value("text").toString(), QStringLiteral("ON"));
    QCOMPARE(parameters.at(10).toObject().value("text").toString(), QStringLiteral("OFF"));
    QCOMPARE(parameters.at(14).toObject().value("text").toString(), QStringLiteral("IV"));
    const QJsonArray readbacks = json.value("readbacks").toArray();
    QCOMPARE(readbacks.size(), 1);
    QCOMPARE(readbacks.at(0).toObject().value("name").toString(), QStringLiteral("LFO"));
    // The LED code from the state indexes the editor's LED names, as the assignment codes do.
    QCOMPARE(readbacks.at(0).toObject().value("led").toString(),
        ParameterModel::LedItems.at(state.value("leds").toArray().at(0).toInt()));
    // Reading changes nothing: the question and the settings request only.
    QCOMPARE(sim.lastRunWrites(), linkWrites(16));
}

void TestCli::settingsAsText()
{
    QList<quint16> addresses;
    QList<int> values;
    TestPedal sim(Kind::InProcess, dualOscWithSettings(addresses, values));
    // Text output, checked only in-process: the layout does not depend on the transport.
    const CliRun run = sim.run({ QStringLiteral("settings") });
    QVERIFY2(run.exitCode == 0, run.describe());
    const QStringList lines = run.outLines();
    QCOMPARE(lines.mid(0, 7),
        (QStringList { "effect: 17 Dual Osc Synth v5", "firmware: 4", "mode: preset 0", "MIDI channel: 5", "bypass: FS",
            "preset change: FL", "ADDR  KIND      VALUE            ASSIGN  REVERSE  NAME" }));
    QCOMPARE(lines.at(7),
        QStringLiteral("%1  knob      37               KI      on       Osc 1 Level").arg(hex4(addresses.at(0))));
    QCOMPARE(lines.at(16),
        QStringLiteral("%1  switch    1 (ON)           B1      off      Pitch Hold").arg(hex4(addresses.at(9))));
    QCOMPARE(lines.at(21),
        QStringLiteral("%1  selector  3 (IV)           --      off      Sine Range").arg(hex4(addresses.at(14))));
    // The readback line comes last, after all 16 parameters.
    QCOMPARE(lines.last(), QStringLiteral("readback LFO LED: RED"));
}

void TestCli::set_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QString>("value");
    // Switches and push buttons send 1024 for on. Selector positions send position × 204: "4"
    // sends 816 and "III", position 2, sends 408.
    QTest::addColumn<int>("sent"); // the value the pedal receives, 0..1024
    QTest::addColumn<QString>("printed");

    QTest::newRow("knob") << Kind::InProcess << DualOscSynth << 0 << "512" << 512 << "Osc 1 Level: 512";
    // 1023 is the highest knob position; badUsage checks that 1024 is refused.
    QTest::newRow("knob at its top") << Kind::InProcess << DualOscSynth << 8 << "1023" << 1023 << "Dry Level: 1023";
    QTest::newRow("switch on") << Kind::InProcess << DualOscSynth << 9 << "on" << 1024 << "Pitch Hold: 1";
    // Switch text is matched as the pedal lists it ("ON"); the row above uses "on".
    QTest::newRow("switch by its text") << Kind::InProcess << DualOscSynth << 11 << "ON" << 1024 << "Sync: 1";
    QTest::newRow("selector by position") << Kind::InProcess << DualOscSynth << 15 << "4" << 4 * 204 << "PWM Range: 4";
    QTest::newRow("selector by its text")
        << Kind::InProcess << DualOscSynth << 14 << "III" << 2 * 204 << "Sine Range: 2";
    // The Analog Delay's push button (Tap) is parameter 4. Setting it sends 1024 like a switch.
    QTest::newRow("push button") << Kind::InProcess << AnalogDelay << 4 << "1" << 1024 << "Tap: 1";
    QTest::newRow("knob, pseudo-terminal") << Kind::PseudoTerminal << AnalogDelay << 2 << "42" << 42 << "Mix: 42";
}

void TestCli::set()
{
    QFETCH(Kind, kind);
    QFETCH(int, effect);
    QFETCH(int, parameter);
    QFETCH(QString, value);
    QFETCH(int, sent);
    QFETCH(QString, printed);
    QList<quint16> addresses;
    TestPedal sim(kind, holding(effect, &addresses));
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    // The address comes from the simulated pedal, so the test follows the effect's address table
    // instead of fixed numbers.
    const quint16 address = addresses.at(parameter);

    // Hexadecimal addresses with and without 0x, values as typed.
    const QString typedAddress = parameter % 2 ? QStringLiteral("0x") + hex4(address) : hex4(address);
    // Odd parameter indices are typed with 0x and even ones bare, so across the rows both address
    // forms are parsed.
    const CliRun run = sim.run({ QStringLiteral("set"), typedAddress, value });
    QVERIFY2(run.exitCode == 0, run.describe());
    QCOMPARE(run.outLines(), QStringList { hex4(address) + QLatin1Char(' ') + printed });

    // The link asks for the effect's number of parameters before the single parameter command.
    // Nothing else is written.
    const int parameters = effect == DualOscSynth ? 16 : 6;
    QCOMPARE(sim.lastRunWrites().toHex(),
        (linkWrites(parameters) + PedalCommands::parameter(address, quint32(sent)).bytes).toHex());
    const QJsonObject state = sim.state();
    // The pedal stores the value sent, scaled by 8192 like every parameter field.
    QCOMPARE(state.value("parameterFields").toArray().at(parameter).toInteger(), qint64(sent) * 8192);
}

// --- uploads -------------------------------------------------------------

void TestCli::upload_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<int>("bank"); // -1: the current effect
    QTest::addColumn<QString>("printed");

    const QString chorus = QStringLiteral("Liquid Chorus");
    // Effects are named loosely: a lower-case name with underscores, a decimal catalogue number
    // ("31") or a hexadecimal one ("0x11" is 17, the Dual Osc Synth).
    QTest::newRow("current effect") << Kind::InProcess << QStringList { "upload", "liquid_chorus", "--yes" } << chorus
                                    << -1 << "uploaded Liquid Chorus as the current effect";
    QTest::newRow("bank II") << Kind::InProcess << QStringList { "upload", "31", "--bank", "II", "-y" } << chorus << 1
                             << "uploaded Liquid Chorus into FX bank II";
    // "--bank=3" uses the attached form of the option and a plain number for bank III.
    QTest::newRow("bank III by number") << Kind::InProcess << QStringList { "upload", "0x11", "--bank=3", "-y" }
                                        << "Dual Osc Synth" << 2 << "uploaded Dual Osc Synth into FX bank III";
    QTest::newRow("current effect, pseudo-terminal")
        << Kind::PseudoTerminal << QStringList { "upload", "Liquid Chorus", "--yes" } << chorus << -1
        << "uploaded Liquid Chorus as the current effect";
    QTest::newRow("bank II, pseudo-terminal")
        << Kind::PseudoTerminal << QStringList { "upload", "Liquid Chorus", "--bank", "2", "--yes" } << chorus << 1
        << "uploaded Liquid Chorus into FX bank II";
}

void TestCli::upload()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, arguments);
    QFETCH(QString, effect);
    QFETCH(int, bank);
    QFETCH(QString, printed);
    // Every row starts from the Analog Delay, so its link request (six parameters) precedes the
    // upload.
    TestPedal sim(kind, holding(AnalogDelay));
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));

    const CliRun run = sim.run(arguments);
    QVERIFY2(run.exitCode == 0, run.describe());
    QCOMPARE(run.outLines(), QStringList { printed });

    // The bypass, then the image with its destination, in one write each.
    const std::optional<PedalCommand> image
        = PedalCommands::upload(catalogueImage(effect), bank < 0 ? std::nullopt : std::optional<int>(bank));
    // The expected bytes are rebuilt with the same command builder. The size check stops an empty
    // catalogue image from matching an empty write.
    QVERIFY(image && image->bytes.size() > 128);
    // Each upload is the link's questions, 0D 01 and then the whole upload command, with nothing
    // between them.
    QCOMPARE(sim.lastRunWrites().toHex(), (linkWrites(6) + QByteArray::fromHex("0D01") + image->bytes).toHex());
    // The pedal stored exactly that image where it belongs, and plays it.
    const QJsonObject state = sim.state();
    // The image lands in slot bank + 1 and is also what the pedal now plays.
    QCOMPARE(storedImage(state, bank + 1), image->bytes);
    QCOMPARE(bytesOf(state, "image"), image->bytes);
    QCOMPARE(state.value("bankMode").toBool(), bank >= 0);
    // A bank upload switches to bank mode at that bank's number. A current-effect upload leaves
    // bank mode off at number 0.
    QCOMPARE(state.value("number").toInt(), qMax(bank, 0));
    // The effect held before stays in its own slot.
    if (bank >= 0)
        QCOMPARE(storedImage(state, 0).mid(125, 2), QByteArray::fromHex("0005"));
}

// --- presets -------------------------------------------------------------

void TestCli::presetSaveThenLoad_data()
{
    addKinds();
}

void TestCli::presetSaveThenLoad()
{
    QFETCH(Kind, kind);
    const QList<int> saved = { 300, 500, 700, 900 };
    // Knobs 300, 500, 700, 900 with Feedback reversed: the preset the CLI saves and later loads
    // elsewhere.
    const QJsonObject before = analogDelayWithSettings(saved, true);

    // Save: the file the editor writes for the same pedal, byte for byte.
    TestPedal first(kind, before);
    QVERIFY2(first.isReady(), qPrintable(first.error()));
    // No extension is given. The CLI adds ".txt", as the printed path shows.
    const QString file = first.folder() + QStringLiteral("/delay");
    const CliRun save = first.run({ QStringLiteral("preset"), QStringLiteral("save"), file });
    QVERIFY2(save.exitCode == 0, save.describe());
    QCOMPARE(save.outLines(), QStringList { file + QStringLiteral(".txt") });
    const QByteArray content = readFile(file + QStringLiteral(".txt"));
    {
        EditorOnPedal editor(before);
        QVERIFY(editor.restored && editor.linked);
        const QString editorFile = first.folder() + QStringLiteral("/editor.txt");
        // The editor's file dialog is answered in advance from this queue, so its save needs no
        // user.
        editor.fixture.dialogs.fileAnswers << editorFile;
        editor.fixture.core().presets().save();
        QVERIFY(editor.fixture.settle());
        // The CLI's file must equal the editor's byte for byte, including line endings and the
        // leading byte-order mark.
        QCOMPARE(content, readFile(editorFile));
    }
    // The file opens with a UTF-8 byte-order mark. Its lines are separated by carriage returns.
    QVERIFY(content.startsWith("\xEF\xBB\xBF"
                               "0005\r01\r06\r"));
    // Knob 0 is written as its field value in eight uppercase hex digits: 300 << 13 is 0x258000,
    // so "00258000".
    QVERIFY(content.contains(QByteArray::number(300 << 13, 16).toUpper().rightJustified(8, '0') + "\r"));

    // A second save to the same file needs --yes.
    const CliRun again = first.run({ QStringLiteral("preset"), QStringLiteral("save"), file });
    // Exit code 2, the code the refused-usage cases use. The empty write list shows it was refused
    // before the pedal was contacted.
    QCOMPARE(again.exitCode, 2);
    QVERIFY2(again.err.contains("exists; add --yes to replace it"), again.describe());
    QVERIFY(first.lastRunWrites().isEmpty());

    // Load, on a pedal whose settings have moved since: the messages the
    // editor sends for the same file, in the same order.
    const QJsonObject moved = analogDelayWithSettings({ 10, 500, 20, 900 }, false);
    TestPedal second(kind, moved);
    QVERIFY2(second.isReady(), qPrintable(second.error()));
    const CliRun load = second.run({ QStringLiteral("preset"), QStringLiteral("load"), file + QStringLiteral(".txt") });
    QVERIFY2(load.exitCode == 0, load.describe());
    QCOMPARE(load.outLines(), QStringList { QStringLiteral("loaded %1.txt into Analog Delay").arg(file) });
    QByteArray editorWrites;
    {
        EditorOnPedal editor(moved);
        QVERIFY(editor.restored && editor.linked);
        editor.fixture.dialogs.fileAnswers << file + QStringLiteral(".txt");
        // The editor loads the same file onto an identical pedal. Its host writes become the
        // reference for the CLI's write order.
        editor.fixture.core().presets().load();
        QVERIFY(editor.fixture.settle());
        editorWrites = editor.sim->hostWrites();
    }
    QCOMPARE(second.lastRunWrites().toHex(), editorWrites.toHex());
    // Those are the two knobs that differ and the reverse flag, after the
    // link's two questions.
    QList<quint16> addresses;
    // Called only for the Analog Delay's addresses. The state it returns is not used.
    holding(AnalogDelay, &addresses);
    // Knob 0 goes 10 → 300 and knob 2 goes 20 → 700, then Feedback's reverse flag is set. Knobs 1
    // and 3, already at 500 and 900, are not sent.
    QCOMPARE(second.lastRunWrites().toHex(),
        (linkWrites(6) + PedalCommands::parameter(addresses.at(0), 300).bytes
            + PedalCommands::parameter(addresses.at(2), 700).bytes + PedalCommands::reverse(1, true).bytes)
            .toHex());
    const QJsonArray fields = second.state().value("parameterFields").toArray();
    // Afterwards the pedal holds all four saved knob values, changed or not.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(fields.at(i).toInteger(), qint64(saved.at(i)) << 13);
}

// --- impulse responses ------------------------------------------------------

void TestCli::impulseResponse_data()
{
    addKinds();
}

void TestCli::impulseResponse()
{
    QFETCH(Kind, kind);
    TestPedal sim(kind, holding(AnalogDelay));
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    const QString wav = sim.folder() + QStringLiteral("/cabinet.wav");
    // A thousand 24-bit samples: enough for the merge rule to take the samples it needs.
    QVERIFY(writeFile(wav, wav24(1000)));

    // The effect name is matched without regard to case. No --bank means the IR effect becomes the
    // current effect.
    const CliRun run = sim.run({ QStringLiteral("ir"), QStringLiteral("load"), wav, QStringLiteral("--effect"),
        QStringLiteral("basic ir loader"), QStringLiteral("--yes") });
    QVERIFY2(run.exitCode == 0, run.describe());
    QCOMPARE(run.outLines(), QStringList { "uploaded Basic IR Loader as the current effect" });
    // The file's data is told as the editor's box tells it.
    QVERIFY2(run.err.contains("Bits per sample: 24"), run.describe());

    // The image with the file's first samples merged in, as the core merges
    // them, is what went out and what the pedal keeps.
    const IrEffectRule rule = *IrMerge::ruleFor(QStringLiteral("Basic IR Loader"));
    const WavInfo info = WavReader::readFile(wav, rule.samplesTaken);
    QVERIFY(info.ok());
    const IrMerge::Result words = IrMerge::convertIrData(info.firstChannelSamples24, rule.taps);
    const QString catalogue = QString::fromLatin1(catalogueImage(QStringLiteral("Basic IR Loader")).toHex().toUpper());
    const IrMerge::Result merged = IrMerge::merge(catalogue, words.text, rule);
    QVERIFY(words.ok() && merged.ok());
    const QByteArray image = QByteArray::fromHex(merged.text.toLatin1());
    // The merged image must differ from the plain catalogue image. Otherwise the check below could
    // pass without any samples merged.
    QVERIFY(image != catalogueImage(QStringLiteral("Basic IR Loader")));
    // Same write pattern as a plain upload: link, 0D 01, then the merged image as the current
    // effect.
    QCOMPARE(sim.lastRunWrites().toHex(),
        (linkWrites(6) + QByteArray::fromHex("0D01") + PedalCommands::upload(image)->bytes).toHex());
    QCOMPARE(storedImage(sim.state(), 0), PedalCommands::upload(image)->bytes);
}

// --- firmware ------------------------------------------------------------------

void TestCli::flash_data()
{
    addKinds();
}

void TestCli::flash()
{
    QFETCH(Kind, kind);
    // Firmware 3, so the flash must run the whole route from the running firmware and end on
    // firmware 4.
    TestPedal sim(kind, holding(AnalogDelay, nullptr, 3));
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));

    // Firmware names are matched without regard to case: "FIRMWARE_4" selects the bundled
    // Firmware_4.
    const CliRun run = sim.run({ QStringLiteral("flash"), QStringLiteral("FIRMWARE_4"), QStringLiteral("--yes") });
    QVERIFY2(run.exitCode == 0, run.describe());
    QCOMPARE(run.outLines(),
        QStringList { "flashed Firmware_4 (41356 bytes) and verified it; the pedal starts firmware 4" });

    // Route A: the link, bypass, the command that restarts the pedal into its
    // bootloader, 7F at even parity; the global erase; at the end Go to the
    // start of flash.
    const QByteArray writes = sim.lastRunWrites();
    // (An older firmware is not asked for its settings.)
    QVERIFY2(writes.startsWith(QByteArray::fromHex("0600"
                                                   "0D01"
                                                   "4455389744503414"
                                                   "7F"
                                                   "43BC"
                                                   "FF00")),
        writes.left(32).toHex().constData());
    // Every successful flash ends with these frames. The refused-chunk test checks that they are
    // absent when a chunk fails.
    QVERIFY2(writes.endsWith(QByteArray::fromHex("21DE"
                                                 "0800000008")),
        writes.right(16).toHex().constData());

    // The pedal restarts with the new firmware and reports it.
    const QJsonObject state
        = sim.stateWhen([](const QJsonObject &s) { return s.value("firmwareVersion").toInt() == 4; });
    QCOMPARE(state.value("mode").toString(), QStringLiteral("firmware"));
    QCOMPARE(state.value("firmwareVersion").toInt(), 4);
    const QByteArray image = firmwareImage(4);
    QCOMPARE(image.size(), 41356);
    // Only the image's length is compared; flash beyond it is not checked.
    QCOMPARE(flashOf(state).left(image.size()), image);
    QCOMPARE(bootloaderFigure(state, "firmwareRecord"), 4);
    // Exactly one Go was received: the run did not retry or send it twice.
    QCOMPARE(bootloaderFigure(state, "goCommands"), 1);
    // Only over the port does a fresh identify show that the restarted pedal answers as firmware
    // 4.
    if (kind == Kind::PseudoTerminal) {
        const CliRun identify = sim.run({ QStringLiteral("identify") });
        QVERIFY2(identify.outLines().contains("firmware: 4"), identify.describe());
    }
}

// An image from a file, recorded under the number it is given: the pedal
// reports that number afterwards.
void TestCli::flashFromFile()
{
    TestPedal sim(Kind::InProcess, holding(AnalogDelay));
    const QByteArray image = firmwareImage(2);
    // A second bundled image of a different size. Its flash shows that the file, not the bundled
    // default, was written.
    QCOMPARE(image.size(), 41396);
    const QString file = sim.folder() + QStringLiteral("/older.bin");
    QVERIFY(writeFile(file, image));

    const CliRun run = sim.run(
        { QStringLiteral("flash"), file, QStringLiteral("--number"), QStringLiteral("2"), QStringLiteral("--yes") });
    QVERIFY2(run.exitCode == 0, run.describe());
    QCOMPARE(
        run.outLines(), QStringList { "flashed older.bin (41396 bytes) and verified it; the pedal starts firmware 2" });
    const QJsonObject state = sim.state();
    QCOMPARE(flashOf(state).left(image.size()), image);
    QCOMPARE(bootloaderFigure(state, "firmwareRecord"), 2);
    QCOMPARE(state.value("firmwareVersion").toInt(), 2);

    // A file that is no firmware image is refused before the pedal is asked.
    QVERIFY(writeFile(file, QByteArray(200 * 1024, char(0xFF))));
    const CliRun refused = sim.run(
        { QStringLiteral("flash"), file, QStringLiteral("--number"), QStringLiteral("4"), QStringLiteral("--yes") });
    QCOMPARE(refused.exitCode, 2);
    QVERIFY(sim.lastRunWrites().isEmpty());
}

void TestCli::flashWithRefusedChunk_data()
{
    addKinds();
}

void TestCli::flashWithRefusedChunk()
{
    QFETCH(Kind, kind);
    // The bootloader refuses the fifth data frame: chunk 4.
    QJsonObject pedal = holding(AnalogDelay, nullptr, 3);
    QJsonObject bootloader = pedal.value("bootloader").toObject();
    // The fifth write-data frame is NACKed. Frames count from one and chunks from zero, so chunk 4
    // at 4 × 256 = 1024 bytes in fails, address 08000000 + 0400.
    bootloader.insert("nackFaults", QJsonArray { QJsonObject { { "frame", "write-data" }, { "occurrence", 5 } } });
    pedal.insert("bootloader", bootloader);
    TestPedal sim(kind, pedal);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));

    // With no firmware named, the run defaults to the bundled Firmware_4, so the chunk compared
    // below comes from that image.
    const CliRun refused = sim.run({ QStringLiteral("flash"), QStringLiteral("--yes") });
    // A refusal by the pedal exits 1, not the 2 used for bad usage. stdout stays empty because
    // nothing was flashed.
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(refused.out.isEmpty());
    QCOMPARE(refused.errLines().last(),
        QStringLiteral("strellx: Firmware Upgrade failed while writing chunk 4 at address 08000400: the "
                       "bootloader answered NOT ACK. The pedal stays in its bootloader: run strellx flash "
                       "--bootloader --yes to try again."));
    // Nothing went out after the refused frame: no Go, the pedal stays in
    // its bootloader with its old firmware.
    const QByteArray image = firmwareImage(4);
    // The refused frame is FF, the 256 data bytes of chunk 4 and a checksum.
    const QByteArray chunk4 = image.mid(4 * 256, 256);
    // The checksum is the XOR of the leading FF and all 256 data bytes. Starting from FF folds
    // that first byte in.
    char checksum = char(0xFF);
    for (char c : chunk4)
        checksum = char(checksum ^ c);
    // The refused frame is the last thing written, so no Go or later chunk followed.
    QVERIFY(sim.lastRunWrites().endsWith(char(0xFF) + chunk4 + checksum));
    QJsonObject state = sim.state();
    QCOMPARE(state.value("mode").toString(), QStringLiteral("bootloader"));
    // No Go was sent, so the old firmware 3 is still recorded while the pedal waits in its
    // bootloader.
    QCOMPARE(bootloaderFigure(state, "goCommands"), 0);
    QCOMPARE(state.value("firmwareVersion").toInt(), 3);

    // The pedal in its bootloader does not answer as the firmware does.
    const CliRun withoutRoute = sim.run({ QStringLiteral("flash"), QStringLiteral("--yes") });
    // Without --bootloader the CLI talks to the firmware, which the waiting bootloader does not
    // answer. It fails with a hint instead of flashing.
    QCOMPARE(withoutRoute.exitCode, 1);
    QVERIFY2(withoutRoute.err.contains("is flashed with --bootloader"), withoutRoute.describe());

    // The second run, straight into the waiting bootloader, succeeds.
    const CliRun second = sim.run({ QStringLiteral("flash"), QStringLiteral("--bootloader"), QStringLiteral("-y") });
    QVERIFY2(second.exitCode == 0, second.describe());
    // With --bootloader the run skips the link, bypass and restart command and starts at the
    // bootloader's own frames.
    QVERIFY2(sim.lastRunWrites().startsWith(QByteArray::fromHex("7F"
                                                                "43BC"
                                                                "FF00")),
        sim.lastRunWrites().left(16).toHex().constData());
    state = sim.stateWhen([](const QJsonObject &s) { return s.value("firmwareVersion").toInt() == 4; });
    QCOMPARE(state.value("firmwareVersion").toInt(), 4);
    QCOMPARE(state.value("mode").toString(), QStringLiteral("firmware"));
    // The retry writes the whole image again, and the single Go then starts firmware 4.
    QCOMPARE(flashOf(state).left(image.size()), image);
    QCOMPARE(bootloaderFigure(state, "goCommands"), 1);
}

// --- EEPROM ----------------------------------------------------------------------

void TestCli::eepromRead_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("address");
    QTest::newRow("in-process, 50") << Kind::InProcess << "50";
    QTest::newRow("in-process, 51") << Kind::InProcess << "51";
    QTest::newRow("pseudo-terminal, 50") << Kind::PseudoTerminal << "50";
}

void TestCli::eepromRead()
{
    QFETCH(Kind, kind);
    QFETCH(QString, address);
    // A bank holds an effect, so both memories hold something.
    QJsonObject pedal = holding(AnalogDelay);
    {
        // The setup upload runs in-process even for the pseudo-terminal row. Its resulting state,
        // with Liquid Chorus in bank I, becomes the pedal under test.
        TestPedal setup(Kind::InProcess, pedal);
        QCOMPARE(setup
                     .run({ QStringLiteral("upload"), QStringLiteral("Liquid Chorus"), QStringLiteral("--bank"),
                         QStringLiteral("1"), QStringLiteral("-y") })
                     .exitCode,
            0);
        // The state is taken inside the block, while the setup pedal still exists.
        pedal = setup.state();
    }
    TestPedal sim(kind, pedal);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    const QString file = sim.folder() + QStringLiteral("/eeprom.txt");

    // --address chooses which of the two EEPROMs is read. The row's hex text "50" or "51" is also
    // the state key's suffix.
    const CliRun run
        = sim.run({ QStringLiteral("eeprom"), QStringLiteral("read"), file, QStringLiteral("--address"), address });
    QVERIFY2(run.exitCode == 0, run.describe());
    QCOMPARE(run.outLines(), QStringList { file });
    // The read request ends the writes: 0C, the EEPROM address byte and four zero bytes.
    QCOMPARE(sim.lastRunWrites().right(6),
        QByteArray::fromHex("0C") + QByteArray::fromHex(address.toLatin1()) + QByteArray(4, '\0'));

    // SkipEmptyParts drops the empty piece after the final newline, so a file of 16384 lines
    // splits into 16384 entries.
    const QStringList lines = QString::fromLatin1(readFile(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 16384);
    // The simulator's copy of the chosen EEPROM, base64 in the state, is the reference for every
    // line.
    const QByteArray memory = QByteArray::fromBase64(sim.state().value("eeprom" + address).toString().toLatin1());
    QCOMPARE(memory.size(), 16384);
    // At least one byte is not FF, so an erased memory cannot pass the line-by-line check.
    QVERIFY(memory.count(char(0xFF)) < 16384);
    for (int i = 0; i < 16384; ++i) {
        // Each line is the decimal offset and the byte in two uppercase hex digits. Offset 10
        // holding 0x0F reads "10: 0F".
        const QString expected
            = QStringLiteral("%1: %2").arg(i).arg(quint8(memory.at(i)), 2, 16, QLatin1Char('0')).toUpper();
        // Stops at the first differing line with its text. Comparing all 16384 lines at once would
        // make a failure hard to read.
        if (lines.at(i) != expected)
            QFAIL(qPrintable(QStringLiteral("line %1 is \"%2\", not \"%3\"").arg(i).arg(lines.at(i), expected)));
    }

    // The file is there now: replaced only with --yes.
    const CliRun again = sim.run({ QStringLiteral("eeprom"), QStringLiteral("read"), file });
    // Without --yes an existing file is refused with exit 2, before the pedal is contacted.
    QCOMPARE(again.exitCode, 2);
    QVERIFY(sim.lastRunWrites().isEmpty());
}

void TestCli::eepromErase()
{
    TestPedal sim(Kind::InProcess, holding(AnalogDelay));
    // Erasing without --yes is refused and names the EEPROM it would erase. With no --address that
    // is EEPROM 50.
    const CliRun refused = sim.run({ QStringLiteral("eeprom"), QStringLiteral("erase") });
    QCOMPARE(refused.exitCode, 2);
    QCOMPARE(refused.errLines(),
        QStringList { "strellx: eeprom erase would erase EEPROM 50 (the pedal's settings and "
                      "its current effect); add --yes to go ahead" });
    QVERIFY(sim.lastRunWrites().isEmpty());

    // With --yes the erase goes ahead on EEPROM 50, the default.
    const CliRun run = sim.run({ QStringLiteral("eeprom"), QStringLiteral("erase"), QStringLiteral("--yes") });
    QVERIFY2(run.exitCode == 0, run.describe());
    QCOMPARE(run.outLines(), QStringList { "EEPROM 50 erased" });
    // The erase, then the read-back that shows it took.
    QVERIFY(sim.lastRunWrites().endsWith(QByteArray::fromHex("0B50000000"
                                                             "0C5000000000")));
    const QJsonObject state = sim.state();
    // Every byte of EEPROM 50 reads FF after the erase.
    QCOMPARE(QByteArray::fromBase64(state.value("eeprom50").toString().toLatin1()), QByteArray(16384, char(0xFF)));
    // The stored effect number now reads 0xFFFF, the value erased memory gives, and no longer 5.
    QCOMPARE(state.value("effectNumber").toInt(), 0xFFFF);
}

// --- what goes wrong ----------------------------------------------------------------

void TestCli::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    // False rows run strellx without the simulated pedal's options, from the test's folder.
    QTest::addColumn<bool>("onPedal"); // the simulated pedal's options added
    QTest::addColumn<QString>("message");

    QTest::newRow("no command") << QStringList {} << false << "strellx: no command given. See strellx --help.";
    QTest::newRow("unknown command") << QStringList { "frobnicate" } << true
                                     << "strellx: unknown command \"frobnicate\". See strellx --help.";
    // Option names in this message come without their dashes, in quotes.
    QTest::newRow("unknown option") << QStringList { "identify", "--loud" } << true
                                    << "strellx: Unknown option 'loud'. See strellx --help.";
    // Options belong to their commands: --bank on settings is unknown, and the advice points to
    // that command's help.
    QTest::newRow("another command's option") << QStringList { "settings", "--bank", "2" } << true
                                              << "strellx: settings: Unknown option 'bank'. See strellx settings "
                                                 "--help.";
    QTest::newRow("group without action") << QStringList { "preset" } << true
                                          << "strellx: \"preset\" needs an action: save FILE or load FILE. See "
                                             "strellx --help.";
    QTest::newRow("missing argument") << QStringList { "set", "0050" } << true
                                      << "strellx: set takes the arguments ADDRESS VALUE. See strellx set --help.";
    QTest::newRow("address not hexadecimal") << QStringList { "set", "G1", "5" } << true
                                             << "strellx: ADDRESS is hexadecimal, e.g. 0x01F8 or 01F8, not \"G1\"";
    // On the Analog Delay address 0040 is Time, and a knob's positions end at 1023.
    QTest::newRow("knob out of range") << QStringList { "set", "0040", "1024" } << true
                                       << "strellx: knob Time (0040) takes a knob position from 0 to 1023, not "
                                          "\"1024\"";
    // "64" is taken as hexadecimal 0064, the Subdivision selector. The message lists its four
    // positions.
    QTest::newRow("selector position unknown")
        << QStringList { "set", "64", "Quintuplet" } << true
        << "strellx: selector Subdivision (0064) takes a position from 0 to 3 (1/4, 1/8, Dotted, Triplet), not "
           "\"Quintuplet\"";
    // The message lists every parameter of the effect the pedal holds.
    QTest::newRow("no such parameter") << QStringList { "set", "01F8", "1" } << true
                                       << "strellx: Analog Delay has no parameter at address 01F8; its parameters "
                                          "are 0040 Time, 0044 Feedback, 0048 Mix, 004C Level, 0058 Tap, 0064 "
                                          "Subdivision";
    QTest::newRow("upload without --yes") << QStringList { "upload", "Liquid Chorus" } << true
                                          << "strellx: upload would replace the pedal's current effect and its "
                                             "settings with Liquid Chorus; add --yes to go ahead";
    QTest::newRow("bank upload without --yes") << QStringList { "upload", "Liquid Chorus", "--bank", "III" } << true
                                               << "strellx: upload would replace the effect in FX bank III and its "
                                                  "settings with Liquid Chorus; add --yes to go ahead";
    QTest::newRow("unknown effect") << QStringList { "upload", "Kazoo", "-y" } << true
                                    << "strellx: no effect \"Kazoo\" in the catalogue (see strellx catalogue)";
    QTest::newRow("bank out of range") << QStringList { "upload", "Liquid Chorus", "--bank", "4", "-y" } << true
                                       << "strellx: --bank takes 1, 2 or 3 (I, II or III), not \"4\"";
    // The bank limit is checked against the catalogue image's size before anything is written.
    QTest::newRow("too large for a bank") << QStringList { "upload", "Hall Reverb", "--bank", "1", "-y" } << true
                                          << "strellx: Hall Reverb (8832 bytes) is too large for an FX bank, which "
                                             "takes 5440 bytes at most";
    QTest::newRow("impulse response by upload") << QStringList { "upload", "Basic IR Loader", "-y" } << true
                                                << "strellx: Basic IR Loader takes an impulse response: upload it "
                                                   "with strellx ir load WAV --effect \"Basic IR Loader\"";
    QTest::newRow("ir into another effect")
        << QStringList { "ir", "load", "cab.wav", "--effect", "Analog Delay", "-y" } << true
        << "strellx: \"Analog Delay\" takes no impulse response; these do: Basic "
           "IR Loader, IR Loader + EQ, Mirrow + IR Loader, Zarp + IR Loader";
    QTest::newRow("ir without --yes") << QStringList { "ir", "load", "cab.wav" } << true
                                      << "strellx: ir load would replace the pedal's current effect and its settings "
                                         "with an impulse-response effect; add --yes to go ahead";
    // Rows whose message lacks the "strellx: " prefix only need to appear within the last error
    // line.
    QTest::newRow("ir from a folder") << QStringList { "ir", "load", ".", "-y" } << true << "is a directory";
    QTest::newRow("flash without --yes") << QStringList { "flash" } << true
                                         << "strellx: flash would replace the pedal's firmware with Firmware_4 (41356 "
                                            "bytes, firmware 4); add --yes to go ahead";
    // image.bin is written to the folder below, so this row fails on the missing --number and not
    // on a missing file.
    QTest::newRow("flash file without number") << QStringList { "flash", "image.bin", "-y" } << true
                                               << "strellx: a firmware FILE needs --number N (1 to 4): the number the "
                                                  "pedal reports afterwards";
    QTest::newRow("eeprom address") << QStringList { "eeprom", "read", "x.txt", "--address", "52" } << true
                                    << "strellx: --address takes 50 or 51, not \"52\"";
    // A missing file is reported by its name. The exact wording is not fixed, so only the name
    // must appear.
    QTest::newRow("preset file missing") << QStringList { "preset", "load", "missing.txt" } << true << "missing.txt";
    QTest::newRow("not a preset file") << QStringList { "preset", "load", "cab.wav" } << true << "is no preset file";
    QTest::newRow("preset into a missing folder")
        << QStringList { "preset", "save", "nowhere/p" } << true << "does not exist";
    // --sim-state without --simulate is refused before any pedal is looked for, hence no pedal
    // options for this row.
    QTest::newRow("sim-state without simulate")
        << QStringList { "identify", "--sim-state", "s.json" } << false << "strellx: --sim-state goes with --simulate";
    QTest::newRow("quiet and verbose") << QStringList { "identify", "-q", "-v" } << true
                                       << "strellx: --quiet and --verbose exclude each other";
}

void TestCli::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, onPedal);
    QFETCH(QString, message);
    TestPedal sim(Kind::InProcess, holding(AnalogDelay));
    // These files exist for the rows that name them, so those rows fail on their own check and not
    // on a missing file.
    QVERIFY(writeFile(sim.folder() + QStringLiteral("/cab.wav"), wav24(1000)));
    QVERIFY(writeFile(sim.folder() + QStringLiteral("/image.bin"), firmwareImage(4)));
    // Rows without the pedal options go straight to the program, from the test's folder.
    const CliRun run = onPedal ? sim.run(arguments) : runStrellx(arguments, sim.folder());
    // Every bad-usage row exits 2 and prints nothing to stdout.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    const QStringList lines = run.errLines();
    QVERIFY2(!lines.isEmpty() && lines.last().contains(message), run.describe());
    // A message with the "strellx: " prefix must be the whole last line; other messages only need
    // to be contained in it.
    QVERIFY2(message.startsWith(QLatin1String("strellx: ")) ? lines.last() == message : true, run.describe());
    // The pedal was left as it was: nothing but the link's questions reached
    // it, and only when the parameter had to be looked up.
    if (onPedal) {
        const QByteArray writes = sim.lastRunWrites();
        // Rows that need to look up a parameter reach the pedal for the link's questions (Analog
        // Delay, six parameters) and no further. Every other row writes nothing.
        QVERIFY2(writes.isEmpty() || writes == linkWrites(6), writes.toHex().constData());
        // No effect image reached the pedal in any row.
        QCOMPARE(sim.state().value("imagesReceived").toInt(), 0);
    }
}

void TestCli::refusedByThePedal_data()
{
    QTest::addColumn<QJsonObject>("pedal");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    QJsonObject inBootloader = holding(AnalogDelay);
    // A pedal in its bootloader does not answer the firmware's questions, so identify gets no
    // answer.
    inBootloader.insert("mode", "bootloader");
    QTest::newRow("no answer") << inBootloader << QStringList { "identify" } << "strellx: The pedal did not answer.";
    // An upload needs firmware 4, and the message says how to update.
    QTest::newRow("old firmware") << holding(AnalogDelay, nullptr, 3) << QStringList { "upload", "Liquid Chorus", "-y" }
                                  << "strellx: the pedal runs firmware 3 and needs firmware 4: update it with "
                                     "strellx flash --yes";
    QTest::newRow("no effect") << pedalState([](SimulatedPedal &) {}) << QStringList { "settings" }
                               << "strellx: the pedal holds no effect";
    // A running firmware does not answer as the bootloader does, so --bootloader finds no
    // bootloader.
    QTest::newRow("bootloader silent") << holding(AnalogDelay) << QStringList { "flash", "--bootloader", "-y" }
                                       << "strellx: the bootloader did not answer";
}

void TestCli::refusedByThePedal()
{
    QFETCH(QJsonObject, pedal);
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    TestPedal sim(Kind::InProcess, pedal);
    const CliRun run = sim.run(arguments);
    // A refusal by the pedal exits 1, apart from bad usage (2) and pedal selection (3).
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(!run.errLines().isEmpty() && run.errLines().last() == reason, run.describe());
    QCOMPARE(sim.state().value("imagesReceived").toInt(), 0);
}

void TestCli::noOrAmbiguousPedal()
{
    QTemporaryDir dir;
    // A serial number nobody has, among the attached bridges.
    CliRun run = runStrellx({ QStringLiteral("identify"), QStringLiteral("--serial"), QStringLiteral("NOSUCH") });
    // Exit 3 when no pedal matches the choice.
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.errLines(), QStringList { "strellx: no pedal with serial number NOSUCH (see strellx ports)" });

    // A port path that does not exist is also a selection failure, with exit 3.
    run = runStrellx({ QStringLiteral("settings"), QStringLiteral("--port"), QStringLiteral("/dev/strellx-none") });
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.errLines(), QStringList { "strellx: no such port: /dev/strellx-none" });

    // Two pedals: the simulated one and a port; the command names both and
    // does nothing, until --serial chooses.
    int master = -1;
    // Both ends of a pseudo-terminal are held open. The CLI lists the named end as a port, though
    // nothing answers on it.
    int slave = -1;
    char name[256] = {};
    QCOMPARE(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    // The pseudo-terminal's device path, passed with --port so it counts as a second pedal next to
    // the simulated one.
    const QString port = QString::fromLocal8Bit(name);
    const QString state = dir.filePath(QStringLiteral("pedal.json"));
    run = runStrellx({ QStringLiteral("identify"), QStringLiteral("--simulate"), QStringLiteral("--port"), port,
        QStringLiteral("--sim-state"), state });
    QCOMPARE(run.exitCode, 3);
    // A port is listed as PORT:<path> with the path again, and the simulated pedal by its serial
    // number. The listing comes after the count line.
    QCOMPARE(run.errLines(),
        (QStringList { "strellx: 2 pedals: choose one with --serial", "strellx: PORT:" + port + "\t" + port,
            "strellx: SXSIM0001\tFT230X Basic UART" }));
    // No state file was written: with two pedals and no --serial, the run stopped before doing
    // anything.
    QVERIFY(!QFile::exists(state));
    // --serial picks the simulated pedal even with the port still given.
    run = runStrellx({ QStringLiteral("identify"), QStringLiteral("--simulate"), QStringLiteral("--port"), port,
        QStringLiteral("--serial"), QStringLiteral("SXSIM0001") });
    QVERIFY2(run.exitCode == 0, run.describe());
    // With no --sim-state the simulated pedal holds the Analog Delay, shown on identify's second
    // line.
    QCOMPARE(run.outLines().value(1), QStringLiteral("name: Analog Delay"));
    ::close(master);
    ::close(slave);
}

void TestCli::portInUse()
{
    TestPedal sim(Kind::PseudoTerminal, holding(AnalogDelay));
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    // The second device argument, the port path that follows --port.
    const QString port = sim.deviceArguments().value(1);
    // Another program holds the port (the editor, say): this test.
    SerialPortBackend other(port);
    FtStatus status = FT_OTHER_ERROR;
    // Opened in this process and held open through the run below, so strellx finds the port taken.
    const std::unique_ptr<UsbDevice> held = other.open("x", status);
    QVERIFY(held);
    const CliRun run = runStrellx({ QStringLiteral("identify"), QStringLiteral("--port"), port });
    // A port held by another program is a selection failure: exit 3 and a single line.
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.errLines().size(), 1);
    // The message names the port and the lock file that shows it is held.
    QVERIFY2(run.errLines().last().startsWith(
                 QStringLiteral("strellx: The pedal's port %1 is in use by another program (lock file ").arg(port)),
        run.describe());
    // The advice is for the command line, not for the editor's menus.
    QVERIFY2(run.errLines().last().endsWith(QStringLiteral(")")) || !run.err.contains("Scan and Link"), run.describe());
}

void TestCli::helpAndVersion()
{
    CliRun run = runStrellx({ QStringLiteral("--help") });
    QCOMPARE(run.exitCode, 0);
    // --help on its own prints the general usage first.
    QVERIFY(run.out.startsWith("Usage: strellx [options] COMMAND [ARGUMENTS]\n"));
    // Each command is listed on its own line, indented two spaces and followed by a space.
    for (const char *command : { "  ports", "  identify", "  settings", "  set ADDRESS VALUE", "  upload EFFECT",
             "  preset save FILE", "  preset load FILE", "  ir load WAV", "  eeprom read FILE", "  eeprom erase",
             "  flash [FIRMWARE_N | FILE]", "  catalogue" })
        QVERIFY2(run.out.contains(QByteArray("\n") + command + ' '), command);

    // Each command's own help, with its own options and the common ones.
    struct Case
    {
        QStringList arguments;
        QByteArray usage;
        QList<QByteArray> options;
    };
    // Each case shows that help reaches the command's own text through "--help", "-h" or "help
    // COMMAND". The listed options must all appear, the common ones (--port, --simulate, --yes)
    // included.
    const QList<Case> cases = {
        { { "upload", "--help" }, "Usage: strellx upload [options] EFFECT\n", { "--bank <N>", "-y, --yes", "--port" } },
        { { "help", "upload" }, "Usage: strellx upload [options] EFFECT\n", { "--bank <N>" } },
        { { "settings", "-h" }, "Usage: strellx settings [options]\n", { "--json", "--simulate" } },
        { { "preset", "save", "--help" }, "Usage: strellx preset save [options] FILE\n", { "--yes" } },
        { { "ir", "load", "--help" }, "Usage: strellx ir load [options] WAV\n", { "--effect <NAME>", "--bank <N>" } },
        { { "eeprom", "erase", "--help" }, "Usage: strellx eeprom erase [options]\n", { "--address <ADDR>" } },
        { { "flash", "--help" }, "Usage: strellx flash [options] [FIRMWARE_N | FILE]\n",
            { "--number <N>", "--bootloader", "--yes" } },
    };
    for (const Case &c : cases) {
        run = runStrellx(c.arguments);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith(c.usage), run.describe());
        for (const QByteArray &option : c.options)
            QVERIFY2(run.out.contains(option), run.describe());
    }
    // One command's options must not leak into another's help: settings has no --bank.
    run = runStrellx({ QStringLiteral("settings"), QStringLiteral("--help") });
    QVERIFY(!run.out.contains("--bank"));

    run = runStrellx({ QStringLiteral("--version") });
    QCOMPARE(run.exitCode, 0);
    // --version prints exactly "strellx" and three dot-separated numbers on one line, nothing
    // else.
    QVERIFY2(QRegularExpression(QStringLiteral("^strellx \\d+\\.\\d+\\.\\d+\\n$"))
                 .match(QString::fromLatin1(run.out))
                 .hasMatch(),
        run.describe());
}

void TestCli::catalogueAndPorts()
{
    CliRun run = runStrellx({ QStringLiteral("catalogue") });
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.outLines();
    // The listing opens with the Gain category and names every category, each effect indented
    // under its category with its number.
    QCOMPARE(lines.first(), QStringLiteral("Gain"));
    for (const QString &category : Catalogue::categoryNames())
        QVERIFY2(lines.contains(category), qPrintable(category));
    QVERIFY(lines.contains(QStringLiteral("    17  Dual Osc Synth")));
    QVERIFY(lines.contains(QStringLiteral("    10  IR Loader + EQ")));

    // With --simulate the simulated bridge is listed as serial number and description, separated
    // by a tab.
    run = runStrellx({ QStringLiteral("ports"), QStringLiteral("--simulate") });
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.outLines().contains(QStringLiteral("SXSIM0001\tFT230X Basic UART")));
}

void TestCli::linksNoWidgetLibrary()
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), { builtProgram(QStringLiteral("strellx")) });
    // Skips when ldd is missing or fails rather than failing the test.
    if (!ldd.waitForFinished(10000) || ldd.exitCode() != 0)
        QSKIP("ldd cannot list the libraries here");
    const QByteArray libraries = ldd.readAllStandardOutput();
    // Only linking is checked: Core and SerialPort must be present, and no widget, GUI, web or
    // OpenGL library may appear by name.
    QVERIFY2(libraries.contains("libQt6Core"), libraries.constData());
    QVERIFY2(libraries.contains("libQt6SerialPort"), libraries.constData());
    for (const char *absent : { "Widgets", "Gui", "WebEngine", "OpenGL" })
        QVERIFY2(!libraries.contains(absent), libraries.constData());
}

// Builds the test's main on a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
