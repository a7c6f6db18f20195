// "Upgrade Mode": from a pedal linked in normal mode into its bootloader,
// byte by byte on the simulated wire, and on to a flashed pedal.

#include "support/EditorFixture.h"

#include "firmware/ui/TformFirmwareUpgrade.h"
#include "link/D2XXUnit.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/ui/TformMain.h"
#include "sim/SimulatedBackend.h"

#include <QtTest>

namespace {

const QString Question
    = QStringLiteral("To enter Firmware Upgrade Mode keep B2(SAVE) button on the pedal pressed while clicking YES.");
const QString Entered = QStringLiteral("Connection to bootloader succeeded. Release B2(SAVE) button and go to "
                                       "Upgrade Firmware menu and click Start Firmware Upgrade.");
const QString Failed = QStringLiteral("Connection to bootloader failed");
const QString CompleteText = QStringLiteral("Firmware Upgrade Complete, device will now restart");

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
        fx.app->transport.addBackend(sim);
        fx.start();
    }

    TformMain &main() { return *fx.app->main; }
    RunState &state() { return fx.app->state; }
    SimulatedPedal &pedal() { return sim->pedal(); }

    // A normal link, then a clean record of writes and dialogs.
    void linkNormally()
    {
        main().menuScanClick();
        QVERIFY(state().pedalLinked);
        QVERIFY(!state().firmwareUpgradeMode);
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
};

// With no pedal ever linked the item only toggles the mode (preparing Scan
// and Link into the bootloader); nothing is written, nothing is asked.
void TestFirmwareEntry::upgradeModeWithoutPedal()
{
    Bench b;
    TformMain &m = b.main();

    m.menuFirmwareUpgradeModeClick();
    QVERIFY(m.menuFirmwareUpgradeMode->isChecked());
    QVERIFY(b.state().firmwareUpgradeMode);
    m.menuFirmwareUpgradeModeClick();
    QVERIFY(!m.menuFirmwareUpgradeMode->isChecked());
    QVERIFY(!b.state().firmwareUpgradeMode);

    // From the menu itself, where Qt flips the check mark before the handler.
    m.menuFirmwareUpgradeMode->trigger();
    QVERIFY(m.menuFirmwareUpgradeMode->isChecked());
    QVERIFY(b.state().firmwareUpgradeMode);
    m.menuFirmwareUpgradeMode->trigger();
    QVERIFY(!m.menuFirmwareUpgradeMode->isChecked());
    QVERIFY(!b.state().firmwareUpgradeMode);

    QVERIFY(b.sim->writeCalls().isEmpty());
    QVERIFY(b.fx.dialogs.shown.isEmpty());
    QVERIFY(!b.fx.app->transport.showTransportErrors);
    QVERIFY(!m.Timer_USB_read->isActive());
}

void TestFirmwareEntry::hiddenCheckBoxSetsMode()
{
    Bench b;
    QVERIFY(b.main().chkFirmwareUpgradeMode->isHidden());
    b.main().chkFirmwareUpgradeMode->setChecked(true);
    QVERIFY(b.state().firmwareUpgradeMode);
    b.main().chkFirmwareUpgradeMode->setChecked(false);
    QVERIFY(!b.state().firmwareUpgradeMode);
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
    TformMain &m = b.main();
    const bool storeEnabledBefore = m.btnStoreSettingsOnPedal->isEnabled();
    b.fx.dialogs.confirmAnswers = { answer };

    m.menuFirmwareUpgradeModeClick();

    QCOMPARE(b.fx.dialogs.confirmations, QStringList { Question });
    QVERIFY(!m.Timer_USB_read->isActive());
    const QList<SimulatedBridge::WriteCall> calls = b.sim->writeCalls();
    QVERIFY(!calls.isEmpty());
    QCOMPARE(calls.at(0).bytes, hex("0D01"));
    QCOMPARE(calls.at(0).parity, FT_PARITY_NONE);

    if (answer == UserDialogs::Answer::No) {
        b.fx.run(5);
        QVERIFY(b.pedal().bypassed());
        QCOMPARE(calls.size(), 1);
        QVERIFY(!b.state().firmwareUpgradeMode);
        QVERIFY(!m.menuFirmwareUpgradeMode->isChecked());
        QVERIFY(m.btnUpload->isEnabled());
        QVERIFY(m.btnStoreSettingsOnPedal->isEnabled());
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
    QVERIFY(b.fx.app->log.contains(QStringLiteral("received Byte: 79")));
    QVERIFY(b.pedal().inBootloader());
    QVERIFY(b.state().firmwareUpgradeMode);
    QVERIFY(m.menuStartFirmwareUpgrade->isVisible());
    QVERIFY(m.menuStartFirmwareUpgrade->isEnabled());
    QVERIFY(!m.btnRequest->isEnabled());
    QVERIFY(!m.btnUpload->isEnabled());
    if (answer == UserDialogs::Answer::Yes)
        QVERIFY(!m.btnStoreSettingsOnPedal->isEnabled());
    else
        QCOMPARE(m.btnStoreSettingsOnPedal->isEnabled(), storeEnabledBefore);
    // The window opens only from "Start Firmware Upgrade".
    QVERIFY(!b.fx.app->firmwareUpgrade->isVisible());
}

// No answer to 7F: the failure message, and the mode stays set at even parity.
void TestFirmwareEntry::bootloaderSilent()
{
    Bench b;
    b.linkNormally();
    b.pedal().setSilent(true);
    b.main().menuFirmwareUpgradeModeClick();

    QCOMPARE(b.fx.dialogs.informations, QStringList { Failed });
    QVERIFY(b.state().firmwareUpgradeMode);
    QCOMPARE(b.fx.app->transport.parity, FT_PARITY_EVEN);
    QVERIFY(!b.main().menuStartFirmwareUpgrade->isVisible());
}

// An earlier attempt that left the line at even parity does not garble the
// next one: the pedal's firmware hears the entry command at no parity.
void TestFirmwareEntry::retryAfterEvenParity()
{
    Bench b;
    b.linkNormally();
    D2XXUnit &t = b.fx.app->transport;
    t.SetLineSettings(D2XXUnit::LineMode::Bootloader);
    t.SetUsbDataCharacteristics();
    b.main().menuFirmwareUpgradeModeClick();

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
    b.main().menuScanClick();
    QCOMPARE(b.state().firmwareVersion, quint32(3));
    QVERIFY(
        b.fx.dialogs.informations.contains(QStringLiteral("A firmware upgrade is required. Upgrade to Firmware 4")));
    b.fx.dialogs.reset();

    b.main().menuFirmwareUpgradeModeClick();
    QCOMPARE(b.fx.dialogs.informations, QStringList { Entered });
    b.main().menuStartFirmwareUpgradeClick();
    TformFirmwareUpgrade &w = *b.fx.app->firmwareUpgrade;
    QVERIFY(w.isVisible());
    QCOMPARE(w.firmwareNumber, 4);

    b.fx.dialogs.reset();
    w.btnUpgradeFirmwareClick();
    QCOMPARE(b.fx.dialogs.informations, QStringList { CompleteText });
    b.fx.run(20);
    QVERIFY(!b.pedal().inBootloader());
    QCOMPARE(b.pedal().firmwareVersion(), 4);
    QVERIFY(!b.main().menuFirmwareUpgradeMode->isChecked());
    QVERIFY(!b.main().menuStartFirmwareUpgrade->isVisible());
    QVERIFY(!b.main().menuStartFirmwareUpgrade->isEnabled());

    b.main().Timer_USB_read->stop();
    b.fx.dialogs.reset();
    b.main().getEffectFromPedal();
    QCOMPARE(b.state().firmwareVersion, quint32(4));
    for (const QString &text : b.fx.dialogs.informations)
        QVERIFY2(!text.startsWith(QStringLiteral("A firmware upgrade is required")), qPrintable(text));
}

QTEST_MAIN(TestFirmwareEntry)
#include "tst_firmwareentry.moc"
