// "Upgrade Mode": from a pedal linked in normal mode into its bootloader,
// byte by byte on the simulated wire, and on to a flashed pedal.

#include "support/EditorFixture.h"

#include "editor/ui/ParameterWindow.h"
#include "firmware/ui/FirmwareWindow.h"
#include "sim/SimulatedBackend.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

const QString Question
    = QStringLiteral("To enter Firmware Upgrade Mode keep B2(SAVE) button on the pedal pressed while clicking YES.");
const QString Entered = QStringLiteral("Connection to bootloader succeeded. Release B2(SAVE) button and go to "
                                       "Upgrade Firmware menu and click Start Firmware Upgrade.");
const QString Failed = QStringLiteral("Connection to bootloader failed");
const QString CompleteText = QStringLiteral("Firmware Upgrade Complete, device will now restart");
const QString Relink = QStringLiteral("The pedal is restarting with its new firmware. Link to it again?");

QString upgradeQuestion(int from, int to)
{
    return QStringLiteral("Replace the pedal's firmware %1 with firmware %2?\r\n"
                          "Keep the pedal connected until the upgrade is complete.")
        .arg(from)
        .arg(to);
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

struct Bench
{
    EditorFixture fx;
    std::shared_ptr<SimulatedBackend> sim;

    explicit Bench(int firmwareVersion = 4)
    {
        sim = std::make_shared<SimulatedBackend>(fx.clock);
        sim->pedal().setFirmwareVersion(firmwareVersion);
        core().transport().addBackend(sim);
        fx.start();
    }

    EditorCore &core() { return fx.core(); }
    RunState &state() { return core().state(); }
    SimulatedPedal &pedal() { return sim->pedal(); }
    QAction *menu(const char *name) { return fx.action(name); }
    QPushButton *button(const char *name) { return fx.button(name); }

    // Scan and Link, to its end.
    void scan()
    {
        core().link().scanAndLink();
        QVERIFY(fx.settle());
    }
    // "Upgrade Mode" as its menu item calls it, to its end.
    void upgradeMode()
    {
        core().bootloaderEntry().toggleUpgradeMode();
        QVERIFY(fx.settle());
    }

    QString status() { return fx.control<QLabel>("lblStatus")->text(); }

    // Linked normally, then into the bootloader by Route A, with the
    // firmware window open; a clean record of writes and dialogs.
    void intoBootloader()
    {
        scan();
        upgradeMode();
        QVERIFY(pedal().inBootloader());
        menu("menuStartFirmwareUpgrade")->trigger();
        QVERIFY(fx.app->firmwareWindow()->isVisible());
        sim->bridge().clearRecording();
        fx.dialogs.reset();
    }

    // "Upgrade Firmware" clicked, to the run's end.
    void clickUpgrade()
    {
        fx.app->firmwareWindow()->upgradeButton()->click();
        QVERIFY(fx.runUntil([this] { return !core().flasher().isRunning(); }));
        QVERIFY(fx.settle());
    }

    // A normal link, then a clean record of writes and dialogs.
    void linkNormally()
    {
        scan();
        QVERIFY(state().pedalLinked());
        QVERIFY(!state().firmwareUpgradeMode());
        sim->bridge().clearRecording();
        fx.dialogs.reset();
    }
};

} // namespace

Q_DECLARE_METATYPE(UserDialogs::Answer)

class TestFirmwareEntry : public QObject
{
    Q_OBJECT
private slots:
    void upgradeModeWithoutPedal();
    void hiddenCheckBoxSetsMode();
    void routeA_data();
    void routeA();
    void bootloaderSilent();
    void retryAfterEvenParity();
    void routeAThenUpgrade();
    void firmwareGuard_data();
    void firmwareGuard();
    void afterFlash_data();
    void afterFlash();
};

// With no pedal ever linked the item only toggles the mode (preparing Scan
// and Link into the bootloader); nothing is written, nothing is asked.
void TestFirmwareEntry::upgradeModeWithoutPedal()
{
    Bench b;
    QAction *mode = b.menu("menuFirmwareUpgradeMode");

    b.upgradeMode();
    QVERIFY(mode->isChecked());
    QVERIFY(b.state().firmwareUpgradeMode());
    b.upgradeMode();
    QVERIFY(!mode->isChecked());
    QVERIFY(!b.state().firmwareUpgradeMode());

    // From the menu itself, where Qt flips the check mark before the handler.
    mode->trigger();
    QVERIFY(b.fx.settle());
    QVERIFY(mode->isChecked());
    QVERIFY(b.state().firmwareUpgradeMode());
    mode->trigger();
    QVERIFY(b.fx.settle());
    QVERIFY(!mode->isChecked());
    QVERIFY(!b.state().firmwareUpgradeMode());

    QVERIFY(b.sim->writeCalls().isEmpty());
    QVERIFY(b.fx.dialogs.shown.isEmpty());
    QVERIFY(!b.core().transport().showsErrors());
    QVERIFY(!b.core().session().isListening());
}

void TestFirmwareEntry::hiddenCheckBoxSetsMode()
{
    Bench b;
    QCheckBox *box = b.fx.control<QCheckBox>("chkFirmwareUpgradeMode");
    QVERIFY(box);
    QVERIFY(box->isHidden());
    box->setChecked(true);
    QVERIFY(b.state().firmwareUpgradeMode());
    box->setChecked(false);
    QVERIFY(!b.state().firmwareUpgradeMode());
}

void TestFirmwareEntry::routeA_data()
{
    QTest::addColumn<UserDialogs::Answer>("answer");
    QTest::newRow("yes") << UserDialogs::Answer::Yes;
    QTest::newRow("no") << UserDialogs::Answer::No;
    QTest::newRow("closed") << UserDialogs::Answer::Closed;
}

// Bypass on, the question, and on Yes (or a closed box) the entry command,
// a pause of at least 100 ms and the synchronisation byte at even parity.
void TestFirmwareEntry::routeA()
{
    QFETCH(UserDialogs::Answer, answer);
    Bench b;
    b.linkNormally();
    const bool storeEnabledBefore = b.button("btnStoreSettingsOnPedal")->isEnabled();
    b.fx.dialogs.confirmAnswers = { answer };

    b.upgradeMode();

    QCOMPARE(b.fx.dialogs.confirmations, QStringList { Question });
    QVERIFY(!b.core().session().isListening());
    const QList<SimulatedBridge::WriteCall> calls = b.sim->writeCalls();
    QVERIFY(!calls.isEmpty());
    QCOMPARE(calls.at(0).bytes, hex("0D01"));
    QCOMPARE(calls.at(0).parity, FT_PARITY_NONE);

    if (answer == UserDialogs::Answer::No) {
        b.fx.run(5);
        QVERIFY(b.pedal().bypassed());
        QCOMPARE(calls.size(), 1);
        QVERIFY(!b.state().firmwareUpgradeMode());
        QVERIFY(!b.menu("menuFirmwareUpgradeMode")->isChecked());
        QVERIFY(b.button("btnUpload")->isEnabled());
        QVERIFY(b.button("btnStoreSettingsOnPedal")->isEnabled());
        QVERIFY(b.fx.dialogs.informations.isEmpty());
        QVERIFY(!b.pedal().inBootloader());
        return;
    }

    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(1).bytes, hex("4455389744503414"));
    QCOMPARE(calls.at(1).parity, FT_PARITY_NONE);
    QCOMPARE(calls.at(2).bytes, hex("7F"));
    QCOMPARE(calls.at(2).parity, FT_PARITY_EVEN);
    QVERIFY(calls.at(2).atUs - calls.at(1).atUs >= 100000);

    QCOMPARE(b.fx.dialogs.informations, QStringList { Entered });
    QVERIFY(b.fx.log().contains(QStringLiteral("received Byte: 79")));
    QVERIFY(b.pedal().inBootloader());
    QVERIFY(b.state().firmwareUpgradeMode());
    QVERIFY(b.menu("menuStartFirmwareUpgrade")->isVisible());
    QVERIFY(b.menu("menuStartFirmwareUpgrade")->isEnabled());
    QVERIFY(!b.button("btnRequest")->isEnabled());
    QVERIFY(!b.button("btnUpload")->isEnabled());
    if (answer == UserDialogs::Answer::Yes)
        QVERIFY(!b.button("btnStoreSettingsOnPedal")->isEnabled());
    else
        QCOMPARE(b.button("btnStoreSettingsOnPedal")->isEnabled(), storeEnabledBefore);
    // The window opens only from "Start Firmware Upgrade".
    QVERIFY(!b.fx.app->firmwareWindow()->isVisible());
}

// No answer to 7F: the failure message, and the mode stays set at even parity.
void TestFirmwareEntry::bootloaderSilent()
{
    Bench b;
    b.linkNormally();
    b.pedal().setSilent(true);
    b.upgradeMode();

    QCOMPARE(b.fx.dialogs.informations, QStringList { Failed });
    QVERIFY(b.state().firmwareUpgradeMode());
    QCOMPARE(b.core().transport().parity(), FT_PARITY_EVEN);
    QVERIFY(!b.menu("menuStartFirmwareUpgrade")->isVisible());
}

// An earlier attempt that left the line at even parity does not garble the
// next one: the pedal's firmware hears the entry command at no parity.
void TestFirmwareEntry::retryAfterEvenParity()
{
    Bench b;
    b.linkNormally();
    UsbSerialTransport &t = b.core().transport();
    t.setLineSettings(UsbSerialTransport::LineMode::Bootloader);
    t.applyDataCharacteristics();
    b.upgradeMode();

    const QList<SimulatedBridge::WriteCall> calls = b.sim->writeCalls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(0).parity, FT_PARITY_NONE);
    QCOMPARE(calls.at(1).parity, FT_PARITY_NONE);
    QCOMPARE(b.sim->bridge().droppedToPedal(), 0);
    QCOMPARE(b.fx.dialogs.informations, QStringList { Entered });
    QVERIFY(b.pedal().inBootloader());
}

// The whole road: a pedal on firmware 3 is stopped by the firmware gate,
// goes into its bootloader, is flashed, and passes the gate afterwards.
void TestFirmwareEntry::routeAThenUpgrade()
{
    Bench b(3);
    b.scan();
    QCOMPARE(b.state().firmwareVersion(), quint32(3));
    QVERIFY(
        b.fx.dialogs.informations.contains(QStringLiteral("A firmware upgrade is required. Upgrade to Firmware 4")));
    b.fx.dialogs.reset();

    b.upgradeMode();
    QCOMPARE(b.fx.dialogs.informations, QStringList { Entered });
    b.menu("menuStartFirmwareUpgrade")->trigger();
    FirmwareWindow &w = *b.fx.app->firmwareWindow();
    QVERIFY(w.isVisible());
    QCOMPARE(b.core().flasher().firmwareNumber(), 4);

    b.fx.dialogs.reset();
    w.upgradeButton()->click();
    QVERIFY(b.fx.runUntil([&] { return !b.core().flasher().isRunning(); }));
    QCOMPARE(b.fx.dialogs.informations, QStringList { CompleteText });
    QCOMPARE(b.fx.dialogs.confirmations.value(0), upgradeQuestion(3, 4));
    b.fx.run(20);
    QVERIFY(!b.pedal().inBootloader());
    QCOMPARE(b.pedal().firmwareVersion(), 4);
    QVERIFY(!b.menu("menuFirmwareUpgradeMode")->isChecked());
    QVERIFY(!b.menu("menuStartFirmwareUpgrade")->isVisible());
    QVERIFY(!b.menu("menuStartFirmwareUpgrade")->isEnabled());
    // Unlinked from the restarting pedal, and linked again on Yes once it
    // has had time to start.
    QVERIFY(b.fx.dialogs.confirmations.contains(Relink));
    b.fx.run(LinkController::RestartMs);
    QVERIFY(b.fx.settle());
    QVERIFY(b.core().transport().isOpen());
    QCOMPARE(b.state().firmwareVersion(), quint32(4));

    b.fx.dialogs.reset();
    auto identify = b.core().storedEffect().getEffectFromPedal();
    QVERIFY(b.fx.finish(identify));
    QCOMPARE(b.state().firmwareVersion(), quint32(4));
    for (const QString &text : b.fx.dialogs.informations)
        QVERIFY2(!text.startsWith(QStringLiteral("A firmware upgrade is required")), qPrintable(text));
}

// Before a single byte goes to the bootloader, the user agrees to the two
// versions: the pedal's, when it is known, and the image's; an image older
// than the pedal's is asked about once more. No leaves the pedal untouched.
void TestFirmwareEntry::firmwareGuard_data()
{
    using A = UserDialogs::Answer;
    QTest::addColumn<int>("pedalFirmware");
    QTest::addColumn<QList<UserDialogs::Answer>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("flashed");
    const QString downgrade
        = QStringLiteral("Firmware 4 is older than the pedal's firmware 5. Downgrade the pedal to firmware 4?");
    QTest::newRow("3 to 4, Yes") << 3 << QList<A> { A::Yes } << QStringList { upgradeQuestion(3, 4) } << true;
    QTest::newRow("3 to 4, No") << 3 << QList<A> { A::No } << QStringList { upgradeQuestion(3, 4) } << false;
    QTest::newRow("3 to 4, closed") << 3 << QList<A> { A::Closed } << QStringList { upgradeQuestion(3, 4) } << false;
    QTest::newRow("4 to 4, Yes") << 4 << QList<A> { A::Yes } << QStringList { upgradeQuestion(4, 4) } << true;
    QTest::newRow("5 to 4, Yes, Yes") << 5 << QList<A> { A::Yes, A::Yes }
                                      << QStringList { upgradeQuestion(5, 4), downgrade } << true;
    QTest::newRow("5 to 4, Yes, No") << 5 << QList<A> { A::Yes, A::No }
                                     << QStringList { upgradeQuestion(5, 4), downgrade } << false;
    QTest::newRow("5 to 4, No") << 5 << QList<A> { A::No } << QStringList { upgradeQuestion(5, 4) } << false;
}

void TestFirmwareEntry::firmwareGuard()
{
    QFETCH(int, pedalFirmware);
    QFETCH(QList<UserDialogs::Answer>, answers);
    QFETCH(QStringList, questions);
    QFETCH(bool, flashed);

    Bench b(pedalFirmware);
    b.intoBootloader();
    FirmwareWindow &w = *b.fx.app->firmwareWindow();
    QCOMPARE(w.pedalFirmwareLabel()->text(), QStringLiteral("Pedal: firmware %1").arg(pedalFirmware));
    QCOMPARE(w.imageChoice()->currentText(), QStringLiteral("Firmware_4"));

    b.fx.dialogs.confirmAnswers = answers;
    b.clickUpgrade();
    QCOMPARE(b.fx.dialogs.confirmations.mid(0, questions.size()), questions);
    if (!flashed) {
        QCOMPARE(b.fx.dialogs.confirmations, questions);
        QVERIFY(b.sim->writeCalls().isEmpty());
        QVERIFY(b.fx.dialogs.informations.isEmpty());
        QVERIFY(b.pedal().inBootloader());
        QCOMPARE(b.pedal().firmwareVersion(), pedalFirmware);
        QVERIFY(w.isVisible());
        QVERIFY(w.upgradeButton()->isEnabled());
        return;
    }
    QCOMPARE(b.fx.dialogs.informations, QStringList { CompleteText });
    b.fx.run(20);
    QCOMPARE(b.pedal().firmwareVersion(), 4);
    QCOMPARE(w.pedalFirmwareLabel()->text(), QStringLiteral("Pedal: firmware 4"));
}

// After a flash the pedal restarts: the editor lets go of the link at once,
// says so, closes the old effect's window and offers to link again. Yes
// links to the restarted pedal once it has started; No leaves it unlinked.
void TestFirmwareEntry::afterFlash_data()
{
    QTest::addColumn<bool>("linkAgain");
    QTest::newRow("link again") << true;
    QTest::newRow("stay unlinked") << false;
}

void TestFirmwareEntry::afterFlash()
{
    QFETCH(bool, linkAgain);
    Bench b(4);
    b.pedal().setStoredEffect(5, 3);
    b.intoBootloader();
    // The window of the effect the pedal held before.
    QVERIFY(b.core().parameters().isOpen());
    b.fx.dialogs.confirmAnswers
        = { UserDialogs::Answer::Yes, linkAgain ? UserDialogs::Answer::Yes : UserDialogs::Answer::No };
    b.clickUpgrade();

    // The run has ended with Go; nothing more went to the pedal, and the
    // link is let go.
    QCOMPARE(b.fx.dialogs.informations, QStringList { CompleteText });
    QCOMPARE(b.sim->writeCalls().constLast().bytes, hex("08"));
    const qsizetype writesAtEnd = b.sim->writeCalls().size();
    QVERIFY(!b.core().transport().isOpen());
    QVERIFY(!b.core().parameters().isOpen());
    QVERIFY(!b.fx.app->parameterWindow()->isVisible());
    QVERIFY(!b.fx.control<QLabel>("lblDeviceName")->text().endsWith(QStringLiteral(" linked")));
    QVERIFY(b.menu("menuScan")->isEnabled());
    QVERIFY(!b.button("btnRequest")->isEnabled());
    QVERIFY(!b.button("btnUpload")->isEnabled());
    QCOMPARE(b.fx.dialogs.confirmations, (QStringList { upgradeQuestion(4, 4), Relink }));

    if (!linkAgain) {
        QCOMPARE(b.status(), QStringLiteral("Status: unlinked"));
        b.fx.run(LinkController::RestartMs + 1000);
        QCOMPARE(b.sim->writeCalls().size(), writesAtEnd);
        QVERIFY(!b.core().transport().isOpen());
        return;
    }
    QCOMPARE(b.status(), QStringLiteral("Status: pedal restarting"));
    QVERIFY(b.core().link().isRelinkScheduled());
    b.fx.run(LinkController::RestartMs - 1);
    QVERIFY(!b.core().transport().isOpen());
    b.fx.run(1);
    QVERIFY(b.fx.settle());
    QVERIFY(!b.core().link().isRelinkScheduled());
    QVERIFY(b.core().transport().isOpen());
    QVERIFY(b.fx.control<QLabel>("lblDeviceName")->text().endsWith(QStringLiteral(" linked")));
    QCOMPARE(b.status(), QStringLiteral("Status: linked"));
    // The re-link asked the pedal which effect it holds, at no parity.
    QCOMPARE(b.sim->writeCalls().at(writesAtEnd).bytes, hex("0600"));
    QCOMPARE(b.sim->writeCalls().at(writesAtEnd).parity, FT_PARITY_NONE);
    QCOMPARE(b.state().firmwareVersion(), quint32(4));
}

QTEST_MAIN(TestFirmwareEntry)
#include "tst_firmwareentry.moc"
