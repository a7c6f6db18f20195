// The preset library panel: the presets and backups with their effect, date
// and whether they fit the pedal's effect; the text and effect filters; it
// follows the folders while open; double-click loads, also a preset for
// another effect, whose effect is uploaded first; rename in place; Move to
// Trash.
#include "support/EditorFixture.h"
#include "support/PedalRig.h"

#include "catalogue/ResourceStore.h"
#include "editor/ui/ParameterWindow.h"
#include "library/ui/PresetLibraryWindow.h"
#include "presets/PresetFile.h"
#include "protocol/HexText.h"
#include "sim/SimulatedBackend.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Effect numbers as written into preset files and compared with the simulated pedal's
// effectNumber().
constexpr int AnalogDelay = 5;
constexpr int AutoWah = 0x1A;
// Expected as the first write after the library opens, ahead of the values of a loaded preset.
const QByteArray Identify("\x06\x00", 2);

// Reads the effect's catalogue resource, turns its first line from hex text into bytes and returns
// the byte at offset 127 as the effect's version; an image shorter than 128 bytes gives -1, and a
// missing resource falls back to an empty byte array.
int catalogueVersion(const QString &effect)
{
    const QStringList lines
        = splitResourceLines(ResourceStore::load(format_resource_name(effect)).value_or(QByteArray()));
    const QByteArray image = HexText::toBytes(lines.value(0));
    // The cast to quint8 keeps a byte above 127 from coming out negative through a signed char.
    return image.size() > 127 ? quint8(image.at(127)) : -1;
}

// Builds a preset file image: each value gets its own value field with assignment 255 and reverse
// off, and `readbacks` entries of 255 go into leds, so the value count decides how many parameters
// the preset carries.
QByteArray preset(int effect, int version, const QList<int> &values, int readbacks)
{
    PresetFile::PresetData data;
    data.effectNumber = quint16(effect);
    data.effectVersion = quint8(version);
    for (int v : values) {
        data.valueFields << PresetFile::valueField(v);
        data.assignments << 255;
        data.reverse << false;
    }
    for (int r = 0; r < readbacks; ++r)
        data.leds << 255;
    return PresetFile::compose(data);
}

// Builds the bytes the editor is expected to send for one parameter: 0x01, the pedal's address for
// that index high byte first, then the value shifted left by 13 as four bytes high first; 300
// gives the field 0x00258000, so the message is seven bytes ending 00 25 80 00.
QByteArray parameterMessage(SimulatedPedal &pedal, int index, quint32 value)
{
    QByteArray m(1, '\x01');
    const quint16 address = pedal.parameterAddress(index);
    m += char(address >> 8);
    m += char(address & 0xFF);
    const quint32 field = value << 13;
    for (int shift = 24; shift >= 0; shift -= 8)
        m += char((field >> shift) & 0xFF);
    return m;
}

// Automatic backups are on, and the wall clock starts at a fixed time and moves on one second per
// call, so successive backups get names one second apart.
EditorCore::Options libraryOptions()
{
    EditorCore::Options options = EditorFixture::testOptions();
    options.automaticBackups = true;
    // The counter sits behind a shared_ptr so every copy of the lambda advances the same count.
    auto seconds = std::make_shared<int>(0);
    options.wallClock = [seconds] { return QDateTime(QDate(2025, 3, 14), QTime(18, 4, 0)).addSecs((*seconds)++); };
    return options;
}

// Linked to "Analog Delay" with three presets and a backup on disk, the
// library open.
struct LibraryRig : PedalRig<EditorFixture>
{
    // Files are written and the backup made before the library opens, so its first read of the
    // folders already holds them; the backup takes the clock's first reading, which is the time
    // its listed name carries.
    LibraryRig()
        : PedalRig<EditorFixture>(Pedal(), libraryOptions())
    {
        link();
        QDir().mkpath(presetFolder());
        // Fits the linked pedal: Analog Delay at version 3 with six values, of which only the
        // first two are set.
        write(QStringLiteral("Soft Delay"), preset(AnalogDelay, 3, { 300, 400, 0, 0, 0, 0 }, 1),
            QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
        // Uses the catalogue's own Auto Wah version, so loading it needs an effect upload but no
        // version mismatch.
        write(QStringLiteral("Wah Sweep"),
            preset(AutoWah, catalogueVersion(QStringLiteral("Auto Wah")), { 512, 1023, 0, 1024, 512 }, 0),
            QDateTime(QDate(2025, 3, 12), QTime(9, 0)));
        // Plain text that no preset parser can read, listed as "(not a preset)".
        write(QStringLiteral("Notes"), "hello", QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
        backup = core()
                     .backupStore()
                     .write(preset(AnalogDelay, 3, { 50, 0, 0, 0, 0, 0 }, 1), QStringLiteral("Analog Delay"),
                         QStringLiteral("Store Settings"))
                     .path;
        fixture.action("menuPresetLibrary")->trigger();
        QVERIFY(window().isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        // Cleared after setup, so checks on the writes start from the open library.
        clearRecords();
    }

    QString presetFolder() { return core().folder().presetFolder(); }
    // Every preset lives in the preset folder as the name plus ".txt".
    QString path(const QString &name) { return QDir(presetFolder()).filePath(name + QStringLiteral(".txt")); }
    void write(const QString &name, const QByteArray &bytes, const QDateTime &modified)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Written out first, or closing would give the file the present time.
        QVERIFY(f.flush());
        // The modification times fix the order of the list: the backup, then Wah Sweep, Soft Delay
        // and Notes.
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    PresetLibraryWindow &window() { return *fixture.app->presetLibraryWindow(); }
    QTreeWidget *list() { return window().list(); }
    // Collects one column's text in display order, so it reflects both sorting and filtering.
    QStringList column(int c)
    {
        QStringList texts;
        for (int r = 0; r < list()->topLevelItemCount(); ++r)
            texts << list()->topLevelItem(r)->text(c);
        return texts;
    }
    // Double-clicks a file's row as a user would, then waits for the preset loader to finish and
    // the core to settle.
    void doubleClick(const QString &file)
    {
        const int row = window().rowOf(file);
        QVERIFY2(row >= 0, qPrintable(file));
        QTreeWidgetItem *item = list()->topLevelItem(row);
        // The centre of the row's rectangle, in viewport coordinates as the mouse events need.
        const QPoint at = list()->visualItemRect(item).center();
        // A double click comes after a press on the same row.
        QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
        // The load must already be running once the double click returns.
        QVERIFY(core().presetLoader().isRunning());
        QVERIFY(fixture.runUntil([this] { return !core().presetLoader().isRunning(); }));
        QVERIFY(fixture.settle());
        // The last messages on their way to the pedal.
        fixture.run(20);
    }

    QString backup;
};

} // namespace

// Each slot builds its own LibraryRig, so every test starts from the same three presets and one
// backup.
class TestLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void listsPresetsAndBackups();
    void filtersByTextAndEffect();
    void followsTheFoldersWhileOpen();
    void doubleClickLoadsAPreset();
    void presetForAnotherEffectUploadsItFirst();
    void renameInPlace();
    void moveToTrash();

private:
    // Outlives every slot, so HOME points at an existing folder for the whole run; QTemporaryDir
    // removes it when the test object goes.
    QTemporaryDir m_home;
};

void TestLibrary::initTestCase()
{
    // The desktop's trash lies in this test's own home.
    QVERIFY(m_home.isValid());
    // Set before any rig is built, so every path derived from HOME lands in the temporary folder.
    qputenv("HOME", m_home.path().toLocal8Bit());
    // The data folder does not exist yet: the library makes it.
    qputenv("XDG_DATA_HOME", QDir(m_home.path()).filePath(QStringLiteral("share")).toLocal8Bit());
}

// Fits is "yes" only for presets of the pedal's effect, Analog Delay; the Auto Wah preset and the
// unreadable file leave it empty.
void TestLibrary::listsPresetsAndBackups()
{
    LibraryRig rig;
    QCOMPARE(rig.window().windowTitle(), QStringLiteral("Preset Library"));
    QCOMPARE(rig.list()->headerItem()->text(PresetLibraryWindow::FitsColumn), QStringLiteral("Fits the pedal"));
    // Newest first; the backup's date is the time in its name.
    QCOMPARE(rig.column(PresetLibraryWindow::NameColumn),
        (QStringList { QStringLiteral("2025-03-14 18-04-00 - Analog Delay - Store Settings"),
            QStringLiteral("Wah Sweep"), QStringLiteral("Soft Delay"), QStringLiteral("Notes") }));
    QCOMPARE(rig.column(PresetLibraryWindow::EffectColumn),
        (QStringList { QStringLiteral("Analog Delay"), QStringLiteral("Auto Wah"), QStringLiteral("Analog Delay"),
            QStringLiteral("(not a preset)") }));
    QCOMPARE(rig.column(PresetLibraryWindow::KindColumn),
        (QStringList {
            QStringLiteral("Backup"), QStringLiteral("Preset"), QStringLiteral("Preset"), QStringLiteral("Preset") }));
    QCOMPARE(rig.column(PresetLibraryWindow::FitsColumn),
        (QStringList { QStringLiteral("yes"), QString(), QStringLiteral("yes"), QString() }));
    // The default locale, so the expected text matches whatever locale the run uses.
    const QLocale locale;
    // Row 2 is Soft Delay; its date cell is its file's modification time in short format.
    QCOMPARE(rig.column(PresetLibraryWindow::DateColumn).at(2),
        locale.toString(QDateTime(QDate(2025, 3, 10), QTime(9, 0)), QLocale::ShortFormat));
    QStringList effects;
    for (int i = 0; i < rig.window().effectFilter()->count(); ++i)
        effects << rig.window().effectFilter()->itemText(i);
    // The effect filter lists each effect once after "All effects"; "(not a preset)" is not
    // offered.
    QCOMPARE(effects,
        (QStringList { QStringLiteral("All effects"), QStringLiteral("Analog Delay"), QStringLiteral("Auto Wah") }));
}

// Text matching ignores case and also reaches backup names, and the text and effect filters must
// both match, so "soft" under Auto Wah lists nothing.
void TestLibrary::filtersByTextAndEffect()
{
    LibraryRig rig;
    struct Case
    {
        QString text;
        QString effect;
        QStringList names;
    };
    // The last case clears both filters and must bring back the full list in its order.
    const QList<Case> cases {
        { QStringLiteral("wah"), QStringLiteral("All effects"), { QStringLiteral("Wah Sweep") } },
        { QStringLiteral("SOFT"), QStringLiteral("All effects"), { QStringLiteral("Soft Delay") } },
        { QStringLiteral("store"), QStringLiteral("All effects"),
            { QStringLiteral("2025-03-14 18-04-00 - Analog Delay - Store Settings") } },
        { QString(), QStringLiteral("Analog Delay"),
            { QStringLiteral("2025-03-14 18-04-00 - Analog Delay - Store Settings"), QStringLiteral("Soft Delay") } },
        { QStringLiteral("soft"), QStringLiteral("Auto Wah"), {} },
        { QString(), QStringLiteral("All effects"),
            { QStringLiteral("2025-03-14 18-04-00 - Analog Delay - Store Settings"), QStringLiteral("Wah Sweep"),
                QStringLiteral("Soft Delay"), QStringLiteral("Notes") } },
    };
    // The effect is set before typing, and the text is typed key by key so the filter reacts to
    // edits as it would for a user.
    for (const Case &c : cases) {
        rig.window().effectFilter()->setCurrentText(c.effect);
        rig.window().textFilter()->clear();
        QTest::keyClicks(rig.window().textFilter(), c.text);
        QCOMPARE(rig.column(PresetLibraryWindow::NameColumn), c.names);
    }
}

// While open, the library lists files that appear and drops files that go; once closed it stops
// watching, and opening it again reads the folders afresh.
void TestLibrary::followsTheFoldersWhileOpen()
{
    LibraryRig rig;
    const QString fresh = rig.path(QStringLiteral("Fresh"));
    rig.write(QStringLiteral("Fresh"), preset(AnalogDelay, 3, { 1, 2, 3, 4, 0, 0 }, 1), QDateTime::currentDateTime());
    // The desktop tells the watcher; nothing is polled.
    QTRY_VERIFY_WITH_TIMEOUT(rig.window().rowOf(fresh) >= 0, 5000);
    QCOMPARE(rig.list()->topLevelItem(rig.window().rowOf(fresh))->text(PresetLibraryWindow::FitsColumn),
        QStringLiteral("yes"));
    QVERIFY(QFile::remove(fresh));
    QTRY_VERIFY_WITH_TIMEOUT(rig.window().rowOf(fresh) < 0, 5000);

    // Closed, it watches nothing; opened again, it reads the folders anew.
    rig.window().close();
    QVERIFY(!rig.core().library().isWatching());
    rig.write(QStringLiteral("Later"), preset(AnalogDelay, 3, { 0, 0, 0, 0, 0, 0 }, 1), QDateTime::currentDateTime());
    // Gives any pending notice a chance to arrive, so the next check is not passed by timing
    // alone.
    QCoreApplication::processEvents();
    QCOMPARE(rig.window().rowOf(rig.path(QStringLiteral("Later"))), -1);
    rig.fixture.action("menuPresetLibrary")->trigger();
    // Listed at once on reopening, without waiting for a notice.
    QVERIFY(rig.window().rowOf(rig.path(QStringLiteral("Later"))) >= 0);
}

// A preset for the pedal's own effect loads without a question, and only the parameters whose
// values differ are sent.
void TestLibrary::doubleClickLoadsAPreset()
{
    LibraryRig rig;
    SimulatedPedal &pedal = rig.sim->pedal();
    rig.doubleClick(rig.path(QStringLiteral("Soft Delay")));
    // The load's backup, then the two values that differ.
    QCOMPARE(rig.writes(),
        (QList<QByteArray> {
            Identify, QByteArray("\x02\x06", 2), parameterMessage(pedal, 0, 300), parameterMessage(pedal, 1, 400) }));
    // The pedal holds the sent value, 400 shifted into place.
    QCOMPARE(pedal.parameterField(1), 400u << 13);
    // The asterisk marks the parameters as changed since loading.
    QCOMPARE(rig.fixture.app->parameterWindow()->windowTitle(), QStringLiteral("Analog Delay v3 *"));
    QVERIFY(rig.fixture.dialogs.confirmations.isEmpty());
}

// A preset for another effect asks once, uploads that effect, then applies the preset's values and
// backs up both the old and the new state.
void TestLibrary::presetForAnotherEffectUploadsItFirst()
{
    LibraryRig rig;
    SimulatedPedal &pedal = rig.sim->pedal();
    // Read before the load, as the caption later must show this version.
    const int version = catalogueVersion(QStringLiteral("Auto Wah"));
    rig.doubleClick(rig.path(QStringLiteral("Wah Sweep")));
    QVERIFY(rig.fixture.settle());

    QCOMPARE(rig.fixture.dialogs.confirmations,
        QStringList { QStringLiteral("\"Wah Sweep\" was made for Auto Wah, and the pedal holds Analog Delay v3.\r\n"
                                     "Upload Auto Wah to the pedal first, then apply \"Wah Sweep\"?") });
    QCOMPARE(pedal.effectNumber(), AutoWah);
    QCOMPARE(pedal.parameterField(0), 512u << 13);
    QCOMPARE(pedal.parameterField(1), 1023u << 13);
    QCOMPARE(pedal.parameterField(2), 0u);
    QCOMPARE(pedal.parameterField(3), 1024u << 13);
    // The pedal's field after loading is checked as it stands, not as the preset's raw value.
    QCOMPARE(pedal.parameterField(4), 341u << 13);
    QCOMPARE(rig.core().parameters().caption(), QStringLiteral("Auto Wah v%1").arg(version));
    QCOMPARE(rig.fixture.app->parameterWindow()->knob(1)->value(), 1023);
    // The upload kept what the pedal had; the preset kept Auto Wah as it came.
    QVERIFY(QFile::exists(QDir(rig.core().backupStore().folderPath())
                              .filePath(QStringLiteral("2025-03-14 18-04-01 - Analog Delay - Upload Effect.txt"))));
    QVERIFY(QFile::exists(QDir(rig.core().backupStore().folderPath())
                              .filePath(QStringLiteral("2025-03-14 18-04-02 - Auto Wah - Load Preset.txt"))));
    // Which presets fit follows the pedal's new effect.
    const int wah = rig.window().rowOf(rig.path(QStringLiteral("Wah Sweep")));
    const int soft = rig.window().rowOf(rig.path(QStringLiteral("Soft Delay")));
    QCOMPARE(rig.list()->topLevelItem(wah)->text(PresetLibraryWindow::FitsColumn), QStringLiteral("yes"));
    QCOMPARE(rig.list()->topLevelItem(soft)->text(PresetLibraryWindow::FitsColumn), QString());
}

// Editing a name cell renames the file and keeps its bytes; a name with a slash, one already taken
// or an empty one brings one information dialog and puts the old name back.
void TestLibrary::renameInPlace()
{
    LibraryRig rig;
    const QString soft = rig.path(QStringLiteral("Soft Delay"));
    // Read before the rename so the renamed file can be compared byte for byte; a failed open
    // leaves an empty array.
    const QByteArray bytes = [&] {
        QFile f(soft);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QTreeWidgetItem *item = rig.list()->topLevelItem(rig.window().rowOf(soft));
    // Setting the text directly runs the same rename as editing the cell in place.
    item->setText(PresetLibraryWindow::NameColumn, QStringLiteral("Slow Delay"));
    const QString slow = rig.path(QStringLiteral("Slow Delay"));
    QVERIFY(!QFile::exists(soft));
    QFile renamed(slow);
    QVERIFY(renamed.open(QIODevice::ReadOnly));
    QCOMPARE(renamed.readAll(), bytes);
    QVERIFY(rig.window().rowOf(slow) >= 0);

    // A name that cannot be a file's, or one taken, changes nothing.
    for (const QString &bad : { QStringLiteral("Half/Time"), QStringLiteral("Wah Sweep"), QString() }) {
        // Reset for each bad name, so each must raise exactly one information dialog.
        rig.fixture.dialogs.reset();
        // The row is looked up again each time, as a rename may rebuild the list.
        item = rig.list()->topLevelItem(rig.window().rowOf(slow));
        item->setText(PresetLibraryWindow::NameColumn, bad);
        QCOMPARE(rig.fixture.dialogs.informations.size(), 1);
        QVERIFY(QFile::exists(slow));
        QCOMPARE(rig.list()->topLevelItem(rig.window().rowOf(slow))->text(PresetLibraryWindow::NameColumn),
            QStringLiteral("Slow Delay"));
    }
}

// The trash button acts on the current row: the file leaves the folder and the list without any
// information dialog and turns up in the desktop trash.
void TestLibrary::moveToTrash()
{
    LibraryRig rig;
    const QString notes = rig.path(QStringLiteral("Notes"));
    rig.list()->setCurrentItem(rig.list()->topLevelItem(rig.window().rowOf(notes)));
    QTest::mouseClick(rig.window().findChild<QPushButton *>(QStringLiteral("btnLibraryTrash")), Qt::LeftButton);
    QVERIFY(!QFile::exists(notes));
    QCOMPARE(rig.window().rowOf(notes), -1);
    QVERIFY(rig.fixture.dialogs.informations.isEmpty());
    // In the desktop's trash, not gone.
    const QString trashed
        = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Trash/files/Notes.txt"));
    QVERIFY2(QFile::exists(trashed), qPrintable(trashed));
}

QTEST_MAIN(TestLibrary)
#include "tst_library.moc"
