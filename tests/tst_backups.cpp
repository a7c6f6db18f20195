// The automatic backups: what the pedal holds is read within each operation
// that overwrites it and kept as a preset file in Backups/ before the
// operation sends a byte of its own; a failed read-back asks, and No sends
// nothing; the newest backups are kept; a backup is restored exactly, also
// when its effect has to be uploaded first.
#include "support/CoreFixture.h"
#include "support/PedalRig.h"

#include "backup/BackupName.h"
#include "catalogue/ResourceStore.h"
#include "presets/PresetFile.h"
#include "protocol/HexText.h"
#include "sim/SimulatedBackend.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Effect number of Analog Delay, written into preset data and compared with what the pedal reports
// after a restore.
constexpr int AnalogDelay = 5;
// Effect number a rig's pedal is given when it should hold Velvet Boost instead of Analog Delay.
constexpr int VelvetBoost = 0x1C;
// First argument to rig.click when Velvet Boost is picked, so that an upload has an effect to
// send.
constexpr int Gain = 0;
// The first message of every read-back here, and the only one sent when the pedal stays silent.
const QByteArray Identify("\x06\x00", 2);
// The second byte matches the parameter count: six here, while a pedal holding Velvet Boost is
// asked with 02 03 for its three knobs.
const QByteArray RequestSix("\x02\x06", 2); // Analog Delay: 4 knobs, a button, a selector

// Backups on; the time in their names starts at 2025-03-14 18:04:00 and
// moves one second for each backup.
EditorCore::Options backupOptions()
{
    EditorCore::Options options = FixtureBase::testOptions();
    options.automaticBackups = true;
    // The counter lives on the heap and is shared by every copy of the lambda; the captured
    // pointer is const in a non-mutable lambda, but what it points to is not. The first call
    // returns 18:04:00, the second 18:04:01, and so on across copies.
    auto seconds = std::make_shared<int>(0);
    options.wallClock = [seconds] { return QDateTime(QDate(2025, 3, 14), QTime(18, 4, 0)).addSecs((*seconds)++); };
    return options;
}

// The pedal's settings in memory, as the preset file keeps them.
QByteArray presetOf(SimulatedPedal &pedal, int parameters, int readbacks)
{
    // Reads the pedal's current value field, assignment and reverse flag for each of the first
    // `parameters` parameters, and the LED code of each of the first `readbacks` LEDs, so the
    // result can be compared byte for byte with a backup file.
    PresetFile::PresetData data;
    data.effectNumber = quint16(pedal.effectNumber());
    data.effectVersion = quint8(pedal.effectVersion());
    for (int i = 0; i < parameters; ++i) {
        data.valueFields << pedal.parameterField(i);
        data.assignments << pedal.assignment(i);
        // Only a reverse flag of exactly 1 counts as on.
        data.reverse << (pedal.reverseFlag(i) == 1);
    }
    for (int r = 0; r < readbacks; ++r)
        data.leds << pedal.ledCode(r);
    return PresetFile::compose(data);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields the marker text, so a comparison with any expected
    // content, empty included, fails.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, as QFile does not create directories; the result is true
    // only when the file opened and every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int catalogueVersion(const QString &effect)
{
    // Decodes the first line of the effect's resource from hex and reads byte 127; a missing
    // resource, or a first line shorter than 128 bytes, gives -1. The upload image checked in
    // restoreUploadsTheBackupsEffectFirst carries the effect number one byte earlier, at 126.
    const QStringList lines
        = splitResourceLines(ResourceStore::load(format_resource_name(effect)).value_or(QByteArray()));
    const QByteArray image = HexText::toBytes(lines.value(0));
    return image.size() > 127 ? quint8(image.at(127)) : -1;
}

// "01", the parameter's address, the value x 8192.
QByteArray parameterMessage(SimulatedPedal &pedal, int index, quint32 value)
{
    QByteArray m(1, '\x01');
    // The address comes from the simulated pedal and goes out high byte first.
    const quint16 address = pedal.parameterAddress(index);
    m += char(address >> 8);
    m += char(address & 0xFF);
    // Worked example: value 100 gives 100 << 13 = 0x000C8000, sent as 00 0C 80 00 with the most
    // significant byte first; 1023 gives 00 7F E0 00.
    const quint32 field = value << 13;
    for (int shift = 24; shift >= 0; shift -= 8)
        m += char((field >> shift) & 0xFF);
    return m;
}

// The editor with backups on, linked to a pedal holding "Analog Delay".
struct BackupRig : PedalRig<CoreFixture>
{
    // Links in the constructor, so every test that builds a rig starts with the editor already
    // talking to the pedal.
    explicit BackupRig(const Pedal &pedal = Pedal(), const EditorCore::Options &options = backupOptions())
        : PedalRig<CoreFixture>(pedal, options)
    {
        link();
    }

    ParameterModel &fx() { return core().parameters(); }
    QString backupFolder() { return core().backupStore().folderPath(); }
    // Only .txt files in the backup folder count as backups here.
    QStringList backupNames() { return QDir(backupFolder()).entryList({ QStringLiteral("*.txt") }, QDir::Files); }

    // Sounds the pedal plays: a knob and the selector moved, the first
    // parameter assigned to KIII with its reverse on, the LED on red.
    void edit()
    {
        // Parameter 1 at 700 is the value that failedReadBackAsksAndNoSendsNothing later finds
        // unchanged.
        fx().setKnob(1, 700);
        fx().setSelector(5, 3);
        fx().setAssignment(0, 2);
        fx().setLed(0, 2);
        // assign() returns an awaitable; finish() drives it to its end before the reverse flag is
        // set, and settle() then lets the remaining messages go out.
        auto assigning = fx().assign();
        QVERIFY(fixture.finish(assigning));
        fx().setReverse(0, true);
        QVERIFY(fixture.settle());
        fixture.run(20);
    }
};

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name without that suffix.
class TestBackups : public QObject
{
    Q_OBJECT
private slots:
    void namesComposeAndParse_data();
    void namesComposeAndParse();
    void eachOverwriteKeepsWhatThePedalHeld_data();
    void eachOverwriteKeepsWhatThePedalHeld();
    void failedReadBackAsksAndNoSendsNothing_data();
    void failedReadBackAsksAndNoSendsNothing();
    void yesGoesOnWithoutBackup();
    void backupTheSameAsTheNewestIsSkipped();
    void onlyTheNewestAreKept();
    void noBackupWithoutEffect();
    void restoreSendsTheBackupsValues();
    void restoreUploadsTheBackupsEffectFirst();
    void restoreOfAnotherEffectDeclinedSendsNothing();
};

void TestBackups::namesComposeAndParse_data()
{
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<QString>("name");
    // Sequence 1 adds nothing to the name, while sequence 2 adds " (2)" before the extension; the
    // time is written with dashes between hours, minutes and seconds.
    QTest::newRow("plain") << "Analog Delay"
                           << "Upload Effect" << 1 << "2025-03-14 18-04-09 - Analog Delay - Upload Effect.txt";
    QTest::newRow("second in a second") << "Analog Delay"
                                        << "Store Settings" << 2
                                        << "2025-03-14 18-04-09 - Analog Delay - Store Settings (2).txt";
    QTest::newRow("plus and dash") << "Chorus + Vibrato"
                                   << "Load Preset" << 1 << "2025-03-14 18-04-09 - Chorus + Vibrato - Load Preset.txt";
    // An effect containing the " - " separator must still parse back whole, so the operation is
    // taken as the part after the last separator.
    QTest::newRow("separator in the effect")
        << "A - B"
        << "Erase Settings" << 1 << "2025-03-14 18-04-09 - A - B - Erase Settings.txt";
    // Each of /, : and " becomes _, so Fuzz/Oct: "x" turns into Fuzz_Oct_ _x_; the space stays.
    QTest::newRow("refused characters") << "Fuzz/Oct: \"x\""
                                        << "Firmware Upgrade" << 1
                                        << "2025-03-14 18-04-09 - Fuzz_Oct_ _x_ - Firmware Upgrade.txt";
}

void TestBackups::namesComposeAndParse()
{
    QFETCH(QString, effect);
    QFETCH(QString, operation);
    QFETCH(int, sequence);
    QFETCH(QString, name);
    const QDateTime when(QDate(2025, 3, 14), QTime(18, 4, 9));
    QCOMPARE(BackupName::compose(when, effect, operation, sequence), name);
    const std::optional<BackupName::Parts> parts = BackupName::parse(name);
    QVERIFY(parts);
    QCOMPARE(parts->when, when);
    // Parsing gives back the file-safe effect, not the original, since the replaced characters
    // cannot be recovered from the name.
    QCOMPARE(parts->effect, BackupName::fileSafe(effect));
    QCOMPARE(parts->operation, operation);
    QCOMPARE(parts->sequence, sequence);

    // Rejected in turn: a name with no separators, a time with no effect or operation, month 13,
    // and an upper-case extension.
    for (const QString &other : { QStringLiteral("My Preset.txt"), QStringLiteral("2025-03-14 18-04-09.txt"),
             QStringLiteral("2025-13-14 18-04-09 - X - Y.txt"), QStringLiteral("2025-03-14 18-04-09 - X - Y.TXT") })
        QVERIFY2(!BackupName::parse(other), qPrintable(other));
}

void TestBackups::eachOverwriteKeepsWhatThePedalHeld_data()
{
    QTest::addColumn<QString>("operation");
    // The first message the operation sends after the backup's two read-back messages.
    QTest::addColumn<QByteArray>("firstOwnBytes");
    QTest::newRow("upload") << "Upload Effect" << QByteArray("\x0D\x01", 2);
    // Left empty: for a preset load the test computes it from the pedal's address for parameter 0.
    QTest::newRow("preset load") << "Load Preset" << QByteArray();
    QTest::newRow("store") << "Store Settings" << QByteArray("\x03\x06", 2);
    QTest::newRow("erase") << "Erase Settings" << QByteArray("\x0B\x50\x00\x00\x00", 5);
    QTest::newRow("firmware") << "Firmware Upgrade" << QByteArray("\x0D\x01", 2);
}

void TestBackups::eachOverwriteKeepsWhatThePedalHeld()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, firstOwnBytes);
    BackupRig rig;
    SimulatedPedal &pedal = rig.sim->pedal();
    // Taken before edit(), this is what the pedal has stored since the link; after edit() the
    // pedal plays something else, which the next check requires.
    const QByteArray storedAtLink = presetOf(pedal, 6, 1);
    rig.edit();
    const QByteArray playing = presetOf(pedal, 6, 1);
    QVERIFY(playing != storedAtLink);

    const QString presetPath = QDir(rig.core().folder().presetFolder()).filePath(QStringLiteral("Quiet.txt"));
    if (operation == QLatin1String("Load Preset")) {
        // A preset with parameter 0 at 100 and the rest at 0, none assigned and LED code 255, so
        // its first message is the one for parameter 0 at 100.
        PresetFile::PresetData quiet;
        quiet.effectNumber = AnalogDelay;
        quiet.effectVersion = 3;
        for (int i = 0; i < 6; ++i) {
            quiet.valueFields << PresetFile::valueField(i == 0 ? 100 : 0);
            quiet.assignments << 255;
            quiet.reverse << false;
        }
        quiet.leds << 255;
        QVERIFY(writeFile(presetPath, PresetFile::compose(quiet)));
        firstOwnBytes = parameterMessage(pedal, 0, 100);
    }
    if (operation == QLatin1String("Upload Effect"))
        rig.click(Gain, QStringLiteral("Velvet Boost"));
    // Clears what the link and the edits wrote, so writes() holds only this operation's bytes.
    rig.clearRecords();

    if (operation == QLatin1String("Upload Effect")) {
        rig.core().upload().upload();
    } else if (operation == QLatin1String("Load Preset")) {
        rig.fixture.dialogs.fileAnswers << presetPath;
        rig.core().presets().load();
    } else if (operation == QLatin1String("Store Settings")) {
        rig.core().settings().storeSettings();
    } else if (operation == QLatin1String("Erase Settings")) {
        rig.core().settings().eraseSettings();
    } else {
        rig.core().bootloaderEntry().toggleUpgradeMode();
    }
    QVERIFY(rig.fixture.settle());

    // The backup's read-back, then the operation's own bytes.
    const QList<QByteArray> writes = rig.writes();
    // At least the identify request, the read request and the operation's first message; the count
    // is shown on failure.
    QVERIFY2(writes.size() >= 3, qPrintable(QString::number(writes.size())));
    QCOMPARE(writes.at(0), Identify);
    QCOMPARE(writes.at(1), RequestSix);
    QCOMPARE(writes.at(2).toHex(' '), firstOwnBytes.toHex(' '));

    const QStringList names = rig.backupNames();
    // Exactly one backup, stamped 18-04-00: this is the clock's first reading.
    QCOMPARE(names,
        QStringList { QStringLiteral("2025-03-14 18-04-00 - Analog Delay - ") + operation + QStringLiteral(".txt") });
    const QByteArray backup = readFile(QDir(rig.backupFolder()).filePath(names.first()));
    // A store replaces what the pedal had stored, so that is what is kept;
    // every other operation replaces what it plays.
    QCOMPARE(backup, operation == QLatin1String("Store Settings") ? storedAtLink : playing);
    // A read-back that succeeded asks no question.
    QVERIFY(rig.fixture.dialogs.choices.isEmpty());
}

void TestBackups::failedReadBackAsksAndNoSendsNothing_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *op : { "Upload Effect", "Load Preset", "Store Settings", "Erase Settings", "Firmware Upgrade" })
        QTest::newRow(op) << QString::fromLatin1(op);
}

void TestBackups::failedReadBackAsksAndNoSendsNothing()
{
    QFETCH(QString, operation);
    BackupRig rig;
    SimulatedPedal &pedal = rig.sim->pedal();
    rig.edit();
    const QByteArray playing = presetOf(pedal, 6, 1);
    const QString presetPath = QDir(rig.core().folder().presetFolder()).filePath(QStringLiteral("Loud.txt"));
    // Written as raw text with a UTF-8 byte order mark and fields ended by carriage returns, not
    // through PresetFile::compose.
    QVERIFY(writeFile(presetPath,
        QByteArray("\xEF\xBB\xBF"
                   "0005\r03\r06\r007FE000\r007FE000\r007FE000\r007FE000\r00000000\r"
                   "00600000\rFF\rFF\rFF\rFF\rFF\rFF\r0\r0\r0\r0\r0\r0\rFF\r")));
    if (operation == QLatin1String("Upload Effect"))
        rig.click(Gain, QStringLiteral("Velvet Boost"));
    // From here on the pedal acts on what it gets but answers nothing.
    pedal.setSilent(true);
    rig.clearRecords();

    if (operation == QLatin1String("Upload Effect")) {
        rig.core().upload().upload();
    } else if (operation == QLatin1String("Load Preset")) {
        rig.fixture.dialogs.fileAnswers << presetPath;
        rig.core().presets().load();
    } else if (operation == QLatin1String("Store Settings")) {
        rig.core().settings().storeSettings();
    } else if (operation == QLatin1String("Erase Settings")) {
        rig.core().settings().eraseSettings();
    } else {
        rig.core().bootloaderEntry().toggleUpgradeMode();
    }
    QVERIFY(rig.fixture.settle());
    // Runs further after settling, so a message sent late would still show in writes().
    rig.fixture.run(100);

    // Asked once, with No the default answer; nothing but the question for
    // the effect went out.
    QCOMPARE(rig.fixture.dialogs.choices,
        QStringList { QStringLiteral("No backup could be made of what the pedal holds: the pedal did not say "
                                     "which effect it holds.\r\nGo on with \"")
            + operation + QStringLiteral("\" without a backup?") });
    QCOMPARE(rig.fixture.dialogs.choiceButtons.first(), (QStringList { QStringLiteral("Yes"), QStringLiteral("No") }));
    // Only the identify request went out: the read-back stopped when it got no answer, and No kept
    // the operation from sending anything.
    QCOMPARE(rig.writes(), QList<QByteArray> { Identify });
    QVERIFY(rig.backupNames().isEmpty());
    pedal.setSilent(false);
    // The pedal still plays what edit() left, has received no image, is not in its bootloader, and
    // the editor set no upgrade mode, so none of the five operations got through.
    QCOMPARE(presetOf(pedal, 6, 1), playing);
    QCOMPARE(pedal.imagesReceived(), 0);
    QVERIFY(!pedal.inBootloader());
    QVERIFY(!rig.core().state().firmwareUpgradeMode());
    QVERIFY(!rig.core().bootloaderEntry().isModeChecked());
    // Skipped for an upload, where another effect was clicked before the operation.
    if (operation != QLatin1String("Upload Effect"))
        QCOMPARE(rig.fx().parameter(1)->position(), 700);
}

void TestBackups::yesGoesOnWithoutBackup()
{
    BackupRig rig;
    rig.sim->pedal().setSilent(true);
    rig.clearRecords();
    // Queued before the call, as the question comes up inside storeSettings().
    rig.fixture.dialogs.chooseAnswers << QStringLiteral("Yes");
    rig.core().settings().storeSettings();
    QVERIFY(rig.fixture.settle());

    QCOMPARE(rig.fixture.dialogs.choices.size(), 1);
    // After Yes, the store message follows the unanswered identify request with no read request in
    // between.
    QCOMPARE(rig.writes(), (QList<QByteArray> { Identify, QByteArray("\x03\x06", 2) }));
    QVERIFY(rig.backupNames().isEmpty());
    QVERIFY(rig.fixture.log().contains(QStringLiteral("Store settings message (HEX): 0306")));
}

void TestBackups::backupTheSameAsTheNewestIsSkipped()
{
    BackupRig rig;
    for (int i = 0; i < 2; ++i) {
        // The first store keeps a backup; the second finds the pedal's stored settings equal to
        // that backup and writes none, yet its store message still goes out.
        rig.core().settings().storeSettings();
        QVERIFY(rig.fixture.settle());
    }
    QCOMPARE(rig.backupNames().size(), 1);
    QVERIFY(rig.fixture.log().lines().last().startsWith(QStringLiteral("Store settings message")));
    QVERIFY(rig.fixture.log().contains(QStringLiteral("backup: the same as the newest, ") + rig.backupNames().first()));

    // Anything different is kept again.
    rig.fx().setKnob(0, 300);
    QVERIFY(rig.fixture.settle());
    // Trace: the knob change alters what plays, not what is stored, so this store's backup still
    // equals the newest and is skipped. This store puts the new value in memory, so the next
    // store's backup differs and is kept, giving two.
    rig.core().settings().storeSettings();
    QVERIFY(rig.fixture.settle());
    rig.core().settings().storeSettings();
    QVERIFY(rig.fixture.settle());
    QCOMPARE(rig.backupNames().size(), 2);
}

void TestBackups::onlyTheNewestAreKept()
{
    // The clock is read only by the writes below, so the five are stamped 18-04-00 to 18-04-04, as
    // the newest name shows.
    CoreFixture fixture({}, backupOptions());
    fixture.start();
    BackupStore &store = fixture.core().backupStore();
    // Fifty is the kept count when no setting file says otherwise.
    QCOMPARE(store.keptCount(), 50);
    for (int i = 0; i < 5; ++i) {
        const BackupStore::Written w
            = store.write(QByteArray::number(i), QStringLiteral("Analog Delay"), QStringLiteral("Store Settings"));
        QVERIFY2(!w.path.isEmpty(), qPrintable(w.error));
    }
    QCOMPARE(store.list().size(), 5);

    // Lowering the count writes it to BackupsKept.txt and prunes at once, before any further
    // write.
    store.setKeptCount(3);
    QCOMPARE(readFile(QDir(fixture.settingsFolder()).filePath(QStringLiteral("BackupsKept.txt"))), QByteArray("3"));
    const QList<BackupStore::Entry> kept = store.list();
    QCOMPARE(kept.size(), 3);
    // Newest first: the last three written.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(readFile(kept.at(i).path), QByteArray::number(4 - i));
    QCOMPARE(kept.first().fileName, QStringLiteral("2025-03-14 18-04-04 - Analog Delay - Store Settings.txt"));

    // A sixth write with the limit at 3 drops the oldest, leaving contents 5, 4 and 3, newest
    // first.
    store.write("5", QStringLiteral("Analog Delay"), QStringLiteral("Store Settings"));
    QCOMPARE(store.list().size(), 3);
    QCOMPARE(readFile(store.list().last().path), QByteArray("3"));

    // The setting holds at the next start; a file that is no number is ignored.
    CoreFixture again({}, backupOptions());
    // Sharing the documents folder makes the new fixture read the same BackupsKept.txt.
    again.platform.documents = fixture.platform.documents;
    again.start();
    QCOMPARE(again.core().backupStore().keptCount(), 3);
    QVERIFY(writeFile(QDir(fixture.settingsFolder()).filePath(QStringLiteral("BackupsKept.txt")), "many"));
    CoreFixture third({}, backupOptions());
    third.platform.documents = fixture.platform.documents;
    third.start();
    QCOMPARE(third.core().backupStore().keptCount(), 50);
}

void TestBackups::noBackupWithoutEffect()
{
    // An effect number of -1 gives a pedal without an effect, as the next check confirms.
    BackupRig rig(PedalRig<CoreFixture>::Pedal { -1, 3, -1 });
    QVERIFY(!rig.sim->pedal().hasEffect());
    rig.clearRecords();
    rig.core().settings().eraseSettings();
    QVERIFY(rig.fixture.settle());
    // The pedal says it holds nothing: there is nothing to keep, and the
    // erase goes on without a question.
    QCOMPARE(rig.writes().first(), Identify);
    // The erase message follows the identify request directly, with no read request.
    QCOMPARE(rig.writes().at(1), QByteArray("\x0B\x50\x00\x00\x00", 5));
    QVERIFY(rig.fixture.dialogs.choices.isEmpty());
    QVERIFY(rig.backupNames().isEmpty());
}

namespace {

// A backup of "Analog Delay": Time 100, Feedback 700, Level 1023, the
// selector on its third position (512), the first parameter on KI with its
// reverse on, the third on EXP, the LED on red.
QByteArray exampleBackup(int version)
{
    PresetFile::PresetData data;
    data.effectNumber = AnalogDelay;
    // The version varies, so a test can match the catalogue's version or give one the editor
    // refuses.
    data.effectVersion = quint8(version);
    const QList<int> values { 100, 700, 0, 1023, 0, 512 };
    const QList<int> assignments { 0, 255, 11, 255, 255, 255 };
    for (int i = 0; i < 6; ++i) {
        data.valueFields << PresetFile::valueField(values.at(i));
        data.assignments << assignments.at(i);
        data.reverse << (i == 0);
    }
    data.leds << 2;
    return PresetFile::compose(data);
}

// The messages that put exampleBackup() on a pedal playing the defaults.
QList<QByteArray> exampleMessages(SimulatedPedal &pedal)
{
    QList<QByteArray> m;
    // Values go out in parameter order, with none for parameters 2 and 4, whose value is 0; 080100
    // is the reverse-flag message that comes before the assignment.
    m << parameterMessage(pedal, 0, 100) << parameterMessage(pedal, 1, 700) << parameterMessage(pedal, 3, 1023)
      << parameterMessage(pedal, 5, 512) << QByteArray::fromHex("080100");
    // The assignment message: 04, sixteen parameter codes, four LEDs, the
    // bypass and preset switches the pedal had (none).
    QByteArray assign(1, '\x04');
    // Sixteen codes: 00, FF and 0B for the first three parameters (assignments 0, 255 and 11) and
    // 13 more FF; then 02 and three FF for the LEDs and FF FF for the switches, 23 bytes in all
    // with the leading 04.
    assign += QByteArray::fromHex("00FF0B") + QByteArray(13, '\xFF');
    assign += QByteArray::fromHex("02FFFFFF") + QByteArray::fromHex("FFFF");
    m << assign;
    return m;
}

void checkExampleOnPedal(SimulatedPedal &pedal)
{
    QCOMPARE(pedal.effectNumber(), AnalogDelay);
    const QList<quint32> values { 100, 700, 0, 1023, 0, 512 };
    for (int i = 0; i < 6; ++i)
        QCOMPARE(pedal.parameterField(i), values.at(i) << 13);
    QCOMPARE(int(pedal.assignment(0)), 0);
    QCOMPARE(int(pedal.assignment(1)), 255);
    QCOMPARE(int(pedal.assignment(2)), 11);
    QCOMPARE(int(pedal.reverseFlag(0)), 1);
    QCOMPARE(int(pedal.ledCode(0)), 2);
}

} // namespace

void TestBackups::restoreSendsTheBackupsValues()
{
    BackupRig rig;
    SimulatedPedal &pedal = rig.sim->pedal();
    // Written straight into the store at 18-04-00, before the restore's own backup at 18-04-01.
    const BackupStore::Written w = rig.core().backupStore().write(
        exampleBackup(3), QStringLiteral("Analog Delay"), QStringLiteral("Upload Effect"));
    QVERIFY(!w.path.isEmpty());
    rig.clearRecords();
    // Yes to storing the result.
    auto restoring = rig.core().presetLoader().restore(w.path);
    QVERIFY(rig.fixture.finish(restoring));
    // waitFor gives the restore's result, which is true when the backup was applied.
    QVERIFY(QCoro::waitFor(restoring));
    QVERIFY(rig.fixture.settle());

    // The restore's own backup, the values, the reverse flag and the
    // assignment message, then the store (whose backup is the same as the
    // restore's and is skipped).
    QList<QByteArray> expected { Identify, RequestSix };
    expected << exampleMessages(pedal) << Identify << RequestSix << QByteArray("\x03\x06", 2);
    QCOMPARE(rig.writes(), expected);
    QCOMPARE(rig.fixture.dialogs.confirmations,
        QStringList { QStringLiteral("The backup's settings are on the pedal now. Store them on the pedal?") });
    checkExampleOnPedal(pedal);
    // The written backup plus the restore's own; the store's backup was skipped.
    QCOMPARE(rig.backupNames().size(), 2);
    QVERIFY(rig.backupNames().contains(QStringLiteral("2025-03-14 18-04-01 - Analog Delay - Restore Backup.txt")));
    // Stored: it is still there after the pedal is switched off and on.
    pedal.powerCycle();
    checkExampleOnPedal(pedal);
    QVERIFY(!rig.core().sound().hasUnstoredChanges());
}

void TestBackups::restoreUploadsTheBackupsEffectFirst()
{
    BackupRig rig({ VelvetBoost, -1, -1 });
    SimulatedPedal &pedal = rig.sim->pedal();
    QCOMPARE(rig.core().state().storedEffectName(), QStringLiteral("Velvet Boost"));
    // The catalogue's version of Analog Delay, so the backup is accepted and needs only the upload
    // first.
    const int version = catalogueVersion(QStringLiteral("Analog Delay"));
    QVERIFY(version >= 0);
    const BackupStore::Written w = rig.core().backupStore().write(
        exampleBackup(version), QStringLiteral("Analog Delay"), QStringLiteral("Erase Settings"));
    const int pedalVersion = rig.core().state().storedEffectVersion();
    rig.clearRecords();
    // Yes to uploading Analog Delay first, then No to storing the result.
    rig.fixture.dialogs.confirmAnswers << UserDialogs::Answer::Yes << UserDialogs::Answer::No;
    auto restoring = rig.core().presetLoader().restore(w.path);
    QVERIFY(rig.fixture.finish(restoring));
    QVERIFY(QCoro::waitFor(restoring));
    QVERIFY(rig.fixture.settle());

    QCOMPARE(rig.fixture.dialogs.confirmations,
        (QStringList { QStringLiteral("\"%1\" was made for Analog Delay, and the pedal holds Velvet Boost v%2.\r\n"
                                      "Upload Analog Delay to the pedal first, then apply \"%1\"?")
                           .arg(QFileInfo(w.path).completeBaseName())
                           .arg(pedalVersion),
            QStringLiteral("The backup's settings are on the pedal now. Store them on the pedal?") }));
    const QList<QByteArray> writes = rig.writes();
    // The upload's backup of Velvet Boost (three knobs), the upload, the
    // identification and read-back of Analog Delay, the restore's backup,
    // then the values exactly as for a pedal that held it already.
    QVERIFY(writes.size() >= 10);
    QCOMPARE(writes.at(0), Identify);
    // Velvet Boost is read with 02 03, three parameters, before the upload's 0D 01 and its image.
    QCOMPARE(writes.at(1), QByteArray("\x02\x03", 2));
    QCOMPARE(writes.at(2), QByteArray("\x0D\x01", 2));
    QCOMPARE(writes.at(3).left(1), QByteArray(1, '\0'));
    // The image starts with a zero byte and carries Analog Delay's number at offset 126.
    QCOMPARE(quint8(writes.at(3).at(126)), quint8(AnalogDelay));
    // The identify and read of Analog Delay after the upload, then the same pair for the restore's
    // own backup.
    QCOMPARE(writes.mid(4, 4), (QList<QByteArray> { Identify, RequestSix, Identify, RequestSix }));
    QCOMPARE(writes.mid(8), exampleMessages(pedal));
    checkExampleOnPedal(pedal);
    QCOMPARE(rig.core().state().storedEffectName(), QStringLiteral("Analog Delay"));
    QVERIFY(rig.core().parameters().isOpen());
    QCOMPARE(rig.core().parameters().parameter(1)->position(), 700);
    // Not stored: the user said No.
    QVERIFY(rig.core().sound().hasUnstoredChanges());

    QStringList names = rig.backupNames();
    // Sorting puts the names in time order, as each starts with its time stamp: the test's write,
    // then the upload's backup, then the restore's backup.
    names.sort();
    QCOMPARE(names,
        (QStringList { QStringLiteral("2025-03-14 18-04-00 - Analog Delay - Erase Settings.txt"),
            QStringLiteral("2025-03-14 18-04-01 - Velvet Boost - Upload Effect.txt"),
            QStringLiteral("2025-03-14 18-04-02 - Analog Delay - Restore Backup.txt") }));
}

void TestBackups::restoreOfAnotherEffectDeclinedSendsNothing()
{
    BackupRig rig({ VelvetBoost, -1, -1 });
    const BackupStore::Written w
        = rig.core().backupStore().write(exampleBackup(catalogueVersion(QStringLiteral("Analog Delay"))),
            QStringLiteral("Analog Delay"), QStringLiteral("Erase Settings"));
    rig.clearRecords();
    rig.fixture.dialogs.confirmAnswers << UserDialogs::Answer::No;
    auto restoring = rig.core().presetLoader().restore(w.path);
    QVERIFY(rig.fixture.finish(restoring));
    // A declined upload makes restore return false and sends nothing, so the pedal still holds
    // Velvet Boost.
    QVERIFY(!QCoro::waitFor(restoring));
    QVERIFY(rig.writes().isEmpty());
    QCOMPARE(rig.sim->pedal().effectNumber(), VelvetBoost);

    // A backup made for a version this editor does not carry is refused
    // before anything is asked or sent.
    const BackupStore::Written old = rig.core().backupStore().write(
        exampleBackup(200), QStringLiteral("Analog Delay"), QStringLiteral("Erase Settings"));
    rig.clearRecords();
    auto refused = rig.core().presetLoader().restore(old.path);
    QVERIFY(rig.fixture.finish(refused));
    QVERIFY(!QCoro::waitFor(refused));
    QVERIFY(rig.fixture.dialogs.confirmations.isEmpty());
    QCOMPARE(rig.fixture.dialogs.informations.size(), 1);
    // The refusal is reported through a single information message naming the version.
    QVERIFY(rig.fixture.dialogs.informations.first().contains(QStringLiteral("version 200 of Analog Delay")));
    QVERIFY(rig.writes().isEmpty());
}

// QTEST_MAIN creates the application object and runs every private slot; the moc include is needed
// because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestBackups)
#include "tst_backups.moc"
