// The main window from the keyboard and the mouse: Alt keys on every menu,
// the standard shortcuts and the items they stand for, and WAV files dropped
// on the window.

#include "support/EditorFixture.h"
#include "support/PedalRig.h"

#include "shell/ui/Mnemonics.h"
#include "sim/SimulatedBackend.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {

using Rig = PedalRig<EditorFixture>;

// Encodes v least significant byte first, keeping only the low `bytes` bytes. For example,
// le(48000, 4) gives 80 BB 00 00, since 48000 is 0xBB80.
QByteArray le(quint32 v, int bytes)
{
    QByteArray out;
    for (int k = 0; k < bytes; ++k)
        out += char((v >> (8 * k)) & 0xFF);
    return out;
}

// A 24-bit mono WAV file at 48 kHz of `samples` samples.
QByteArray wavFile(int samples)
{
    // Each sample is i × 977, cut to 24 bits and stored as three little-endian bytes. For example,
    // sample 2 is 1954 = 0x0007A2, stored as A2 07 00. The values only need to vary; the drop
    // tests never check them.
    QByteArray data;
    for (int i = 0; i < samples; ++i)
        data += le(quint32(i * 977) & 0xFFFFFF, 3);
    // The 16-byte fmt chunk: format tag 1 (PCM), one channel, 48000 Hz, byte rate 48000 × 3 =
    // 144000, block align 3 and 24 bits per sample.
    const QByteArray fmt = le(1, 2) + le(1, 2) + le(48000, 4) + le(48000 * 3, 4) + le(3, 2) + le(24, 2);
    // For 1000 samples the data is 3000 bytes, so the body is 4 + 8 + 16 + 8 + 3000 = 3036 bytes.
    // The whole file is then 3044 bytes, the size the drop test expects in the summary.
    const QByteArray body = "WAVEfmt " + le(16, 4) + fmt + "data" + le(quint32(data.size()), 4) + data;
    // The RIFF size counts everything after the size field, which is exactly the body.
    return "RIFF" + le(quint32(body.size()), 4) + body;
}

// Returns the path only when every byte was written. It returns an empty string if the file cannot
// be opened or the write comes up short, so callers test isEmpty().
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// Alt keys and window shortcuts reach the window only once it is active. Callers QVERIFY the
// result before pressing keys, because a window that never becomes active yields nullptr.
QWidget *activeMainWindow(Rig &r)
{
    QWidget *w = r.fixture.app->mainWindow();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        return nullptr;
    return w;
}

// Drags `path` over the main window and drops it; true when the window took
// the drag.
bool dropFile(QWidget *window, const QString &path)
{
    // Both events hold a pointer to this data, so it must outlive both sendEvent calls.
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile(path) });
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    // A refused enter means the drop is never sent, as with a real drag. So a false result can
    // come from either event.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

} // namespace

using Setup = std::function<void(Rig &)>;
using Check = std::function<bool(Rig &)>;
// Lets the std::function aliases be used as QTest data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Check)

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void mnemonics_data();
    void mnemonics();
    void everyItemHasAnAltKey();
    void altFOpensFile();
    void newItems();
    void shortcuts_data();
    void shortcuts();
    void wavDroppedOnWindow();
    void wavDropRefused();
};

// The captions read as specified; each has its Alt key marked.
void TestMainWindow::mnemonics_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("marked");
    // Each row gives the object name, the caption as shown with the mark removed, and the full
    // text with its ampersand.
    const char *rows[][3] = {
        { "menuFile", "File", "&File" },
        { "menuConnection", "Connection", "&Connection" },
        { "menuSettings", "Settings", "&Settings" },
        { "menuFirmwareUpgrade", "Firmware Upgrade", "Firmware &Upgrade" },
        { "menuInfo", "Info", "&Info" },
        { "menuLoadConfiguration", "Load Configuration", "&Load Configuration" },
        { "menuSaveConfiguration", "Save Configuration", "&Save Configuration" },
        { "menuLoadIR", "Load IR", "Load &IR" },
        { "menuQuit", "Quit", "&Quit" },
        { "menuScan", "Scan and Link", "&Scan and Link" },
        { "menuDisconnect", "Unlink", "&Unlink" },
        { "menuRequest", "Request Settings from Pedal", "&Request Settings from Pedal" },
        { "menuUpload", "Upload Selected Effect", "Upload Selected &Effect" },
        { "menuLook", "Look", "&Look" },
        { "menuMIDI", "MIDI", "&MIDI" },
        { "menuMIDIchannel", "Channel", "&Channel" },
        { "menuMode", "Mode", "M&ode" },
        { "menuModePreset", "Preset Mode", "&Preset Mode" },
        { "menuModeBank", "FX Bank Mode", "&FX Bank Mode" },
        { "menuFirmwareUpgradeMode", "Upgrade Mode", "&Upgrade Mode" },
        { "menuStartFirmwareUpgrade", "Start Firmware Upgrade", "&Start Firmware Upgrade" },
        { "menuEraseSettings", "Erase Settings", "&Erase Settings" },
        { "menuSupport", "Support", "&Support" },
        { "menuUpdateNow", "Update Now", "&Update Now" },
        { "menuShowUpdateMsg", "Show Update Message", "Show Update &Message" },
        { "midiChannel0", "OMNI", "&OMNI" },
        { "midiChannel12", "12", "12" }, // every digit taken by 1 to 11: it shares "1"
        { "lookMenuItem4", "4", "&4" },
    };
    // The object name doubles as the row's tag, so a failure names the menu or item.
    for (const auto &row : rows)
        QTest::newRow(row[0]) << row[0] << row[1] << row[2];
}

void TestMainWindow::mnemonics()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, marked);
    EditorFixture fx;
    fx.start();
    QString text;
    // Menus are looked up first and their title is read. Anything else must be an action, whose
    // text holds the mark.
    if (auto *menu = fx.control<QMenu>(qPrintable(name)))
        text = menu->title();
    else if (QAction *action = fx.action(qPrintable(name)))
        text = action->text();
    else
        QFAIL("no such menu or item");
    QCOMPARE(Mnemonics::shownText(text), caption);
    // This row's marked column is not used: the text must be "&12", marked on the first digit
    // although another channel already uses "1".
    if (name == QLatin1String("midiChannel12"))
        QCOMPARE(text, QStringLiteral("&12"));
    else
        QCOMPARE(text, marked);
}

// Every title and command item carries a mark; within one menu no two
// letters repeat where the captions leave a choice. Only the lines the
// program writes (versions, serial numbers) are left as they are.
void TestMainWindow::everyItemHasAnAltKey()
{
    EditorFixture fx;
    fx.start();
    // Their text is produced at run time, so it must carry no ampersand at all.
    const QStringList lines { "menuAppVersion", "menuFirmwareVersion", "menuNewAppVersion", "menuSerialNumber" };
    // Held in a std::function so the lambda can call itself for submenus. Each call keeps its own
    // list of letters, so a letter is only compared within the same menu.
    std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &actions) {
        QStringList letters;
        for (QAction *a : actions) {
            if (a->isSeparator())
                continue;
            if (lines.contains(a->objectName())) {
                QVERIFY2(!a->text().contains(QLatin1Char('&')), qPrintable(a->text()));
                continue;
            }
            const qsizetype at = a->text().indexOf(QLatin1Char('&'));
            // The ampersand must be followed by a character: a trailing "&" fails here.
            QVERIFY2(at >= 0 && at + 1 < a->text().size(), qPrintable(a->text()));
            // Lowercased so that "F" and "f" count as the same Alt key.
            letters << a->text().mid(at + 1, 1).toLower();
            // A submenu's own letter belongs to its parent menu; its items are checked in a
            // separate call.
            if (QMenu *sub = a->menu())
                walk(sub->actions());
        }
        // The 17 MIDI channels cannot all have a letter of their own.
        if (letters.size() < 10)
            QCOMPARE(QSet<QString>(letters.begin(), letters.end()).size(), letters.size());
    };
    // Starts from the menu bar, so the titles are checked together and every menu below them on
    // its own.
    walk(fx.app->mainWindow()->menuBar()->actions());
}

void TestMainWindow::altFOpensFile()
{
    Rig r;
    QWidget *w = activeMainWindow(r);
    QVERIFY(w);
    auto *file = r.fixture.control<QMenu>("menuFile");
    // Focus sits on an ordinary widget, so the Alt keys must work from outside the menu bar.
    r.fixture.control<QListWidget>("lstCategory")->setFocus();
    QTest::keyClick(w, Qt::Key_F, Qt::AltModifier);
    // Menus open through the event loop, so the check retries until the menu is shown.
    QTRY_VERIFY(file->isVisible());
    // Closed first so that Alt+U goes to the window rather than to an open menu.
    file->close();
    QTest::keyClick(w, Qt::Key_U, Qt::AltModifier);
    QTRY_VERIFY(r.fixture.control<QMenu>("menuFirmwareUpgrade")->isVisible());
    r.fixture.control<QMenu>("menuFirmwareUpgrade")->close();
}

// Quit ends File after a separator; Request and Upload follow Unlink after a
// separator, usable exactly when their buttons are.
void TestMainWindow::newItems()
{
    Rig r;
    // Lists a menu's items by object name, with "-" for each separator, so that position and
    // grouping are compared together.
    auto names = [&r](const char *menu) {
        QStringList out;
        for (QAction *a : r.fixture.control<QMenu>(menu)->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return out;
    };
    // The first three File items are not pinned by this test.
    QCOMPARE(
        names("menuFile").mid(3), (QStringList { "-", "menuRestoreBackup", "menuPresetLibrary", "-", "menuQuit" }));
    QCOMPARE(names("menuFile").constLast(), QStringLiteral("menuQuit"));
    QCOMPARE(names("menuConnection"), (QStringList { "menuScan", "menuDisconnect", "-", "menuRequest", "menuUpload" }));

    // True when each menu item is enabled exactly when its button is.
    auto same = [&r] {
        return r.fixture.action("menuRequest")->isEnabled() == r.fixture.button("btnRequest")->isEnabled()
            && r.fixture.action("menuUpload")->isEnabled() == r.fixture.button("btnUpload")->isEnabled();
    };
    QVERIFY(!r.fixture.action("menuRequest")->isEnabled());
    QVERIFY(!r.fixture.action("menuUpload")->isEnabled());
    r.link();
    QVERIFY(r.fixture.action("menuRequest")->isEnabled());
    QVERIFY(r.fixture.action("menuUpload")->isEnabled());
    QVERIFY(same());
    // Held off with the buttons while an exchange runs.
    r.core().settings().requestSettings();
    QVERIFY(r.core().session().isBusy());
    QVERIFY(!r.fixture.action("menuRequest")->isEnabled());
    QVERIFY(same());
    QVERIFY(r.fixture.settle());
    QVERIFY(same());

    // The buttons' tooltips name the shortcuts of the matching items.
    QVERIFY(r.fixture.button("btnUpload")->toolTip().contains(QStringLiteral("Ctrl+U")));
    QVERIFY(r.fixture.button("btnRequest")->toolTip().contains(QStringLiteral("F5")));
}

// Each shortcut, pressed with the focus in the effect list, does what its
// item does; the item shows it.
void TestMainWindow::shortcuts_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Check>("check");

    const Setup none = [](Rig &) {};
    // Loading only asks for a file, so nothing may have been written to the backend.
    QTest::newRow("Ctrl+O") << "menuLoadConfiguration" << QKeySequence(Qt::CTRL | Qt::Key_O) << true << none
                            << Check([](Rig &r) {
                                   return r.fixture.dialogs.fileDialogTitles.size() == 1
                                       && r.sim->writeCalls().isEmpty();
                               });
    // Saving first reads the settings back with a request command (02…), then asks for the file.
    QTest::newRow("Ctrl+S") << "menuSaveConfiguration" << QKeySequence(Qt::CTRL | Qt::Key_S) << true << none
                            << Check([](Rig &r) {
                                   // The settings are read back, then the file is asked for.
                                   return r.fixture.dialogs.fileDialogTitles.size() == 1
                                       && r.writes().value(0).startsWith(QByteArray::fromHex("02"));
                               });
    // Run unlinked: the shortcut must open the transport, and its first write is the stored-effect
    // query 0600.
    QTest::newRow("Ctrl+L") << "menuScan" << QKeySequence(Qt::CTRL | Qt::Key_L) << false << none << Check([](Rig &r) {
        return r.core().transport().isOpen() && r.writes().value(0) == QByteArray::fromHex("0600");
    });
    QTest::newRow("F5") << "menuRequest" << QKeySequence(Qt::Key_F5) << true << none << Check([](Rig &r) {
        return r.writes().size() == 1 && r.writes().value(0).startsWith(QByteArray::fromHex("02"));
    });
    // Selecting the effect is set up before the records are cleared. The upload must ask once for
    // confirmation, write 0D01 (the bypass(true) bytes) first, and write two commands in all.
    QTest::newRow("Ctrl+U") << "menuUpload" << QKeySequence(Qt::CTRL | Qt::Key_U) << true << Setup([](Rig &r) {
        r.click(0, QStringLiteral("Velvet Boost"));
        r.clearRecords();
    }) << Check([](Rig &r) {
        return r.fixture.dialogs.confirmations == QStringList { QStringLiteral("Upload the selected effect?") }
        && r.writes().value(0) == QByteArray::fromHex("0D01") && r.writes().size() == 2;
    });
    // Quitting must send the live(false) bytes 0A0000 last, call the platform's quit once and hide
    // the window.
    QTest::newRow("Ctrl+Q") << "menuQuit" << QKeySequence(Qt::CTRL | Qt::Key_Q) << true << none << Check([](Rig &r) {
        return r.fixture.platform.quitCalls == 1 && r.writes().constLast() == QByteArray::fromHex("0A0000")
            && !r.fixture.app->mainWindow()->isVisible();
    });
}

void TestMainWindow::shortcuts()
{
    QFETCH(QString, item);
    QFETCH(QKeySequence, keys);
    QFETCH(bool, linked);
    QFETCH(Setup, setup);
    QFETCH(Check, check);

    Rig r;
    // The item must show the very shortcut that is pressed below.
    QCOMPARE(r.fixture.action(qPrintable(item))->shortcut(), keys);
    if (linked)
        r.link();
    setup(r);
    // Cleared after setup, so the check sees only what the key caused.
    r.clearRecords();
    QWidget *w = activeMainWindow(r);
    QVERIFY(w);
    auto *effects = r.fixture.control<QListWidget>("lstEffects");
    effects->setFocus();
    // Keys go to the effect list, not the window, so the shortcut must reach the item from a
    // focused child widget.
    QTest::keySequence(effects, keys);
    // Waits for any exchange the key started before checking.
    QVERIFY(r.fixture.settle());
    QVERIFY2(check(r), qPrintable(item));
}

// A WAV file dropped on the window while an impulse-response effect is
// selected loads as with Load IR, summary included.
void TestMainWindow::wavDroppedOnWindow()
{
    Rig r;
    r.link();
    // Selects an effect that takes an impulse response; drops are only accepted then.
    r.click(5, QStringLiteral("Basic IR Loader"));
    r.clearRecords();
    // 1000 samples make a 3044-byte file, the size the summary must report.
    const QString path = writeFile(QDir(r.fixture.dir.path()).filePath(QStringLiteral("dropped.wav")), wavFile(1000));
    QVERIFY(!path.isEmpty());

    QVERIFY(dropFile(r.fixture.app->mainWindow(), path));
    // Loading may finish after the drop returns, so the count is retried.
    QTRY_COMPARE(r.fixture.dialogs.informations.size(), 1);
    QVERIFY2(r.fixture.dialogs.informations.constFirst().startsWith(
                 QStringLiteral("Selected file data:\r\nName: dropped.wav\r\nSize: 3044\r\nSample rate: 48000")),
        qPrintable(r.fixture.dialogs.informations.constFirst()));
    QCOMPARE(r.core().impulseResponses().effectName(), QStringLiteral("Basic IR Loader"));
    QVERIFY(!r.core().impulseResponses().image().isEmpty());
    // No dialog was needed to choose it.
    QVERIFY(r.fixture.dialogs.fileDialogTitles.isEmpty());
    // A drop only loads the image; nothing is sent to the pedal.
    QVERIFY(r.sim->writeCalls().isEmpty());
}

// Nothing is taken while the selected effect has no impulse response, nor
// a file that is not a WAV file.
void TestMainWindow::wavDropRefused()
{
    Rig r;
    r.link();
    const QString wav = writeFile(QDir(r.fixture.dir.path()).filePath(QStringLiteral("room.wav")), wavFile(1000));
    const QString text = writeFile(QDir(r.fixture.dir.path()).filePath(QStringLiteral("notes.txt")), "hello");
    // Linked, but with no effect selected yet, the drop is refused.
    QVERIFY(!dropFile(r.fixture.app->mainWindow(), wav));
    r.click(0, QStringLiteral("Velvet Boost"));
    // An effect without an impulse response also refuses it.
    QVERIFY(!dropFile(r.fixture.app->mainWindow(), wav));
    r.click(5, QStringLiteral("Basic IR Loader"));
    r.clearRecords();
    // Even with an impulse-response effect selected, a non-WAV file is refused.
    QVERIFY(!dropFile(r.fixture.app->mainWindow(), text));
    // Lets any queued dialog appear before checking that none was shown.
    QCoreApplication::processEvents();
    QVERIFY(r.fixture.dialogs.shown.isEmpty());
    QVERIFY(r.core().impulseResponses().image().isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
