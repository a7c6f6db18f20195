// What the editor does when the pedal or its cable misbehaves in the middle
// of an operation: every row is one operation under one fault of the
// simulated pedal or bridge. Whatever the fault, the user is told, nothing
// on disk is damaged, the pedal can be brought back, and once the fault is
// gone the editor links and works again without a restart.

#include "support/CoreFixture.h"
#include "support/WireHelpers.h"

#include "sim/SimulatedBackend.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>

namespace {

enum class Op {
    Link,
    Identify,
    Request,
    Upload,
    Assign,
    SavePreset,
    LoadPreset,
    EepromRead,
    EnterBootloader,
    Erase,
    Write,
    Record,
    Verify,
    Go,
};

enum class Fault {
    Silent, // the pedal acts but answers nothing
    Slow, // every answer comes after the editor's wait limit
    UnplugNow, // the cable is out before the operation starts
    UnplugMidway, // the cable comes out in the middle of what the host writes
    UnplugLater, // the cable comes out while the editor waits for the answer
    Garbage, // line noise reaches the host just before the answer
    Split, // every answer is cut into pieces with pauses between them
    Batched, // several of the pedal's messages arrive in one read
    Nack, // the bootloader refuses a frame
};

const QString CompleteText = QStringLiteral("Firmware Upgrade Complete, device will now restart");

// Bytes that look like code, for a short image that flashes quickly.
QByteArray testImage(int size)
{
    QByteArray image(size, '\0');
    quint32 x = 0x2468u;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        image[i] = char((x >> 16) & 0xFF);
    }
    return image;
}

// The EEPROM content the read cells dump.
QByteArray eepromContent()
{
    QByteArray contents(SimulatedPedal::EepromSize, '\0');
    for (int i = 0; i < contents.size(); ++i)
        contents[i] = char(i * 7);
    return contents;
}

bool isFlashStage(Op op)
{
    return op == Op::Erase || op == Op::Write || op == Op::Record || op == Op::Verify || op == Op::Go;
}

// The log line with which each flashing stage begins.
QString stageLine(Op op)
{
    switch (op) {
    case Op::Erase:
        return QStringLiteral("Start Erase Command");
    case Op::Write:
        return QStringLiteral("Start Write Command");
    case Op::Record:
        return QStringLiteral("Address: 0801FC00");
    case Op::Verify:
        return QStringLiteral("VERIFY FLASH");
    default:
        return QStringLiteral("SEND GO COMMAND");
    }
}

// The editor linked to the simulated pedal (effect 5 "Analog Delay" v3), its
// settings read back, and a preset file saved before anything goes wrong.
struct Rig
{
    CoreFixture fx;
    std::shared_ptr<SimulatedBackend> sim;
    QString presetPath;
    QByteArray presetBytes;
    QList<std::function<void(const QString &)>> hooks;
    // How often the firmware upgrade window was asked for.
    int firmwareWindowRequests = 0;
    // How many messages had been shown when the cable came out (or was set
    // to come out with the next bytes); -1 while it has not.
    qsizetype shownAtUnplug = -1;

    Rig()
    {
        sim = std::make_shared<SimulatedBackend>(fx.clock);
        sim->pedal().setStoredEffect(5, 3);
        core().transport().addBackend(sim);
        QObject::connect(&core().log(), &DiagnosticLog::lineAdded, &core().log(), [this](const QString &text, bool) {
            const auto current = hooks;
            for (const auto &hook : current)
                hook(text);
        });
        QObject::connect(&core().bootloaderEntry(), &BootloaderEntry::firmwareWindowWanted, &core().bootloaderEntry(),
            [this] { ++firmwareWindowRequests; });

        fx.start();
        perform(core().link().scanAndLink());

        presetPath = QDir(core().folder().presetFolder()).filePath(QStringLiteral("Kept preset.txt"));
        fx.dialogs.fileAnswers << presetPath;
        perform(core().presets().save());
        QFile file(presetPath);
        if (file.open(QIODevice::ReadOnly))
            presetBytes = file.readAll();
        // The pedal's first knob moves afterwards, so that another save
        // would write something else.
        sim->pedal().sendControlChange(0, 0, 700);
        pump();
        fx.dialogs.reset();
    }

    EditorCore &core() { return fx.core(); }
    ParameterModel &params() { return core().parameters(); }
    EditorActions &actions() { return core().actions(); }
    SimulatedPedal &pedal() { return sim->pedal(); }
    SimulatedBridge &bridge() { return sim->bridge(); }
    RunState &state() { return core().state(); }

    // Lets the wire catch up and the editor read what arrived.
    void pump(int ms = 50) { fx.run(ms); }

    // Runs an operation to its end, as the user waits for it.
    void perform(QCoro::Task<> task) { QVERIFY2(fx.finish(task), "the operation did not end"); }
    void perform(QCoro::Task<bool> task) { QVERIFY2(fx.finish(task), "the operation did not end"); }

    // Whether one read brought `first` and, right behind it, the first
    // knob's move to 300.
    bool readAlongWithKnob(const QByteArray &first)
    {
        return fx.log().contains(
            QStringLiteral("Data(ASCII): ") + PedalMessages::asciiText(first + controlChange(0, 0, 300)));
    }

    // The first knob's position, -1 without one.
    int firstKnob() { return params().parameter(0) ? params().parameter(0)->position() : -1; }

    // Calls `action` once, at the first log line equal to `text`.
    void atLine(const QString &text, std::function<void()> action)
    {
        auto done = std::make_shared<bool>(false);
        hooks.append([=](const QString &line) {
            if (!*done && line == text) {
                *done = true;
                action();
            }
        });
    }

    // Route A: the linked pedal restarts into its bootloader; the firmware
    // window opens on a short image.
    void enterBootloader()
    {
        fx.dialogs.confirmAnswers = { UserDialogs::Answer::Yes };
        perform(core().bootloaderEntry().toggleUpgradeMode());
    }

    // "Start Firmware Upgrade": the window opens with the newest image chosen.
    void openFirmwareWindow()
    {
        core().bootloaderEntry().showFirmwareWindow();
        core().flasher().selectFirmware(FirmwareFlasher::imageNames().last());
        const QByteArray image = testImage(600);
        core().flasher().setImageLoader(
            [image](const QString &, QString *) { return std::optional<QByteArray>(image); });
    }

    // "Upgrade Firmware", to the run's end.
    void upgradeFirmware() { perform(core().flasher().upgrade()); }

    bool presetUntouched() const
    {
        QFile file(presetPath);
        return file.open(QIODevice::ReadOnly) && file.readAll() == presetBytes;
    }
};

} // namespace

Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(Fault)

class TestFaultMatrix : public QObject
{
    Q_OBJECT
private slots:
    void cell_data();
    void cell();

private:
    void prepare(Rig &r, Op op);
    void arm(Rig &r, Op op, Fault fault);
    void run(Rig &r, Op op, Fault fault);
    bool worked(Rig &r, Op op, Fault fault, QString *why);
    void clearFault(Rig &r);
    void recover(Rig &r);
};

void TestFaultMatrix::cell_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<Fault>("fault");
    // A text one of the shown messages must contain; empty: nothing is shown.
    // Noise before an answer is not part of it: the readers skip it. A cable
    // that comes out ends the link, and the disconnection is then the one
    // message shown, whatever was under way.
    QTest::addColumn<QString>("message");
    // Whether the operation must have done its work despite the fault.
    QTest::addColumn<bool>("works");

    const QString noAnswer = QStringLiteral("The pedal did not answer");
    const QString requestSilent = QStringLiteral("The pedal did not answer the settings request.");
    const QString notSaved = QStringLiteral("nothing was saved");
    const QString bootFailed = QStringLiteral("Connection to bootloader failed");
    const QString flashSilent = QStringLiteral("the bootloader did not answer");
    const QString flashNack = QStringLiteral("the bootloader answered NOT ACK");
    const QString disconnected = LinkController::disconnectedMessage();
    const QString disconnectedInBootloader = LinkController::disconnectedMessage(true);

    auto row = [](const char *name, Op op, Fault fault, const QString &message, bool works) {
        QTest::newRow(name) << op << fault << message << works;
    };

    row("link/silent", Op::Link, Fault::Silent, noAnswer, false);
    row("link/slow", Op::Link, Fault::Slow, noAnswer, false);
    row("link/unplugged", Op::Link, Fault::UnplugNow, QStringLiteral("No device found"), false);
    row("link/unplug while waiting", Op::Link, Fault::UnplugLater, disconnected, false);
    row("link/garbage", Op::Link, Fault::Garbage, QString(), true);
    row("link/split answer", Op::Link, Fault::Split, QString(), true);

    row("identify/silent", Op::Identify, Fault::Silent, noAnswer, false);
    row("identify/slow", Op::Identify, Fault::Slow, noAnswer, false);
    row("identify/unplugged", Op::Identify, Fault::UnplugNow, disconnected, false);
    row("identify/unplug in request", Op::Identify, Fault::UnplugMidway, disconnected, false);
    row("identify/unplug while waiting", Op::Identify, Fault::UnplugLater, disconnected, false);
    row("identify/garbage", Op::Identify, Fault::Garbage, QString(), true);
    row("identify/split answer", Op::Identify, Fault::Split, QString(), true);

    row("request/silent", Op::Request, Fault::Silent, requestSilent, false);
    row("request/slow", Op::Request, Fault::Slow, requestSilent, false);
    row("request/unplugged", Op::Request, Fault::UnplugNow, disconnected, false);
    row("request/unplug while waiting", Op::Request, Fault::UnplugLater, disconnected, false);
    row("request/garbage", Op::Request, Fault::Garbage, QString(), true);
    row("request/split answer", Op::Request, Fault::Split, QString(), true);

    row("upload/unplugged", Op::Upload, Fault::UnplugNow, disconnected, false);
    row("upload/unplug in image", Op::Upload, Fault::UnplugMidway, disconnected, false);
    row("upload/completion with knob move", Op::Upload, Fault::Batched, QString(), true);

    row("assign/unplugged", Op::Assign, Fault::UnplugNow, disconnected, false);
    row("assign/unplug in message", Op::Assign, Fault::UnplugMidway, disconnected, false);

    row("save/silent", Op::SavePreset, Fault::Silent, notSaved, false);
    row("save/slow", Op::SavePreset, Fault::Slow, notSaved, false);
    row("save/unplugged", Op::SavePreset, Fault::UnplugNow, disconnected, false);
    row("save/unplug while waiting", Op::SavePreset, Fault::UnplugLater, disconnected, false);
    row("save/garbage", Op::SavePreset, Fault::Garbage, QStringLiteral("File saved successfully"), true);
    row("save/split answer", Op::SavePreset, Fault::Split, QStringLiteral("File saved successfully"), true);

    row("load/unplugged", Op::LoadPreset, Fault::UnplugNow, disconnected, false);
    row("load/silent", Op::LoadPreset, Fault::Silent, QStringLiteral("File loaded successfully"), true);

    row("eeprom read/unplugged", Op::EepromRead, Fault::UnplugNow, disconnected, false);
    row("eeprom read/split dump", Op::EepromRead, Fault::Split, QString(), true);
    row("eeprom read/dump with knob move", Op::EepromRead, Fault::Batched, QString(), true);

    row("bootloader entry/silent", Op::EnterBootloader, Fault::Silent, bootFailed, false);
    row("bootloader entry/unplugged", Op::EnterBootloader, Fault::UnplugNow, disconnectedInBootloader, false);
    row("bootloader entry/garbage", Op::EnterBootloader, Fault::Garbage,
        QStringLiteral("Connection to bootloader succeeded"), true);

    const std::pair<const char *, Op> stages[] = {
        { "erase", Op::Erase },
        { "write", Op::Write },
        { "record", Op::Record },
        { "verify", Op::Verify },
        { "go", Op::Go },
    };
    for (const auto &[name, op] : stages) {
        row(qPrintable(QStringLiteral("%1/nack").arg(QLatin1String(name))), op, Fault::Nack, flashNack, false);
        row(qPrintable(QStringLiteral("%1/silent").arg(QLatin1String(name))), op, Fault::Silent, flashSilent, false);
        row(qPrintable(QStringLiteral("%1/unplug").arg(QLatin1String(name))), op, Fault::UnplugMidway,
            disconnectedInBootloader, false);
    }
}

void TestFaultMatrix::cell()
{
    QFETCH(Op, op);
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    QFETCH(bool, works);

    Rig r;
    QVERIFY(r.state().pedalLinked());
    QVERIFY(!r.presetBytes.isEmpty());
    QVERIFY(r.fx.dialogs.shown.isEmpty());

    prepare(r, op);
    if (QTest::currentTestFailed())
        return;
    arm(r, op, fault);
    run(r, op, fault);
    r.hooks.clear();
    // What the operation left to the event loop is handled before the user
    // reads the screen.
    r.fx.run(0);

    const QStringList shown = r.fx.dialogs.informations;
    const QString all = shown.join(QStringLiteral(" | "));
    if (message.isEmpty()) {
        QVERIFY2(shown.isEmpty(), qPrintable(all));
    } else if (message.startsWith(LinkController::disconnectedMessage())) {
        // Once the cable is out, the disconnection is the one thing the
        // editor says about the pedal (a load still says it read the file).
        QVERIFY2(r.shownAtUnplug >= 0, qPrintable(all));
        QStringList afterUnplug = shown.mid(r.shownAtUnplug);
        afterUnplug.removeIf(
            [](const QString &text) { return text.startsWith(QStringLiteral("File loaded successfully: ")); });
        QVERIFY2(afterUnplug == QStringList { message }, qPrintable(all));
    } else {
        bool found = false;
        for (const QString &text : shown)
            found = found || text.contains(message);
        QVERIFY2(found, qPrintable(QStringLiteral("expected \"%1\" among: %2").arg(message, all)));
    }
    if (works) {
        QString why;
        QVERIFY2(worked(r, op, fault, &why), qPrintable(why));
    }
    QVERIFY(r.presetUntouched());

    // Answers that come after the editor gave up are no news for the user.
    const QStringList before = r.fx.dialogs.informations;
    clearFault(r);
    QVERIFY2(r.fx.dialogs.informations == before,
        qPrintable(r.fx.dialogs.informations.mid(before.size()).join(QStringLiteral(" | "))));
    recover(r);
    QVERIFY(r.presetUntouched());
}

// What an operation needs before the fault is set.
void TestFaultMatrix::prepare(Rig &r, Op op)
{
    switch (op) {
    case Op::Link:
        r.perform(r.core().link().unlink());
        QVERIFY(r.actions().isEnabled(EditorActions::Scan));
        r.fx.dialogs.reset();
        break;
    case Op::Upload: {
        r.core().browser().clickCategory(0);
        const int row = r.core().browser().rowOf(QStringLiteral("Velvet Boost"));
        QVERIFY(row >= 0);
        r.core().browser().clickEffect(row);
        r.fx.dialogs.reset();
        break;
    }
    case Op::Assign:
        r.params().setAssignment(0, 3);
        break;
    case Op::LoadPreset:
        // The knob moved since the file was saved: loading sends it back.
        r.fx.dialogs.fileAnswers << r.presetPath;
        break;
    case Op::SavePreset:
        r.fx.dialogs.fileAnswers << r.presetPath;
        break;
    case Op::EepromRead:
        r.pedal().setEeprom(SimulatedPedal::SettingsEeprom, eepromContent());
        break;
    default:
        if (isFlashStage(op)) {
            r.enterBootloader();
            QVERIFY(r.pedal().inBootloader());
            r.firmwareWindowRequests = 0;
            r.openFirmwareWindow();
            QVERIFY(r.firmwareWindowRequests > 0);
            r.fx.dialogs.reset();
        }
        break;
    }
}

void TestFaultMatrix::arm(Rig &r, Op op, Fault fault)
{
    if (isFlashStage(op)) {
        using F = SimulatedBootloader::Frame;
        // A 600-byte image: three chunks; the counts are frames of that kind
        // from the start of the run.
        switch (fault) {
        case Fault::Nack:
            switch (op) {
            case Op::Erase:
                r.pedal().bootloader().nackFrame(F::EraseRequest, 1);
                break;
            case Op::Write:
                r.pedal().bootloader().nackFrame(F::WriteData, 2);
                break;
            case Op::Record:
                r.pedal().bootloader().nackFrame(F::WriteData, 4);
                break;
            case Op::Verify:
                r.pedal().bootloader().nackFrame(F::ReadCount, 2);
                break;
            default:
                // Erase, four writes and four reads come before Go.
                r.pedal().bootloader().nackFrame(F::Command, 10);
                break;
            }
            break;
        case Fault::Silent:
            r.atLine(stageLine(op), [&r] { r.pedal().setSilent(true); });
            break;
        default:
            // Out in the middle of the stage's first frames.
            r.atLine(stageLine(op), [&r] {
                r.shownAtUnplug = r.fx.dialogs.informations.size();
                r.bridge().unplugAfterHostBytes(3);
            });
            break;
        }
        return;
    }

    switch (fault) {
    case Fault::Silent:
        r.pedal().setSilent(true);
        break;
    case Fault::Slow:
        r.pedal().setExtraReplyDelayMs(3000);
        break;
    case Fault::UnplugNow:
        r.shownAtUnplug = r.fx.dialogs.informations.size();
        r.bridge().unplug();
        break;
    case Fault::UnplugMidway:
        // The first bytes go out, the rest of the message does not.
        r.shownAtUnplug = r.fx.dialogs.informations.size();
        r.bridge().unplugAfterHostBytes(op == Op::Upload ? 2 + 100 : 1);
        break;
    case Fault::UnplugLater:
        // Before any answer can come (it needs a few ms on the wire after the
        // pauses of the send path).
        r.shownAtUnplug = r.fx.dialogs.informations.size();
        r.bridge().unplugAtUs(r.fx.clock.nowUs() + 1000);
        break;
    case Fault::Garbage:
        r.pedal().sendRaw(QByteArray("\x13#x\xFE\x07 noise", 10));
        break;
    case Fault::Split:
        r.pedal().setReplySplit(3, 20);
        break;
    case Fault::Batched:
        // Sent together with the operation's own message, see run().
        break;
    case Fault::Nack:
        break;
    }
}

void TestFaultMatrix::run(Rig &r, Op op, Fault fault)
{
    EditorCore &core = r.core();
    switch (op) {
    case Op::Link:
        r.perform(core.link().scanAndLink());
        break;
    case Op::Identify:
        r.perform(core.storedEffect().getEffectFromPedal());
        break;
    case Op::Request:
        r.perform(core.settings().requestSettings());
        break;
    case Op::Upload: {
        const int imagesBefore = r.pedal().imagesReceived();
        r.perform(core.upload().upload());
        if (fault == Fault::Batched) {
            // The pedal says it stored the image and at once its first knob
            // moves: both reach the host in one read.
            r.fx.runUntil([&r, imagesBefore] { return r.pedal().imagesReceived() > imagesBefore; }, 2000);
            r.fx.run(int(r.pedal().uploadStoreNs / 1'000'000));
            r.pedal().sendControlChange(0, 0, 300);
        }
        r.pump(200);
        r.pump(50);
        break;
    }
    case Op::Assign:
        r.perform(r.params().assign());
        r.pump();
        break;
    case Op::SavePreset:
        r.perform(core.presets().save());
        break;
    case Op::LoadPreset:
        core.presets().load();
        r.pump();
        break;
    case Op::EepromRead: {
        auto read = core.eeprom().read(QStringLiteral("50"));
        if (fault == Fault::Batched) {
            // The knob moves once the dump is in, while the read still keeps
            // the line: both reach the host in one read.
            r.fx.run(PedalCommands::readEeprom(QStringLiteral("50")).pauseAfterMs - 100);
            r.pedal().sendControlChange(0, 0, 300);
        }
        QVERIFY(r.fx.finish(read));
        for (int i = 0; i < 4; ++i)
            r.pump(100);
        break;
    }
    case Op::EnterBootloader:
        if (fault == Fault::Garbage)
            r.pedal().sendRaw(QByteArray("\x13#x\xFE\x07 noise", 10));
        r.enterBootloader();
        break;
    default:
        r.upgradeFirmware();
        break;
    }
}

bool TestFaultMatrix::worked(Rig &r, Op op, Fault fault, QString *why)
{
    switch (op) {
    case Op::Link:
        *why = QStringLiteral("not linked: ") + r.core().link().deviceName();
        return r.core().link().deviceName().endsWith(QStringLiteral(" linked"))
            && r.state().storedEffectName() == QStringLiteral("Analog Delay") && r.params().isOpen();
    case Op::Identify:
        *why = QStringLiteral("identified %1").arg(r.state().storedEffectNumber());
        return r.state().storedEffectNumber() == 5 && r.state().storedEffectVersion() == 3;
    case Op::Request:
    case Op::SavePreset: {
        // The knob's value the pedal took after the preset was first saved.
        const int shownValue = int(r.params().parameterValues().value(0));
        *why = QStringLiteral("first parameter reads %1").arg(shownValue);
        if (shownValue != 700)
            return false;
        if (op == Op::SavePreset) {
            QFile file(r.presetPath);
            *why = QStringLiteral("the preset file was not rewritten");
            // Written again with the new value; the next check restores it.
            const bool rewritten = file.open(QIODevice::ReadOnly) && file.readAll() != r.presetBytes;
            file.close();
            if (rewritten) {
                QFile out(r.presetPath);
                out.open(QIODevice::WriteOnly);
                out.write(r.presetBytes);
            }
            return rewritten;
        }
        return true;
    }
    case Op::Upload:
        *why = QStringLiteral("status \"%1\", knob %2").arg(r.core().upload().status()).arg(r.firstKnob());
        if (fault == Fault::Batched && !r.readAlongWithKnob("Upload complete")) {
            *why = QStringLiteral("the completion and the knob's move came in separate reads");
            return false;
        }
        return r.core().upload().status() == QStringLiteral("Upload complete") && r.pedal().effectNumber() != 5
            && (fault != Fault::Batched || r.firstKnob() == 300);
    case Op::LoadPreset:
        *why = QStringLiteral("the pedal's first parameter is %1").arg(r.pedal().parameterField(0) / 8192);
        return r.pedal().parameterField(0) != 700u * 8192u;
    case Op::EepromRead: {
        const QStringList lines = r.fx.log().lines();
        *why = QStringLiteral("no whole dump in the log");
        if (!lines.contains(QStringLiteral("16383: %1").arg(quint8(16383 * 7), 2, 16, QLatin1Char('0')).toUpper()))
            return false;
        if (fault == Fault::Batched) {
            *why = QStringLiteral("the dump and the knob's move came in separate reads");
            if (!r.readAlongWithKnob(QByteArray(1, char(0xAB)) + eepromContent()))
                return false;
            *why = QStringLiteral("the knob did not follow");
            return r.firstKnob() == 300;
        }
        return true;
    }
    case Op::EnterBootloader:
        *why = QStringLiteral("the pedal is not in its bootloader");
        return r.pedal().inBootloader() && r.actions().isStartFirmwareUpgradeVisible();
    default:
        *why = QStringLiteral("no check for this operation");
        return false;
    }
}

void TestFaultMatrix::clearFault(Rig &r)
{
    r.pedal().setSilent(false);
    r.pedal().setExtraReplyDelayMs(0);
    r.pedal().setReplySplit(1, 0);
    r.pedal().bootloader().clearFaults();
    r.bridge().unplugAtUs(-1);
    r.bridge().unplugAfterHostBytes(-1);
    if (!r.bridge().isPlugged())
        r.bridge().replug();
    // Late answers arrive and are picked up or thrown away meanwhile.
    for (int i = 0; i < 10; ++i)
        r.pump(500);
}

// The user's way back without a restart: a pedal left in its bootloader is
// flashed again (the bootloader must still answer), then Unlink if needed,
// Scan and Link, identification and a settings request all work.
void TestFaultMatrix::recover(Rig &r)
{
    EditorCore &core = r.core();
    r.fx.dialogs.reset();

    if (r.state().firmwareUpgradeMode() && !r.pedal().inBootloader()) {
        // The entry failed with the pedal still in its firmware: answering
        // No to "Upgrade Mode" is the way back to normal mode.
        r.fx.dialogs.confirmAnswers = { UserDialogs::Answer::No };
        r.perform(core.bootloaderEntry().toggleUpgradeMode());
        QVERIFY(!r.state().firmwareUpgradeMode());
        r.fx.dialogs.reset();
    }

    if (r.pedal().inBootloader()) {
        if (!r.actions().isStartFirmwareUpgradeVisible() || r.actions().isEnabled(EditorActions::Scan)) {
            // The bootloader heard the synchronisation byte but its answer
            // was lost, so it takes the next 7F for a command; or the cable
            // came out in the middle of a frame, which ended the link. The
            // pedal is restarted with B2 held and linked through Scan and
            // Link in Upgrade Mode.
            if (r.actions().isEnabled(EditorActions::Unlink))
                r.perform(core.link().unlink());
            r.pedal().enterBootloaderNow();
            if (!r.state().firmwareUpgradeMode())
                core.bootloaderEntry().setModeFromCheckBox(true);
            r.perform(core.link().scanAndLink());
            QVERIFY2(r.fx.dialogs.informations.contains(
                         QStringLiteral("Connection to bootloader succeeded, ready for firmware upgrade")),
                qPrintable(r.fx.dialogs.informations.join(QStringLiteral(" | "))));
        }
        r.openFirmwareWindow();
        r.fx.dialogs.reset();
        r.upgradeFirmware();
        QVERIFY2(r.fx.dialogs.informations == QStringList { CompleteText },
            qPrintable(r.fx.dialogs.informations.join(QStringLiteral(" | "))));
        r.fx.run(50);
        QVERIFY(!r.pedal().inBootloader());
        QVERIFY(!r.state().firmwareUpgradeMode());
        r.fx.dialogs.reset();
    }

    if (r.actions().isEnabled(EditorActions::Unlink))
        r.perform(core.link().unlink());
    QVERIFY2(r.actions().isEnabled(EditorActions::Scan), "Unlink did not give the link back");
    r.fx.dialogs.reset();
    r.perform(core.link().scanAndLink());
    QVERIFY2(r.fx.dialogs.informations.isEmpty(), qPrintable(r.fx.dialogs.informations.join(QStringLiteral(" | "))));
    QVERIFY2(core.link().deviceName().endsWith(QStringLiteral(" linked")), qPrintable(core.link().deviceName()));
    QVERIFY(r.params().isOpen());

    r.bridge().clearRecording();
    r.perform(core.storedEffect().getEffectFromPedal());
    QVERIFY2(r.fx.dialogs.informations.isEmpty(), qPrintable(r.fx.dialogs.informations.join(QStringLiteral(" | "))));
    QCOMPARE(r.sim->writeCalls().value(0).bytes, QByteArray::fromHex("0600"));
    QCOMPARE(r.state().storedEffectNumber(), r.pedal().effectNumber());
    QCOMPARE(r.state().storedEffectVersion(), r.pedal().effectVersion());

    r.bridge().clearRecording();
    r.perform(core.settings().requestSettings());
    QVERIFY2(r.fx.dialogs.informations.isEmpty(), qPrintable(r.fx.dialogs.informations.join(QStringLiteral(" | "))));
    QVERIFY(r.actions().isEnabled(EditorActions::Assign));
    QCOMPARE(r.sim->writeCalls().value(0).bytes.left(1), QByteArray::fromHex("02"));
}

QTEST_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
