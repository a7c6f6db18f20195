// Preset files: "Save Configuration" reads the settings back and writes the
// file; "Load Configuration" checks it against the stored effect and applies
// it to the parameters, whose controls send what changed.
#include "support/CoreFixture.h"
#include "support/FakeBackend.h"
#include "support/PedalRig.h"

#include <QDir>
#include <QFile>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// The worked example: three knobs at 512, 1023, 0, assigned "KI", "--",
// "EXP", reverse on for the third, no readbacks; effect 5 version 3.
const QByteArray ExampleFile("\xEF\xBB\xBF"
                             "0005\r03\r03\r00400000\r007FE000\r00000000\r00\rFF\r0B\r0\r0\r1\r");

// The pedal's settings block for a three-parameter effect, as numbers.
QList<int> settingsNumbers(const QList<quint32> &fields, const QList<int> &assign, const QList<int> &reverse)
{
    // Each 32-bit field goes out as four numbers, most significant byte first. Then come 16
    // assignment slots, 2 more, 4 LED slots, 16 reverse slots and 3 trailing numbers. For three
    // parameters that is 12 + 16 + 2 + 4 + 16 + 3 = 53 numbers.
    QList<int> numbers;
    for (quint32 f : fields)
        numbers << int(f >> 24) << int((f >> 16) & 0xFF) << int((f >> 8) & 0xFF) << int(f & 0xFF);
    for (int i = 0; i < 16; ++i)
        numbers << assign.value(i, 255);
    numbers << 255 << 255; // bypass, preset change
    numbers << 255 << 255 << 255 << 255; // LEDs
    for (int i = 0; i < 16; ++i)
        numbers << reverse.value(i, 255);
    numbers << 0 << 0; // preset mode, preset 0
    numbers << 0; // MIDI OMNI
    return numbers;
}

// On the wire every number is LF, its decimal digits, CR.
QByteArray wire(const QList<int> &numbers)
{
    // 255, for example, goes out as the bytes LF, '2', '5', '5', CR.
    QByteArray out;
    for (int n : numbers)
        out += '\n' + QByteArray::number(n) + '\r';
    return out;
}

// The worked example as the pedal reports it. Reverse slots 255, 255, 1 are saved as 0, 0, 1, so
// 255 reads as off, and assignments 0, 255, 11 are saved as 00, FF, 0B.
const QList<int> ExampleSettings
    = settingsNumbers({ 0x00400000, 0x007FE000, 0x00000000 }, { 0, 255, 11 }, { 255, 255, 1 });
// All knobs at 0 and every assignment and reverse slot at 255; refused loads are checked against
// this state staying unchanged.
const QList<int> NeutralSettings = settingsNumbers({ 0, 0, 0 }, { 255, 255, 255 }, { 255, 255, 255 });

// Matched byte for byte in the device's onWrite handler, where it triggers the scripted reply.
const QByteArray RequestThree("\x02\x03", 2);

// The core with "Velvet Boost" (three knobs) open in the parameter model,
// the pedal's stored effect set to number 5 version 3, and a scripted bridge
// that answers the settings request with `reply`.
struct PresetRig
{
    PresetRig()
        : backend(std::make_shared<FakeBackend>())
        , device(backend->add("FAKE0001"))
        , fixture({ backend })
    {
        // Installed before start, so the very first request is answered. With answers false the
        // request goes unanswered and the read-back fails.
        device->onWrite = [this](const QByteArray &bytes) {
            if (bytes == RequestThree && answers)
                device->queue(wire(reply));
        };
        fixture.start();
        QCOMPARE(core().transport().openBySerialNumber(QStringLiteral("FAKE0001")), FT_OK);

        // The stored effect must match the worked example's header, 5 and 3, for loads of that
        // file to get past the header checks.
        RunState &s = core().state();
        s.setSelectedEffectName(QStringLiteral("Velvet Boost"));
        s.setStoredEffectName(s.selectedEffectName());
        s.setStoredEffectNumber(5);
        s.setStoredEffectVersion(3);
        s.setStoredEffectSelected(true);
        // Opening the effect sets 3 parameters and 0 readbacks, the shape of the worked example's
        // 12 lines.
        QVERIFY(fx().open(s.selectedEffectName(), QStringLiteral("Velvet Boost v3")));
        QVERIFY(fx().isOpen());
        QCOMPARE(fx().numParameters(), 3);
        QCOMPARE(fx().numReadbacks(), 0);
        // Upload starts enabled, so each save test can show that the save turns it off whether it
        // succeeds, is cancelled or fails.
        core().actions().enable(EditorActions::Upload);
    }

    EditorCore &core() { return fixture.core(); }
    ParameterModel &fx() { return core().parameters(); }

    // Reads `settings` back as the Request button would.
    void readBack(const QList<int> &settings)
    {
        // The reply is swapped in before the request goes out. Writes are cleared afterwards, so
        // later checks see only what the step under test sent.
        reply = settings;
        auto request = core().settings().requestSettings();
        QVERIFY(fixture.finish(request));
        device->writes.clear();
    }

    QString presetFolder() { return core().folder().presetFolder(); }
    QString presetPath(const QString &name) { return QDir(presetFolder()).filePath(name); }

    // Saves through the dialog answered with `answer` (empty: cancelled);
    // `saved` tells whether the save says it wrote the file.
    void save(const QString &answer)
    {
        // Only a non-empty answer is queued; with none queued, the dialog gives no path.
        if (!answer.isEmpty())
            fixture.dialogs.fileAnswers << answer;
        auto saving = saveInto(core().presets(), &saved);
        QVERIFY(fixture.finish(saving));
    }

    // Loads through the dialog answered with `path` (empty: cancelled), and
    // lets whatever the load sends go out; `loaded` is what the load said.
    void load(const QString &path)
    {
        if (!path.isEmpty())
            fixture.dialogs.fileAnswers << path;
        auto loading = loadInto(core().presets(), &loaded);
        QVERIFY(fixture.finish(loading));
        QVERIFY(fixture.settle());
    }

    // These wrappers store the awaited bool, so finish can drive the task and the test can read
    // the outcome afterwards.
    static QCoro::Task<> saveInto(PresetStore &store, bool *result) { *result = co_await store.save(); }
    static QCoro::Task<> loadInto(PresetStore &store, bool *result) { *result = co_await store.load(); }
    bool saved = false;
    bool loaded = false;

    QByteArray parameterMessage(int i, quint32 field)
    {
        // Builds the byte 01, then the parameter's address decoded from its hex text, then the
        // field zero-padded to 8 hex digits, so 0x00400000 gives the bytes 00 40 00 00.
        return QByteArray::fromHex("01" + fx().parameterAddressText(i).toLatin1())
            + QByteArray::fromHex(QByteArray::number(field, 16).rightJustified(8, '0'));
    }

    std::array<int, 3> knobs()
    {
        return { fx().parameter(0)->position(), fx().parameter(1)->position(), fx().parameter(2)->position() };
    }

    std::shared_ptr<FakeBackend> backend;
    std::shared_ptr<FakeDevice> device;
    CoreFixture fixture;
    // Defaults to the worked example, so a save with no read-back set up writes ExampleFile.
    QList<int> reply = ExampleSettings;
    bool answers = true;
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so the comparison fails instead of the test
    // stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the preset folder first, because several tests write files there before any save has
    // run.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as a failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestPresets : public QObject
{
    Q_OBJECT
private slots:
    void saveWritesTheWorkedExample();
    void saveNaming_data();
    void saveNaming();
    void cancelledSaveDisablesUpload();
    void failedReadBackSavesNothing();
    void failedWriteKeepsTheOldFile();
    void writeIntoAFileReportsTheReason();
    void roundTripSendsWhatChanged_data();
    void roundTripSendsWhatChanged();
    void headerMismatches_data();
    void headerMismatches();
    void malformedFilesAreRefusedWhole_data();
    void malformedFilesAreRefusedWhole();
    void closedWindowDoesNothing();
    void loadCancelledOrUnreadable();
    void simulatedPedalRoundTripWithReadback();
};

void TestPresets::saveWritesTheWorkedExample()
{
    PresetRig rig;
    // What the window shows before the save is replaced by the read-back.
    rig.readBack(NeutralSettings);
    // Setting reply after the read-back means the save's own request gets ExampleSettings, so the
    // file follows that read-back and not the neutral window.
    rig.reply = ExampleSettings;

    const QString path = rig.presetPath(QStringLiteral("Example.txt"));
    rig.save(path);

    QCOMPARE(readFile(path), ExampleFile);
    QVERIFY(rig.saved);
    // The read-back is the only thing sent: the controls it moved stay quiet.
    QCOMPARE(rig.device->written(), RequestThree);
    QVERIFY(!rig.core().state().requestInProgress());
    QCOMPARE(rig.fixture.dialogs.informations, QStringList { QStringLiteral("File saved successfully: ") + path });
    QCOMPARE(rig.fixture.dialogs.fileDialogTitles, QStringList { QStringLiteral("Save Preset File") });
    QCOMPARE(rig.fixture.dialogs.fileDialogFolders, QStringList { rig.presetFolder() });
    // The suggested name is the effect's name, with no suffix.
    QCOMPARE(rig.fixture.dialogs.suggestedNames, QStringList { QStringLiteral("Velvet Boost") });
    QVERIFY(QFileInfo(rig.presetFolder()).isDir());
    QVERIFY(!rig.core().actions().isEnabled(EditorActions::Upload));
    // The read-back moved the controls to 512, 1023 and 0 without sending those values back.
    QCOMPARE(rig.knobs(), (std::array<int, 3> { 512, 1023, 0 }));
}

void TestPresets::saveNaming_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "MyPreset"
                               << "MyPreset.txt";
    // Only a lower-case .txt is taken as the suffix, so .TXT gets .txt added after it.
    QTest::newRow("upper-case suffix") << "MyPreset.TXT"
                                       << "MyPreset.TXT.txt";
    QTest::newRow("suffix") << "MyPreset.txt"
                            << "MyPreset.txt";
}

void TestPresets::saveNaming()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    PresetRig rig;
    rig.save(rig.presetPath(typed));

    const QString path = rig.presetPath(written);
    QCOMPARE(readFile(path), ExampleFile);
    // The typed name never appears as a second file beside the written one.
    QCOMPARE(QDir(rig.presetFolder()).entryList(QDir::Files), QStringList { written });
    QCOMPARE(rig.fixture.dialogs.informations, QStringList { QStringLiteral("File saved successfully: ") + path });
    // The suggestion stays the effect's name.
    QCOMPARE(rig.core().state().selectedEffectName(), QStringLiteral("Velvet Boost"));
}

void TestPresets::cancelledSaveDisablesUpload()
{
    PresetRig rig;
    // The request is still sent, so the read-back comes before the dialog; Upload goes off even
    // though nothing was saved.
    rig.save(QString());
    QVERIFY(!rig.saved);
    QVERIFY(!rig.core().actions().isEnabled(EditorActions::Upload));
    QVERIFY(rig.fixture.dialogs.informations.isEmpty());
    QVERIFY(QDir(rig.presetFolder()).entryList(QDir::Files).isEmpty());
    QCOMPARE(rig.device->written(), RequestThree);
}

void TestPresets::failedReadBackSavesNothing()
{
    PresetRig rig;
    rig.answers = false;
    // An answer is queued but must stay unused, and saved starts true so the test can see the save
    // set it to false.
    rig.fixture.dialogs.fileAnswers << rig.presetPath(QStringLiteral("Never.txt"));
    rig.saved = true;
    auto saving = PresetRig::saveInto(rig.core().presets(), &rig.saved);
    QVERIFY(rig.fixture.finish(saving));
    QVERIFY(!rig.saved);

    // No file dialog was shown, so a failed read-back stops the save before any file is chosen.
    QVERIFY(rig.fixture.dialogs.fileDialogTitles.isEmpty());
    QVERIFY(!QFile::exists(rig.presetPath(QStringLiteral("Never.txt"))));
    QVERIFY(!rig.fixture.dialogs.informations.isEmpty());
    QCOMPARE(rig.fixture.dialogs.informations.last(),
        QStringLiteral("The settings could not be read back from the pedal: nothing was saved."));
    QVERIFY(!rig.core().state().requestInProgress());
    QVERIFY(!rig.core().actions().isEnabled(EditorActions::Upload));
}

void TestPresets::failedWriteKeepsTheOldFile()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a file-size limit to make the write fail");
#else
    PresetRig rig;
    const QString path = rig.presetPath(QStringLiteral("Old.txt"));
    const QByteArray old("\xEF\xBB\xBF"
                         "0005\r03\r03\r");
    QVERIFY(writeFile(path, old));

    // Even root cannot write past the process's file-size limit, so the
    // new file fails half-way whoever runs the test.
    struct rlimit saved
    {
    };
    // The soft limit drops to 20 bytes, below the worked example's size, after the 14-byte old
    // file has already been written.
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 20;
    // Without ignoring SIGXFSZ, going past the limit would end the test process instead of making
    // the write fail.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    rig.save(path);
    // Both are restored straight after the save. A failed QVERIFY inside save only returns from
    // that helper, so this code still runs.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(readFile(path), old);
    // Hidden files are listed too, so a partial file left under any other name would show up.
    QCOMPARE(QDir(rig.presetFolder()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("Old.txt") });
    QCOMPARE(rig.fixture.dialogs.informations.size(), 1);
    const QString message = rig.fixture.dialogs.informations.first();
    QVERIFY2(message.startsWith(QStringLiteral("Error saving file: ")), qPrintable(message));
    // The message must carry a reason after the prefix.
    QVERIFY(message.size() > QStringLiteral("Error saving file: ").size());
    QVERIFY(!rig.core().actions().isEnabled(EditorActions::Upload));
#endif
}

void TestPresets::writeIntoAFileReportsTheReason()
{
    PresetRig rig;
    // A regular file sits where the path needs a folder, so the save must fail, and the blocking
    // file must be left untouched.
    const QString blocker = rig.presetPath(QStringLiteral("NotAFolder"));
    QVERIFY(writeFile(blocker, "x"));
    rig.save(blocker + QStringLiteral("/Inside.txt"));

    QCOMPARE(readFile(blocker), QByteArray("x"));
    QCOMPARE(rig.fixture.dialogs.informations.size(), 1);
    const QString message = rig.fixture.dialogs.informations.first();
    QVERIFY2(message.startsWith(QStringLiteral("Error saving file: ")), qPrintable(message));
    QVERIFY(message.size() > QStringLiteral("Error saving file: ").size());
    QVERIFY(!rig.core().actions().isEnabled(EditorActions::Upload));
}

void TestPresets::roundTripSendsWhatChanged_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("byteOrderMark");
    QTest::newRow("as written") << QByteArray("\r") << true;
    QTest::newRow("LF") << QByteArray("\n") << true;
    QTest::newRow("CR LF without mark") << QByteArray("\r\n") << false;
}

void TestPresets::roundTripSendsWhatChanged()
{
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, byteOrderMark);
    PresetRig rig;
    const QString saved = rig.presetPath(QStringLiteral("Trip.txt"));
    rig.save(saved);
    QByteArray bytes = readFile(saved);
    QCOMPARE(bytes, ExampleFile);
    // Every CR becomes the row's line end; removing the first 3 bytes drops the byte-order mark.
    bytes.replace("\r", lineEnd);
    if (!byteOrderMark)
        bytes.remove(0, 3);
    const QString path = rig.presetPath(QStringLiteral("Edited.txt"));
    QVERIFY(writeFile(path, bytes));

    // The pedal now holds other settings; loading puts the file's back.
    rig.readBack(NeutralSettings);
    QCOMPARE(rig.knobs(), (std::array<int, 3> { 0, 0, 0 }));
    // Dialogs and log are reset, so the checks below see only the load.
    rig.fixture.dialogs.reset();
    rig.fixture.log().clear();
    rig.load(path);

    QCOMPARE(rig.fixture.dialogs.informations, QStringList { QStringLiteral("File loaded successfully: ") + path });
    QVERIFY(rig.loaded);
    QCOMPARE(rig.fixture.dialogs.fileDialogTitles, QStringList { QStringLiteral("Open Preset File") });
    QCOMPARE(rig.knobs(), (std::array<int, 3> { 512, 1023, 0 }));
    QCOMPARE(rig.fx().parameterValues(), (QList<int> { 512, 1023, 0 }));
    QCOMPARE(rig.fx().parameterAssignment(0), 0);
    // The assignment 255 sits at control position 12, while 0 and 11 keep their own numbers as
    // positions.
    QCOMPARE(rig.fx().parameterAssignment(1), 255);
    QCOMPARE(rig.fx().parameterAssignment(2), 11);
    QCOMPARE(rig.fx().parameter(0)->assignPosition(), 0);
    QCOMPARE(rig.fx().parameter(1)->assignPosition(), 12);
    QCOMPARE(rig.fx().parameter(2)->assignPosition(), 11);
    QCOMPARE(rig.fx().reverseParameter(2), 1);
    QVERIFY(rig.fx().parameter(2)->isReverseChecked());
    QVERIFY(!rig.fx().parameter(0)->isReverseChecked());

    // The two knobs that moved and the reverse box that changed; assignments
    // wait for Assign.
    const QByteArray expected
        = rig.parameterMessage(0, 0x00400000) + rig.parameterMessage(1, 0x007FE000) + QByteArray::fromHex("080102");
    // Compared as spaced hex, so a mismatch prints readable bytes.
    QCOMPARE(rig.device->written().toHex(' '), expected.toHex(' '));

    const QStringList log = rig.fixture.log().lines();
    // The first log line is the whole file as read, with every line end shown as CR LF.
    QCOMPARE(log.first(),
        QStringLiteral("0005\r\n03\r\n03\r\n00400000\r\n007FE000\r\n00000000\r\n00\r\nFF\r\n0B\r\n0\r\n0\r\n1\r\n"));
    const QStringList steps = { QStringLiteral("FX number: 0005"), QStringLiteral("FX version: 03"),
        QStringLiteral("Num of Parameters: 03"), QStringLiteral("parameters data:"), QStringLiteral("0: 00400000"),
        QStringLiteral("1: 007FE000"), QStringLiteral("2: 00000000"), QStringLiteral("assignment data:"),
        QStringLiteral("0: 00"), QStringLiteral("1: FF"), QStringLiteral("2: 0B"), QStringLiteral("reverse data:"),
        QStringLiteral("0: 0"), QStringLiteral("1: 0"), QStringLiteral("2: 1") };
    // Each step is searched from where the previous one was found, so the steps must appear in
    // this order, though other lines may sit between them.
    qsizetype at = 0;
    for (const QString &step : steps) {
        at = log.indexOf(step, at);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing or out of order: ") + step));
    }
    // With no readbacks, the LED section is not logged.
    QVERIFY(!log.contains(QStringLiteral("LED assignment:")));
}

void TestPresets::headerMismatches_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("lastLog");
    QTest::newRow("effect") << QByteArray("0006\r03\r03\r")
                            << "Loaded configuration does not match the effect currently stored on pedal"
                            << "FX number: 0006";
    QTest::newRow("version") << QByteArray("0005\r04\r03\r")
                             << "Loaded configuration does not match the effect version currently stored on pedal"
                             << "FX version: 04";
    QTest::newRow("parameters") << QByteArray("0005\r03\r04\r") << "Number of parameters mismatch"
                                << "Num of Parameters: 04";
}

void TestPresets::headerMismatches()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, message);
    QFETCH(QString, lastLog);
    PresetRig rig;
    rig.readBack(NeutralSettings);
    QByteArray bytes = ExampleFile;
    // Replaces the 11 header bytes after the 3-byte mark, 0005 CR 03 CR 03 CR, with another
    // 11-byte header.
    bytes.replace(3, 11, header);
    const QString path = rig.presetPath(QStringLiteral("Other.txt"));
    QVERIFY(writeFile(path, bytes));
    rig.fixture.dialogs.reset();
    rig.load(path);

    // Reading the file succeeds and is reported first; the mismatch follows as a second message.
    QCOMPARE(rig.fixture.dialogs.informations,
        (QStringList { QStringLiteral("File loaded successfully: ") + path, message }));
    QVERIFY(!rig.loaded);
    // Logging stops at the mismatched field, so that field is the last log line.
    QCOMPARE(rig.fixture.log().lines().last(), lastLog);
    // Nothing is sent, and the neutral knobs and assignments stay as they were.
    QVERIFY(rig.device->written().isEmpty());
    QCOMPARE(rig.knobs(), (std::array<int, 3> { 0, 0, 0 }));
    QCOMPARE(rig.fx().parameterAssignment(0), 255);
}

void TestPresets::malformedFilesAreRefusedWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    QByteArray trailingSpace = ExampleFile;
    trailingSpace.replace("00400000\r", "00400000 \r");
    QTest::newRow("trailing space") << trailingSpace << "Line 4";
    QTest::newRow("short file") << ExampleFile.left(ExampleFile.indexOf("FF\r")) << "Line 8";
    QByteArray badHex = ExampleFile;
    badHex.replace("007FE000", "007FG000");
    QTest::newRow("bad hex") << badHex << "Line 5";
    QByteArray badReverse = ExampleFile;
    badReverse.replace("0\r1\r", "0\r2\r");
    QTest::newRow("bad reverse flag") << badReverse << "Line 12";
    QTest::newRow("header cut") << QByteArray("\xEF\xBB\xBF"
                                              "0005\r03\r")
                                << "Line 3";
    QTest::newRow("empty file") << QByteArray() << "Line 1";
}

void TestPresets::malformedFilesAreRefusedWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    PresetRig rig;
    rig.readBack(NeutralSettings);
    const QString path = rig.presetPath(QStringLiteral("Broken.txt"));
    QVERIFY(writeFile(path, bytes));
    rig.fixture.dialogs.reset();
    rig.load(path);

    // Two messages come out, and the last one names the failing line.
    QCOMPARE(rig.fixture.dialogs.informations.size(), 2);
    QVERIFY(!rig.loaded);
    const QString message = rig.fixture.dialogs.informations.last();
    QVERIFY2(
        message.contains(line + QLatin1Char(' ')) || message.contains(line + QLatin1Char(':')), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("nothing was changed")));
    QVERIFY(rig.device->written().isEmpty());
    QCOMPARE(rig.knobs(), (std::array<int, 3> { 0, 0, 0 }));
    QCOMPARE(rig.fx().parameterValues(), (QList<int> { 0, 0, 0 }));
    QCOMPARE(rig.fx().parameterAssignment(2), 255);
    QCOMPARE(rig.fx().reverseParameter(2), 0);
    // The parameter section never reaches the log, so the body is validated before it is logged or
    // applied.
    QVERIFY(!rig.fixture.log().contains(QStringLiteral("parameters data:")));
}

void TestPresets::closedWindowDoesNothing()
{
    PresetRig rig;
    const QString path = rig.presetPath(QStringLiteral("Example.txt"));
    QVERIFY(writeFile(path, ExampleFile));
    // With the parameter window closed, both save and load refuse before any dialog opens or any
    // request is sent.
    rig.fx().close();
    QVERIFY(!rig.fx().isOpen());
    rig.device->writes.clear();

    rig.saved = rig.loaded = true;
    rig.save(rig.presetPath(QStringLiteral("Closed.txt")));
    // No path is queued, because no dialog should open.
    rig.load(QString());
    QVERIFY(!rig.saved);
    QVERIFY(!rig.loaded);

    QVERIFY(rig.fixture.dialogs.fileDialogTitles.isEmpty());
    QCOMPARE(rig.fixture.dialogs.informations.size(), 2);
    for (const QString &m : rig.fixture.dialogs.informations)
        QVERIFY2(m.contains(QStringLiteral("parameter window is closed")), qPrintable(m));
    QVERIFY(rig.device->written().isEmpty());
    QVERIFY(!QFile::exists(rig.presetPath(QStringLiteral("Closed.txt"))));
}

void TestPresets::loadCancelledOrUnreadable()
{
    PresetRig rig;
    rig.readBack(NeutralSettings);
    rig.fixture.dialogs.reset();
    rig.loaded = true;
    rig.load(QString()); // cancelled
    QVERIFY(!rig.loaded);
    // A cancelled load shows no message, yet the preset folder exists afterwards.
    QVERIFY(rig.fixture.dialogs.informations.isEmpty());
    QVERIFY(QFileInfo(rig.presetFolder()).isDir());

    rig.load(rig.presetFolder()); // a folder cannot be read as a file
    QCOMPARE(rig.fixture.dialogs.informations.size(), 1);
    // The prefix is followed by the reason the read failed.
    QVERIFY(rig.fixture.dialogs.informations.first().startsWith(QStringLiteral("Error loading file: ")));
    QVERIFY(rig.device->written().isEmpty());
    QCOMPARE(rig.knobs(), (std::array<int, 3> { 0, 0, 0 }));
}

void TestPresets::simulatedPedalRoundTripWithReadback()
{
    // "Analog Delay" (number 5): four knobs, a switch, a selector and one
    // readback LED, linked as the user links it.
    PedalRig<CoreFixture> rig({ 5, 3, 4 });
    CoreFixture &fixture = rig.fixture;
    EditorCore &core = rig.core();
    ParameterModel &fx = core.parameters();
    // After linking, the parameter window is open on the stored effect, with one readback.
    rig.link();
    QVERIFY(fx.isOpen());
    QCOMPARE(core.state().storedEffectName(), QStringLiteral("Analog Delay"));
    QCOMPARE(fx.numReadbacks(), 1);
    const int n = fx.numParameters();

    // The user moves the first knob and shows the LFO on the red LED.
    fx.setKnob(0, 700);
    // LED 0 is set to code 2. assign sends the changes, and run gives the simulated pedal time to
    // apply them.
    fx.setLed(0, 2);
    auto assign = fx.assign();
    QVERIFY(fixture.finish(assign));
    fixture.run(50);
    // The pedal holds position 700 as 700 shifted left by 13, which the file writes as 00578000.
    QCOMPARE(rig.sim->pedal().parameterField(0), quint32(700) << 13);
    QCOMPARE(int(rig.sim->pedal().ledCode(0)), 2);

    const QString path = QDir(core.folder().presetFolder()).filePath(QStringLiteral("Delay.txt"));
    fixture.dialogs.fileAnswers << path;
    auto saving = core.presets().save();
    QVERIFY(fixture.finish(saving));
    const QByteArray saved = readFile(path);
    // Dropping the 3-byte mark and splitting on CR gives one entry per line, plus an empty one
    // after the final CR.
    const QList<QByteArray> lines = saved.mid(3).split('\r');
    QCOMPARE(lines.size(), 3 + 3 * n + 1 + 1); // the split leaves an empty tail
    QCOMPARE(lines.at(0), QByteArray("0005"));
    QCOMPARE(lines.at(1), QByteArray("03"));
    QCOMPARE(lines.at(2).toInt(nullptr, 16), n);
    QCOMPARE(lines.at(3), QByteArray("00578000"));
    // Index 3 + 3n is the first line after the n reverse flags, which is the readback's LED, 02.
    QCOMPARE(lines.at(3 + 3 * n), QByteArray("02"));

    // The knob moves again on the pedal's side of the story; the load puts it back.
    fx.setKnob(0, 100);
    fixture.run(50);
    QCOMPARE(rig.sim->pedal().parameterField(0), quint32(100) << 13);
    fx.setLed(0, 4);
    fixture.log().clear();
    fixture.dialogs.fileAnswers << path;
    // load is started without being awaited; settle and run let it finish and reach the pedal.
    core.presets().load();
    QVERIFY(fixture.settle());
    fixture.run(50);

    // The knob, the pedal's field and the LED all return to the saved 700 and 2.
    QCOMPARE(fx.parameter(0)->position(), 700);
    QCOMPARE(rig.sim->pedal().parameterField(0), quint32(700) << 13);
    QCOMPARE(fx.readbackLed(0), 2);
    QCOMPARE(fx.readback(0)->ledPosition(), 2);
    const QStringList log = fixture.log().lines();
    // The LED section is logged after the reverse section, with readback 0 at code 02.
    const qsizetype led = log.indexOf(QStringLiteral("LED assignment:"));
    QVERIFY(led > log.indexOf(QStringLiteral("reverse data:")));
    QCOMPARE(log.value(led + 1), QStringLiteral("0: 02"));
}

// Unlike the appless main of the format tests, this creates an application object, which the core
// and its fixture run under.
QTEST_MAIN(TestPresets)
#include "tst_presets.moc"
