// The program start, the main window, the debug console and the transport.
#include "support/EditorFixture.h"
#include "support/FakeBackend.h"

#include "browsing/ui/EffectInfoWindow.h"
#include "core/ui/ToggleSwitch.h"
#include "editor/EditorObjects.h"
#include "editor/ui/ParameterWindow.h"
#include "firmware/ui/FirmwareWindow.h"
#include "shell/ui/DebugConsole.h"
#include "shell/ui/MainWindow.h"
#include "updates/ui/NewVersionDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

// Checks the editor's start-up state and its shell through EditorFixture. Each test builds a fresh
// fixture, may write files into its settings folder before start(), then finds windows, controls
// and menu actions by object name and inspects the core objects behind them. Data-driven tests
// pair a _data function with the test of the same name, and QFETCH reads one row per run. Console
// checks push lines through the core's DiagnosticLog and call flush() before reading the view. The
// closing tests observe what goes out through FakeBackend and the fixture's dialog and platform
// records.
class TestSpine : public QObject
{
    Q_OBJECT

private:
    // A file that can't be opened reads as the marker "<missing>", so an absent file is told apart
    // from an empty one when the comparison fails.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        // Parent folders are made first, so files can be placed in the settings folder before
        // start() has created it; a failed open records the failure and returns from this helper
        // only.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void startCreatesTheWindowsOnlyMainShown()
    {
        EditorFixture fx;
        fx.start();
        EditorApp &app = *fx.app;
        // The windows, captions and sizes lists are matched by index, so an entry added to one
        // needs the same place in the other two; index 4, the effect-info window, is expected to
        // have an empty title.
        const QList<QWidget *> windows = { app.mainWindow(), app.firmwareWindow(), app.debugConsole(),
            app.parameterWindow(), app.effectInfoWindow(), app.newVersionDialog() };
        const QStringList captions
            = { "Strell X Editor", "Firmware Upgrade", "Debug Console", "FX Parameters", "", "New Version" };
        const QList<QSize> sizes
            = { { 400, 392 }, { 160, 144 }, { 506, 676 }, { 373, 480 }, { 612, 640 }, { 282, 151 } };
        for (int i = 0; i < windows.size(); ++i) {
            QVERIFY(windows[i]);
            QCOMPARE(windows[i]->windowTitle(), captions[i]);
            QCOMPARE(windows[i]->size(), sizes[i]);
            // i == 0 holds only for the main window, so every other window must already exist with
            // its final title and size yet stay hidden after start().
            QCOMPARE(windows[i]->isVisible(), i == 0);
        }
    }

    void mainWindowControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("enabled");
        // The name column is an object name looked up under the main window; text is compared only
        // when the widget is a button or label, so the list and menu-bar rows carry an empty text
        // that is never checked.
        QTest::newRow("device") << "lblDeviceName"
                                << "Device Name: " << QRect(9, 39, 174, 17) << true;
        QTest::newRow("upload") << "btnUpload"
                                << "Upload Selected Effect" << QRect(7, 70, 168, 36) << false;
        QTest::newRow("status") << "lblStatus"
                                << "Status: " << QRect(7, 105, 174, 17) << true;
        QTest::newRow("open") << "btnOpenEffect"
                              << "Get FX Stored on Pedal" << QRect(8, 132, 168, 25) << false;
        QTest::newRow("request") << "btnRequest"
                                 << "Request Settings from Pedal" << QRect(8, 165, 169, 25) << false;
        QTest::newRow("assign") << "btnAssign"
                                << "Assign" << QRect(9, 198, 168, 25) << false;
        QTest::newRow("store") << "btnStoreSettingsOnPedal"
                               << "Store Settings On Pedal" << QRect(9, 231, 169, 25) << false;
        QTest::newRow("info") << "btnGetFXInfo"
                              << "?" << QRect(158, 361, 25, 23) << false;
        QTest::newRow("categories") << "lstCategory"
                                    << "" << QRect(191, 28, 200, 137) << true;
        QTest::newRow("effects") << "lstEffects"
                                 << "" << QRect(191, 173, 200, 211) << true;
        QTest::newRow("menubar") << "MenuBar1"
                                 << "" << QRect(0, 0, 400, 24) << true;
    }

    void mainWindowControls()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QRect, geometry);
        QFETCH(bool, enabled);
        EditorFixture fx;
        fx.start();
        // findChild searches all descendants and returns one match, so each name in the table must
        // be unique under the main window.
        auto *w = fx.app->mainWindow()->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        // geometry() is relative to the widget's parent, so these rectangles hold only for the
        // parent each control has after start().
        QCOMPARE(w->geometry(), geometry);
        QCOMPARE(w->isEnabled(), enabled);
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(b->text(), text);
        if (auto *l = qobject_cast<QLabel *>(w))
            QCOMPARE(l->text(), text);
    }

    void menusAndTimersAtStart()
    {
        EditorCore::Options options = EditorFixture::testOptions();
        // Turning this option on is what makes isCheckScheduled() expected true below; the other
        // test options stay as testOptions() gives them.
        options.checkVersionAtStart = true;
        EditorFixture fx({}, options);
        fx.start();
        for (const char *off : { "menuLoadConfiguration", "menuSaveConfiguration", "menuLoadIR", "menuDisconnect",
                 "menuStartFirmwareUpgrade", "menuAppVersion" })
            QVERIFY2(!fx.action(off)->isEnabled(), off);
        for (const char *on : { "menuScan", "menuFirmwareUpgradeMode", "menuEraseSettings" })
            QVERIFY2(fx.action(on)->isEnabled(), on);
        QVERIFY(!fx.control<QMenu>("menuMIDI")->isEnabled());
        QVERIFY(!fx.control<QMenu>("menuMode")->isEnabled());
        QVERIFY(!fx.action("menuStartFirmwareUpgrade")->isVisible());
        // The compared text has two spaces after the colon; QCOMPARE matches it exactly.
        QCOMPARE(fx.action("menuAppVersion")->text(), QStringLiteral("Editor Version:  1.6"));
        QCOMPARE(fx.action("menuFirmwareVersion")->text(), QStringLiteral("Firmware Version:"));
        QCOMPARE(fx.action("menuNewAppVersion")->text(), QStringLiteral("New version available:"));
        auto *live = fx.control<QGroupBox>("lblLive");
        QVERIFY(!live->isEnabled());
        QCOMPARE(live->title(), QStringLiteral("Live OFF"));
        QVERIFY(!fx.control<ToggleSwitch>("swLive")->isOn());
        for (const char *bank : { "rdbtnBank1", "rdbtnBank2", "rdbtnBank3" })
            QVERIFY(!fx.control<QRadioButton>(bank)->isChecked());
        EditorCore &core = fx.core();
        // The pedal's own messages are not read before a link.
        QVERIFY(!core.session().isListening());
        // Both delays are pinned here, and at start only the version check is scheduled, not the
        // automatic settings request.
        QCOMPARE(PedalSettings::AutomaticRequestMs, 2000);
        QVERIFY(!core.settings().isAutomaticRequestScheduled());
        QCOMPARE(VersionCheck::StartDelayMs, 1000);
        QVERIFY(core.versionCheck().isCheckScheduled());
        QVERIFY(!core.transport().showsErrors());
        QCOMPARE(core.state().requiredFirmwareVersion(), 4u);
    }

    void firstStartCreatesSettings()
    {
        EditorFixture fx;
        // The folder must not exist before start(), so its creation and the two default files
        // below come from the first start alone.
        QVERIFY(!QDir(fx.settingsFolder()).exists());
        fx.start();
        QVERIFY(QDir(fx.settingsFolder()).exists());
        QCOMPARE(readFile(fx.settingsFolder() + "/Mode.txt"), QByteArray("PRESET"));
        QCOMPARE(readFile(fx.settingsFolder() + "/ShowMessageVersionAtStartup.txt"), QByteArray("YES"));
        QVERIFY(fx.action("menuModePreset")->isChecked());
        QVERIFY(!fx.action("menuModeBank")->isChecked());
        QVERIFY(!fx.control<QGroupBox>("lblBankNum")->isEnabled());
        QVERIFY(!fx.core().state().bankMode());
    }

    void modeFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("bankMode");
        QTest::addColumn<bool>("presetChecked");
        QTest::addColumn<bool>("bankChecked");
        QTest::addColumn<bool>("groupEnabled");
        QTest::addColumn<bool>("bank1");
        // Only the exact bytes BANK turn bank mode on with Bank 1 checked, and PRESET keeps preset
        // mode. Other content, such as BANK with a CRLF or lower case, leaves both mode actions
        // unchecked and bankMode false, yet the bank group enabled.
        QTest::newRow("BANK") << QByteArray("BANK") << true << false << true << true << true;
        QTest::newRow("PRESET") << QByteArray("PRESET") << false << true << false << false << false;
        QTest::newRow("BANK with line end") << QByteArray("BANK\r\n") << false << false << false << true << false;
        QTest::newRow("lower case") << QByteArray("bank") << false << false << false << true << false;
    }

    void modeFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, bankMode);
        QFETCH(bool, presetChecked);
        QFETCH(bool, bankChecked);
        QFETCH(bool, groupEnabled);
        QFETCH(bool, bank1);
        EditorFixture fx;
        // Written before start() so the mode is read at start-up.
        writeFile(fx.settingsFolder() + "/Mode.txt", content);
        fx.start();
        QCOMPARE(fx.core().state().bankMode(), bankMode);
        QCOMPARE(fx.action("menuModePreset")->isChecked(), presetChecked);
        QCOMPARE(fx.action("menuModeBank")->isChecked(), bankChecked);
        QCOMPARE(fx.control<QGroupBox>("lblBankNum")->isEnabled(), groupEnabled);
        QCOMPARE(fx.control<QRadioButton>("rdbtnBank1")->isChecked(), bank1);
        QCOMPARE(readFile(fx.settingsFolder() + "/Mode.txt"), content); // read, never rewritten
    }

    void consoleKey_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        // Ctrl and Shift together open the console and an extra Alt doesn't stop it; either one
        // alone leaves the console hidden.
        QTest::newRow("ctrl+shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
        QTest::newRow("ctrl+alt+shift") << int(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier) << true;
        QTest::newRow("ctrl") << int(Qt::ControlModifier) << false;
        QTest::newRow("shift") << int(Qt::ShiftModifier) << false;
    }

    void consoleKey()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        EditorFixture fx;
        fx.start();
        // Logged while the console is hidden, so the check below shows that earlier text appears
        // once it opens.
        fx.core().log().printLine(QStringLiteral("written while hidden"));
        // The key goes to a list in the main window, not to the console, so the shortcut has to
        // work from the main window's controls.
        QTest::keyClick(fx.control<QListWidget>("lstCategory"), Qt::Key_P, Qt::KeyboardModifiers(modifiers));
        DebugConsole *console = fx.app->debugConsole();
        QCOMPARE(console->isVisible(), opens);
        if (opens) {
            console->flush();
            QVERIFY(console->logView()->toPlainText().contains(QStringLiteral("written while hidden")));
        }
    }

    void enableEditorObjects()
    {
        EditorFixture fx;
        fx.start();
        const QList<QWidget *> widgets = { fx.button("btnUpload"), fx.button("btnStoreSettingsOnPedal"),
            fx.button("btnAssign"), fx.button("btnRequest"), fx.control<QWidget>("lstEffects"),
            fx.button("btnOpenEffect"), fx.control<QWidget>("lblBankNum"), fx.control<QWidget>("lstCategory") };
        const QList<QObject *> menus = { fx.action("menuLoadConfiguration"), fx.action("menuSaveConfiguration"),
            fx.action("menuLoadIR"), fx.control<QMenu>("menuMIDI"), fx.control<QMenu>("menuMode") };
        // On, off, on tests both directions and that enabling again after disabling restores every
        // control.
        for (bool on : { true, false, true }) {
            ::enableEditorObjects(fx.core().actions(), fx.core().parameters(), on);
            for (QWidget *w : widgets)
                QCOMPARE(w->isEnabled(), on);
            for (QObject *o : menus)
                QCOMPARE(o->property("enabled").toBool(), on);
            // swLive is expected enabled only when on and its lblLive group is enabled too, so it
            // is kept out of the plain widgets list.
            QCOMPARE(
                fx.control<ToggleSwitch>("swLive")->isEnabled(), on && fx.control<QGroupBox>("lblLive")->isEnabled());
        }
    }

    void consoleLog()
    {
        EditorFixture fx;
        fx.start();
        DebugConsole &console = *fx.app->debugConsole();
        DiagnosticLog &log = fx.core().log();
        console.show();
        QScrollBar *bar = console.logView()->verticalScrollBar();
        // Two hundred lines overflow the view, so value equal to maximum really means it scrolled
        // to the bottom.
        for (int i = 0; i < 200; ++i)
            log.printLine(QStringLiteral("line %1").arg(i));
        log.printLine(QString());
        console.flush();
        // An empty printLine still adds a line, recorded last in the fixture's log.
        QCOMPARE(fx.log().lines().last(), QString());
        QCOMPARE(bar->value(), bar->maximum());

        // UP, then appendLine: the view stays at the top.
        console.findChild<QPushButton *>(QStringLiteral("btnScrollTop"))->click();
        log.appendLine(QStringLiteral("appended"));
        console.flush();
        QCOMPARE(bar->value(), 0);

        // "scroll" unchecked: printLine appends without moving the view.
        auto *scroll = console.findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
        scroll->setChecked(false);
        log.printLine(QStringLiteral("quiet"));
        console.flush();
        QCOMPARE(bar->value(), 0);
        scroll->setChecked(true);
        log.printLine(QStringLiteral("loud"));
        console.flush();
        QCOMPARE(bar->value(), bar->maximum());
        // With fewer lines than MaxLines, the view holds one block per logged line, so the two
        // counts match.
        QCOMPARE(console.logView()->blockCount(), fx.log().lineCount());

        // "Clear" empties the view; the run's log file keeps every line.
        console.findChild<QPushButton *>(QStringLiteral("btnClear"))->click();
        console.flush();
        QVERIFY(console.logView()->toPlainText().isEmpty());
        // Flushed first so every buffered line is in the file before it is read.
        fx.core().runLog().flush();
        QFile file(fx.core().runLog().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> written = file.readAll().split('\n');
        QVERIFY(written.contains("loud"));
        QVERIFY(written.contains("line 199"));
    }

    // The view keeps the last 20,000 lines, so a whole EEPROM dump fits.
    void consoleKeepsTheLatestLines()
    {
        EditorFixture fx;
        fx.start();
        DebugConsole &console = *fx.app->debugConsole();
        for (int i = 0; i < DebugConsole::MaxLines + 500; ++i)
            fx.core().log().appendLine(QStringLiteral("line %1").arg(i));
        console.flush();
        QCOMPARE(console.logView()->blockCount(), DebugConsole::MaxLines);
        QVERIFY(console.logView()->toPlainText().endsWith(QStringLiteral("line %1").arg(DebugConsole::MaxLines + 499)));
    }

    void closingSendsLiveOff()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto device = backend->add("SER1");
        EditorFixture fx({ backend });
        fx.start();
        // An open device gives close() something to write to.
        QVERIFY(fx.core().transport().openBySerialNumber(QStringLiteral("SER1")) == FT_OK);
        fx.app->mainWindow()->close();
        // Closing writes exactly these three bytes and nothing else since the open, then asks the
        // platform to quit exactly once.
        QCOMPARE(device->written(), QByteArray::fromHex("0A0000"));
        QCOMPARE(fx.platform.quitCalls, 1);
    }

    void closingWithoutDeviceFollowsErrorSwitch()
    {
        EditorFixture fx;
        fx.start();
        fx.core().close();
        QVERIFY(fx.dialogs.shown.isEmpty()); // errors are off until the pedal's messages are first read
        fx.core().transport().setShowErrors(true);
        fx.core().close();
        // With errors on, the same close without an open device now shows exactly one dialog for
        // the failed write.
        QCOMPARE(fx.dialogs.shown, QStringList { QStringLiteral("FT_Write - Invalid handle...") });
    }
};

// QTEST_MAIN rather than the GUI-less form, because these tests create widgets and need a
// QApplication.
QTEST_MAIN(TestSpine)
#include "tst_spine.moc"
