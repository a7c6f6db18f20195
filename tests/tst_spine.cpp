// The program start, the main window, the debug console and the transport.
#include "support/EditorFixture.h"
#include "support/FakeBackend.h"

#include "editor/ui/TformFXParameters.h"
#include "link/D2XXUnit.h"
#include "shell/ui/TformMain.h"
#include "shell/ui/TformPrint.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

class TestSpine : public QObject
{
    Q_OBJECT

private:
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void startCreatesSevenWindowsOnlyMainShown()
    {
        EditorFixture fx;
        fx.start();
        EditorApp &app = *fx.app;
        const QList<QWidget *> windows = {app.main, reinterpret_cast<QWidget *>(app.firmwareUpgrade), app.print,
                                          reinterpret_cast<QWidget *>(app.fxParameters),
                                          reinterpret_cast<QWidget *>(app.fxInfo),
                                          reinterpret_cast<QWidget *>(app.impulseResponse),
                                          reinterpret_cast<QWidget *>(app.newVersionMsg)};
        const QStringList captions = {"Strell X Editor", "Firmware Upgrade", "Debug Console", "FX Parameters",
                                      "", "IR", "New Version"};
        const QList<QSize> sizes = {{400, 392}, {160, 144}, {506, 676}, {373, 480}, {612, 640}, {197, 129}, {282, 151}};
        for (int i = 0; i < windows.size(); ++i) {
            QVERIFY(windows[i]);
            QCOMPARE(windows[i]->windowTitle(), captions[i]);
            QCOMPARE(windows[i]->size(), sizes[i]);
            QCOMPARE(windows[i]->isVisible(), i == 0);
        }
    }

    void mainWindowControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("device") << "lblDeviceName" << "Device Name: " << QRect(9, 39, 174, 17) << true;
        QTest::newRow("upload") << "btnUpload" << "Upload Selected Effect" << QRect(7, 70, 168, 36) << false;
        QTest::newRow("status") << "lblStatus" << "Status: " << QRect(7, 105, 174, 17) << true;
        QTest::newRow("open") << "btnOpenEffect" << "Get FX Stored on Pedal" << QRect(8, 132, 168, 25) << false;
        QTest::newRow("request") << "btnRequest" << "Request Settings from Pedal" << QRect(8, 165, 169, 25) << false;
        QTest::newRow("assign") << "btnAssign" << "Assign" << QRect(9, 198, 168, 25) << false;
        QTest::newRow("store") << "btnStoreSettingsOnPedal" << "Store Settings On Pedal" << QRect(9, 231, 169, 25) << false;
        QTest::newRow("info") << "btnGetFXInfo" << "?" << QRect(158, 361, 25, 23) << false;
        QTest::newRow("categories") << "lstCategory" << "" << QRect(191, 28, 200, 137) << true;
        QTest::newRow("effects") << "lstEffects" << "" << QRect(191, 173, 200, 211) << true;
        QTest::newRow("menubar") << "MenuBar1" << "" << QRect(0, 0, 400, 24) << true;
    }

    void mainWindowControls()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QRect, geometry);
        QFETCH(bool, enabled);
        EditorFixture fx;
        fx.start();
        auto *w = fx.app->main->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->geometry(), geometry);
        QCOMPARE(w->isEnabled(), enabled);
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(b->text(), text);
        if (auto *l = qobject_cast<QLabel *>(w))
            QCOMPARE(l->text(), text);
    }

    void menusAndTimersAtStart()
    {
        EditorFixture fx;
        fx.start();
        TformMain &m = *fx.app->main;
        QVERIFY(!m.menuLoadConfiguration->isEnabled());
        QVERIFY(!m.menuSaveConfiguration->isEnabled());
        QVERIFY(!m.menuLoadIR->isEnabled());
        QVERIFY(m.menuScan->isEnabled());
        QVERIFY(!m.menuDisconnect->isEnabled());
        QVERIFY(!m.menuMIDI->isEnabled());
        QVERIFY(!m.menuMode->isEnabled());
        QVERIFY(m.menuFirmwareUpgradeMode->isEnabled());
        QVERIFY(!m.menuStartFirmwareUpgrade->isVisible());
        QVERIFY(!m.menuStartFirmwareUpgrade->isEnabled());
        QVERIFY(m.menuEraseSettings->isEnabled());
        QCOMPARE(m.menuAppVersion->text(), QStringLiteral("Editor Version:  1.6"));
        QVERIFY(!m.menuAppVersion->isEnabled());
        QCOMPARE(m.menuFirmwareVersion->text(), QStringLiteral("Firmware Version:"));
        QCOMPARE(m.menuNewAppVersion->text(), QStringLiteral("New version available:"));
        QVERIFY(!m.lblLive->isEnabled());
        QCOMPARE(m.lblLive->title(), QStringLiteral("Live OFF"));
        QVERIFY(!m.swLive->isOn());
        QVERIFY(!m.rdbtnBank1->isChecked() && !m.rdbtnBank2->isChecked() && !m.rdbtnBank3->isChecked());
        QCOMPARE(m.Timer_USB_read->interval(), 1);
        QVERIFY(!m.Timer_USB_read->isActive());
        QCOMPARE(m.TimerAutoRequest->interval(), 2000);
        QVERIFY(!m.TimerAutoRequest->isActive());
        QCOMPARE(m.TimerCheckWebVersion->interval(), 1000);
        QVERIFY(m.TimerCheckWebVersion->isActive());
        QVERIFY(!fx.app->transport.showTransportErrors);
        QCOMPARE(fx.app->state.requiredFirmwareVersion, 4u);
    }

    void firstStartCreatesSettings()
    {
        EditorFixture fx;
        QVERIFY(!QDir(fx.settingsFolder()).exists());
        fx.start();
        QVERIFY(QDir(fx.settingsFolder()).exists());
        QCOMPARE(readFile(fx.settingsFolder() + "/Mode.txt"), QByteArray("PRESET"));
        QCOMPARE(readFile(fx.settingsFolder() + "/ShowMessageVersionAtStartup.txt"), QByteArray("YES"));
        TformMain &m = *fx.app->main;
        QVERIFY(m.menuModePreset->isChecked());
        QVERIFY(!m.menuModeBank->isChecked());
        QVERIFY(!m.lblBankNum->isEnabled());
        QVERIFY(!fx.app->state.bankMode);
    }

    void modeFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("bankMode");
        QTest::addColumn<bool>("presetChecked");
        QTest::addColumn<bool>("bankChecked");
        QTest::addColumn<bool>("groupEnabled");
        QTest::addColumn<bool>("bank1");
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
        writeFile(fx.settingsFolder() + "/Mode.txt", content);
        fx.start();
        TformMain &m = *fx.app->main;
        QCOMPARE(fx.app->state.bankMode, bankMode);
        QCOMPARE(m.menuModePreset->isChecked(), presetChecked);
        QCOMPARE(m.menuModeBank->isChecked(), bankChecked);
        QCOMPARE(m.lblBankNum->isEnabled(), groupEnabled);
        QCOMPARE(m.rdbtnBank1->isChecked(), bank1);
        QCOMPARE(readFile(fx.settingsFolder() + "/Mode.txt"), content); // read, never rewritten
    }

    void consoleKey_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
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
        fx.app->log.PrintLine(QStringLiteral("written while hidden"));
        QTest::keyClick(fx.app->main->lstCategory, Qt::Key_P, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(fx.app->print->isVisible(), opens);
        if (opens) {
            fx.app->print->flush();
            QVERIFY(fx.app->print->Memo1->toPlainText().contains(QStringLiteral("written while hidden")));
        }
    }

    void enableEditorObjects()
    {
        EditorFixture fx;
        fx.start();
        TformMain &m = *fx.app->main;
        const QList<QWidget *> widgets = {m.btnUpload, m.btnStoreSettingsOnPedal, m.btnAssign, m.btnRequest,
                                          m.lstEffects, m.btnOpenEffect, m.lblBankNum, m.lstCategory};
        const QList<QObject *> menus = {m.menuLoadConfiguration, m.menuSaveConfiguration, m.menuLoadIR,
                                        m.menuMIDI, m.menuMode};
        for (bool on : {true, false, true}) {
            m.EnableEditorObjects(on);
            for (QWidget *w : widgets)
                QCOMPARE(w->isEnabled(), on);
            for (QObject *o : menus)
                QCOMPARE(o->property("enabled").toBool(), on);
            QCOMPARE(m.swLive->isEnabled(), on && m.lblLive->isEnabled());
        }
    }

    void consoleLog()
    {
        EditorFixture fx;
        fx.start();
        TformPrint &console = *fx.app->print;
        console.show();
        QScrollBar *bar = console.Memo1->verticalScrollBar();
        for (int i = 0; i < 200; ++i)
            fx.app->log.PrintLine(QStringLiteral("line %1").arg(i));
        fx.app->log.PrintLine(QString());
        console.flush();
        QCOMPARE(fx.app->log.lines().last(), QString());
        QCOMPARE(bar->value(), bar->maximum());

        // UP, then AppendLine: the view stays at the top.
        console.btnScrollTopClick();
        fx.app->log.AppendLine(QStringLiteral("appended"));
        console.flush();
        QCOMPARE(bar->value(), 0);

        // "scroll" unchecked: PrintLine appends without moving the view.
        console.CheckBox1->setChecked(false);
        fx.app->log.PrintLine(QStringLiteral("quiet"));
        console.flush();
        QCOMPARE(bar->value(), 0);
        console.CheckBox1->setChecked(true);
        fx.app->log.PrintLine(QStringLiteral("loud"));
        console.flush();
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(console.Memo1->blockCount(), fx.app->log.lineCount());

        console.btnClearClick();
        console.flush();
        QCOMPARE(fx.app->log.lineCount(), 0);
        QVERIFY(console.Memo1->toPlainText().isEmpty());
    }

    void closingSendsLiveOff()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto device = backend->add("SER1");
        EditorFixture fx({backend});
        fx.start();
        QVERIFY(fx.app->transport.Open_USB_Device_By_Serial_Number(QStringLiteral("SER1")) == FT_OK);
        fx.app->main->close();
        QCOMPARE(device->written(), QByteArray::fromHex("0A0000"));
        QCOMPARE(fx.platform.quitCalls, 1);
    }

    void closingWithoutDeviceFollowsErrorSwitch()
    {
        EditorFixture fx;
        fx.start();
        fx.app->main->FormClose();
        QVERIFY(fx.dialogs.shown.isEmpty()); // errors are off until the first read tick
        fx.app->transport.showTransportErrors = true;
        fx.app->main->FormClose();
        QCOMPARE(fx.dialogs.shown, QStringList{QStringLiteral("FT_Write - Invalid handle...")});
    }
};

QTEST_MAIN(TestSpine)
#include "tst_spine.moc"
