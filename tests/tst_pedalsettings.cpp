// The pedal-wide settings of the main window: MIDI channel, preset and bank
// mode, store, erase and the settings request, checked on the wire and in
// the texts the user sees.
#include "support/EditorFixture.h"
#include "support/FakeBackend.h"
#include "support/WireHelpers.h"

#include "editor/ui/TformFXParameters.h"
#include "link/D2XXUnit.h"
#include "protocol/Communication.h"
#include "shell/RunState.h"
#include "shell/ui/TformMain.h"
#include "sim/SimulatedBackend.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

const QString EraseQuestion = QStringLiteral(
    "Are you sure you want to delete all settings?\r\n"
    "This action will delete the current stored algorithm and any other settings like presets and assignments\r\n"
    "Erase settings is suggested in the following cases:\r\n"
    "- the pedal is unresponsive/freezed after updates\r\n"
    "- unexpected behaviour or bugs which afflicts the pedal functionalities\r\n"
    "- you want to switch to the Corvane MK3 pedal");

// A settings reply on the wire: each number as 0A, its decimal digits, 0D.
QByteArray settingsReply(const QList<int> &numbers)
{
    QByteArray out;
    for (int n : numbers)
        out += '\n' + QByteArray::number(n) + '\r';
    return out;
}

QList<int> settingsBlock(int n, int midiChannel)
{
    QList<int> numbers(4 * n + 41, 0);
    for (int i = 0; i < 16; ++i)
        numbers[4 * n + i] = 255;
    numbers[4 * n + 16] = 255;
    numbers[4 * n + 17] = 255;
    for (int r = 0; r < 4; ++r)
        numbers[4 * n + 18 + r] = 255;
    for (int i = 0; i < 16; ++i)
        numbers[4 * n + 22 + i] = 255;
    numbers[4 * n + 40] = midiChannel;
    return numbers;
}

// The editor with a bridge opened directly, no link exchange: either the
// simulated pedal or a scripted bridge.
struct Editor
{
    explicit Editor(bool simulated = true)
    {
        if (simulated) {
            sim = std::make_shared<SimulatedBackend>(fixture.clock);
            sim->pedal().setStoredEffect(5, 3);
            fixture.app->transport.addBackend(sim);
        } else {
            fake = std::make_shared<FakeBackend>();
            device = fake->add("SXFAKE01");
            fixture.app->transport.addBackend(fake);
        }
        fixture.start();
        main = fixture.app->main;
        fx = fixture.app->fxParameters;
        openBridgeDirectly(fixture.app->transport,
            simulated ? QString::fromLatin1(SimulatedBackend::SerialNumber) : QStringLiteral("SXFAKE01"));
        fixture.app->transport.showTransportErrors = true;
        fixture.dialogs.reset();
        if (sim)
            sim->bridge().clearRecording();
    }

    QByteArray wire() const { return sim ? sim->hostWrites() : device->written(); }

    QList<QByteArray> writes() const
    {
        if (!sim)
            return device->writes;
        QList<QByteArray> calls;
        for (const auto &c : sim->writeCalls())
            calls << c.bytes;
        return calls;
    }

    QStringList checkedChannels() const
    {
        QStringList out;
        for (QAction *a : main->midiChannelItems)
            if (a->isChecked())
                out << a->text();
        return out;
    }

    QByteArray modeFile() const
    {
        QFile f(QDir(fixture.settingsFolder()).filePath(QStringLiteral("Mode.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    EditorFixture fixture;
    std::shared_ptr<SimulatedBackend> sim;
    std::shared_ptr<FakeBackend> fake;
    std::shared_ptr<FakeDevice> device;
    TformMain *main = nullptr;
    TformFXParameters *fx = nullptr;
};

} // namespace

class TestPedalSettings : public QObject
{
    Q_OBJECT
private slots:
    void midiChannelMenu();
    void midiChannelClick_data();
    void midiChannelClick();
    void midiChannelMarks_data();
    void midiChannelMarks();
    void storeSettings();
    void requestSendsNumberOfParameters_data();
    void requestSendsNumberOfParameters();
    void requestAppliesReply();
    void failedRequests_data();
    void failedRequests();
    void silentPedalDuringRequest();
    void requestNotStartedTwice();
    void autoRequestTimer();
    void bankModeFromMenu();
    void bankModeDuringRequest();
    void bankModeReportedByReply();
    void presetModeKeepsWindow();
    void eraseSettings();
    void eraseSettingsDeclined_data();
    void eraseSettingsDeclined();
};

void TestPedalSettings::midiChannelMenu()
{
    Editor e;
    QStringList captions;
    for (QAction *a : e.main->midiChannelItems) {
        QVERIFY(a);
        QVERIFY(a->isCheckable());
        QVERIFY(!a->isChecked());
        captions << a->text();
    }
    QStringList expected{"OMNI"};
    for (int c = 1; c <= 16; ++c)
        expected << QString::number(c);
    QCOMPARE(captions, expected);
    QCOMPARE(e.main->menuMIDIchannel->actions().size(), 17);
    // Built once, however often it is asked for.
    e.main->CreateMidiChannelMenu();
    QCOMPARE(e.main->menuMIDIchannel->actions().size(), 17);
}

void TestPedalSettings::midiChannelClick_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("12") << 12 << QByteArray::fromHex("070C");
    QTest::newRow("OMNI") << 0 << QByteArray::fromHex("0700");
    QTest::newRow("9") << 9 << QByteArray::fromHex("0709");
    QTest::newRow("16") << 16 << QByteArray::fromHex("0710");
}

void TestPedalSettings::midiChannelClick()
{
    QFETCH(int, item);
    QFETCH(QByteArray, bytes);
    Editor e;
    e.main->midiChannelItems[3]->setChecked(true);
    QAction *a = e.main->midiChannelItems[item];
    a->trigger();
    QCOMPARE(e.wire(), bytes);
    QCOMPARE(e.fixture.app->log.lines().last(), QStringLiteral("Midi channel: ") + a->text());
    // The marks show what the pedal reported, not what was clicked.
    QCOMPARE(e.checkedChannels(), QStringList{"3"});
    e.fixture.run(5);
    QCOMPARE(int(e.sim->pedal().midiChannel()), item);
}

void TestPedalSettings::midiChannelMarks_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("255") << 255 << QStringList{"OMNI"};
    QTest::newRow("0") << 0 << QStringList{"OMNI"};
    QTest::newRow("1") << 1 << QStringList{"1"};
    QTest::newRow("16") << 16 << QStringList{"16"};
    QTest::newRow("17") << 17 << QStringList{};
}

void TestPedalSettings::midiChannelMarks()
{
    QFETCH(int, value);
    QFETCH(QStringList, checked);
    Editor e;
    e.fx->numParameters = 3;
    QList<quint8> block(4 * 3 + 41, 0);
    block[4 * 3 + 40] = quint8(value);
    e.fixture.app->comm.receivedBytes = block;
    e.main->midiChannelItems[7]->setChecked(true);
    e.main->ShowMidiChannel();
    QCOMPARE(e.checkedChannels(), checked);
    QCOMPARE(e.fixture.app->log.lines().last(), QStringLiteral("MIDI channel: %1").arg(value));
}

void TestPedalSettings::storeSettings()
{
    Editor e(false);
    e.fx->numParameters = 6;
    QList<int> purgesAtWrite;
    e.device->onWrite = [&](const QByteArray &) { purgesAtWrite << e.device->purgedTx; };
    const qint64 start = e.fixture.clock.nowMs();
    e.main->btnStoreSettingsOnPedalClick();
    QCOMPARE(e.device->written(), QByteArray::fromHex("0306"));
    QCOMPARE(purgesAtWrite, QList<int>{1});
    QCOMPARE(e.fixture.clock.nowMs() - start, 100);
    QCOMPARE(e.fixture.app->log.lines().last(), QStringLiteral("Store settings message (HEX): 0306"));

    e.fx->numParameters = 12;
    e.main->btnStoreSettingsOnPedalClick();
    QCOMPARE(e.device->writes.last(), QByteArray::fromHex("030C"));
    QCOMPARE(e.fixture.app->log.lines().last(), QStringLiteral("Store settings message (HEX): 030C"));
}

void TestPedalSettings::requestSendsNumberOfParameters_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("6") << 6 << QByteArray::fromHex("0206");
    QTest::newRow("9") << 9 << QByteArray::fromHex("0209");
    QTest::newRow("10") << 10 << QByteArray::fromHex("020A");
    QTest::newRow("16") << 16 << QByteArray::fromHex("0210");
}

void TestPedalSettings::requestSendsNumberOfParameters()
{
    QFETCH(int, n);
    QFETCH(QByteArray, bytes);
    Editor e;
    e.fx->numParameters = n;
    e.main->btnRequestClick();
    QCOMPARE(e.writes(), QList<QByteArray>{bytes});
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
    QCOMPARE(e.fixture.app->comm.receivedBytes.size(), 4 * n + 41);
}

void TestPedalSettings::requestAppliesReply()
{
    Editor e;
    e.fx->numParameters = 6;
    // The pedal takes channel 9 from the menu; the request reads it back.
    e.main->midiChannelItems[9]->trigger();
    e.fixture.run(5);
    e.sim->bridge().clearRecording();
    QVERIFY(!e.main->Timer_USB_read->isActive());
    QVERIFY(!e.main->btnAssign->isEnabled());
    QVERIFY(!e.main->btnStoreSettingsOnPedal->isEnabled());
    QVERIFY(!e.main->lblLive->isEnabled());

    e.main->btnRequestClick();
    QCOMPARE(e.sim->hostWrites(), QByteArray::fromHex("0206"));
    QCOMPARE(e.checkedChannels(), QStringList{"9"});
    QVERIFY(e.fixture.app->log.contains(QStringLiteral("MIDI channel: 9")));
    QVERIFY(e.main->btnAssign->isEnabled());
    QVERIFY(e.main->btnStoreSettingsOnPedal->isEnabled());
    QVERIFY(e.main->lblLive->isEnabled());
    QVERIFY(e.main->Timer_USB_read->isActive());
    QVERIFY(e.main->menuLoadConfiguration->isEnabled());
    QVERIFY(e.main->menuSaveConfiguration->isEnabled());
    QVERIFY(!e.fixture.app->state.requestInProgress);
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
    e.main->Timer_USB_read->stop();
}

void TestPedalSettings::failedRequests_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("failQueue");
    QTest::addColumn<QString>("message");
    const int n = 6;
    QList<int> shortBlock = settingsBlock(n, 5);
    shortBlock.removeLast();
    QTest::newRow("short block") << settingsReply(shortBlock) << false
                                 << QStringLiteral("The settings reply is incomplete: fewer than 65 numbers received.");
    QByteArray undecodable = settingsReply(settingsBlock(n, 5));
    undecodable.replace(10, 1, "x");
    QTest::newRow("field not a number") << undecodable << false
                                        << QStringLiteral("The settings reply could not be read: it holds a field "
                                                          "that is not a number.");
    QTest::newRow("device fails") << QByteArray() << true
                                  << QStringLiteral("The settings request failed: the pedal could not be read.");
}

void TestPedalSettings::failedRequests()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, failQueue);
    QFETCH(QString, message);
    Editor e(false);
    e.fx->numParameters = 6;
    const QList<quint8> previous{1, 2, 3};
    e.fixture.app->comm.receivedBytes = previous;
    e.main->midiChannelItems[2]->setChecked(true);
    e.device->onWrite = [&](const QByteArray &bytes) {
        if (bytes.at(0) == 0x02) {
            e.device->queue(reply);
            e.device->failQueue = failQueue;
        }
    };
    e.fixture.app->transport.showTransportErrors = false;
    e.main->btnRequest->setEnabled(true);
    e.main->btnRequestClick();

    QCOMPARE(e.device->writes, QList<QByteArray>{QByteArray::fromHex("0206")});
    QCOMPARE(e.fixture.dialogs.shown, QStringList{message});
    QVERIFY(e.fixture.app->log.contains(message));
    // Nothing of the reply is applied or kept.
    QCOMPARE(e.fixture.app->comm.receivedBytes, previous);
    QCOMPARE(e.checkedChannels(), QStringList{"2"});
    QVERIFY(e.fx->parameterValues.isEmpty());
    QVERIFY(!e.main->btnAssign->isEnabled());
    QVERIFY(!e.main->btnStoreSettingsOnPedal->isEnabled());
    QVERIFY(!e.main->lblLive->isEnabled());
    QVERIFY(!e.main->menuSaveConfiguration->isEnabled());
    // A failed request ends like any request: flag down, timer on, Request usable.
    QVERIFY(!e.fixture.app->state.requestInProgress);
    QVERIFY(e.main->Timer_USB_read->isActive());
    QVERIFY(e.main->btnRequest->isEnabled());
    e.main->Timer_USB_read->stop();
}

void TestPedalSettings::silentPedalDuringRequest()
{
    Editor e;
    e.fx->numParameters = 6;
    e.sim->pedal().setSilent(true);
    const qint64 start = e.fixture.clock.nowMs();
    e.main->btnRequestClick();
    QCOMPARE(e.sim->hostWrites(), QByteArray::fromHex("0206"));
    QCOMPARE(e.fixture.dialogs.shown, QStringList{"The pedal did not answer the settings request."});
    // The request gives up after its pause and the pedal's reply limit.
    QVERIFY(e.fixture.clock.nowMs() - start >= 2200);
    QVERIFY(e.fixture.clock.nowMs() - start < 2400);
    QVERIFY(!e.fixture.app->state.requestInProgress);
    QVERIFY(e.main->Timer_USB_read->isActive());
    QVERIFY(e.main->btnRequest->isEnabled());
    QVERIFY(!e.main->btnAssign->isEnabled());
    e.main->Timer_USB_read->stop();

    // The pedal answers again: the next request goes through.
    e.sim->pedal().setSilent(false);
    e.fixture.dialogs.reset();
    e.main->btnRequestClick();
    QVERIFY(e.fixture.dialogs.shown.isEmpty());
    QVERIFY(e.main->btnAssign->isEnabled());
    e.main->Timer_USB_read->stop();
}

void TestPedalSettings::requestNotStartedTwice()
{
    Editor e;
    e.fx->numParameters = 6;
    e.fixture.app->state.requestInProgress = true;
    e.main->TimerAutoRequestTimer();
    e.main->btnRequestClick();
    QVERIFY(e.sim->hostWrites().isEmpty());
    QVERIFY(e.fixture.app->state.requestInProgress);
}

void TestPedalSettings::autoRequestTimer()
{
    Editor e;
    e.fx->numParameters = 6;
    e.main->TimerAutoRequest->start();
    e.main->TimerAutoRequestTimer();
    QVERIFY(!e.main->TimerAutoRequest->isActive());
    QCOMPARE(e.sim->hostWrites(), QByteArray::fromHex("0206"));
    QVERIFY(e.main->btnAssign->isEnabled());
    QVERIFY(!e.fixture.app->state.requestInProgress);
    e.main->Timer_USB_read->stop();
}

void TestPedalSettings::bankModeFromMenu()
{
    Editor e;
    e.main->menuMode->setEnabled(true);
    e.main->lstCategory->setCurrentRow(0);
    e.main->lstEffects->addItems({"Analog Delay", "Deep Flanger"});
    e.fixture.app->state.selectedEffectName = QStringLiteral("Analog Delay");
    e.fx->show();
    QVERIFY(e.fx->isVisible());

    e.main->menuModeBank->trigger();
    QVERIFY(e.fixture.app->state.bankMode);
    QVERIFY(e.main->menuModeBank->isChecked());
    QVERIFY(!e.main->menuModePreset->isChecked());
    QVERIFY(e.main->lblBankNum->isEnabled());
    QVERIFY(e.main->rdbtnBank1->isChecked());
    QVERIFY(!e.fx->isVisible());
    QCOMPARE(e.main->lstEffects->count(), 0);
    QVERIFY(e.main->lstCategory->selectedItems().isEmpty());
    QVERIFY(e.fixture.app->state.selectedEffectName.isEmpty());
    QCOMPARE(e.modeFile(), QByteArray("BANK"));
    // Neither mode is sent to the pedal.
    QVERIFY(e.sim->hostWrites().isEmpty());

    e.main->menuModePreset->trigger();
    QVERIFY(!e.fixture.app->state.bankMode);
    QVERIFY(e.main->menuModePreset->isChecked());
    QVERIFY(!e.main->menuModeBank->isChecked());
    QVERIFY(!e.main->lblBankNum->isEnabled());
    QCOMPARE(e.modeFile(), QByteArray("PRESET"));
}

void TestPedalSettings::bankModeDuringRequest()
{
    Editor e;
    e.main->lstEffects->addItems({"Analog Delay"});
    e.fixture.app->state.selectedEffectName = QStringLiteral("Analog Delay");
    e.fx->show();
    e.fixture.app->state.requestInProgress = true;
    e.main->SetBankMode();
    e.fixture.app->state.requestInProgress = false;
    QVERIFY(e.fx->isVisible());
    QCOMPARE(e.main->lstEffects->count(), 1);
    QCOMPARE(e.fixture.app->state.selectedEffectName, QStringLiteral("Analog Delay"));
    QVERIFY(e.fixture.app->state.bankMode);
    QCOMPARE(e.modeFile(), QByteArray("BANK"));
}

void TestPedalSettings::bankModeReportedByReply()
{
    Editor e;
    e.fx->numParameters = 6;
    // The pedal is switched to bank II on the pedal itself.
    e.sim->pedal().sendBankReport(1);
    e.fixture.run(20);
    e.main->Timer_USB_readTimer();
    QVERIFY(e.main->rdbtnBank2->isChecked());
    e.fx->show();

    e.main->btnRequestClick();
    QVERIFY(e.fx->isVisible());
    QVERIFY(e.fixture.app->state.bankMode);
    QCOMPARE(e.modeFile(), QByteArray("BANK"));
    QVERIFY(e.main->rdbtnBank2->isChecked());
    e.main->Timer_USB_read->stop();
}

void TestPedalSettings::presetModeKeepsWindow()
{
    Editor e;
    e.fx->show();
    e.main->menuModePreset->trigger();
    QVERIFY(e.fx->isVisible());
    QCOMPARE(e.modeFile(), QByteArray("PRESET"));
}

void TestPedalSettings::eraseSettings()
{
    Editor e;
    const qint64 start = e.fixture.clock.nowMs();
    e.main->menuEraseSettingsClick();
    QCOMPARE(e.fixture.dialogs.confirmations, QStringList{EraseQuestion});
    QCOMPARE(e.writes(), (QList<QByteArray>{QByteArray::fromHex("0B50000000"), QByteArray::fromHex("0C5000000000"),
                                            QByteArray::fromHex("0B51000000"), QByteArray::fromHex("0C5100000000")}));
    const QList<SimulatedBridge::WriteCall> calls = e.sim->writeCalls();
    QCOMPARE(calls.at(1).atUs - calls.at(0).atUs, 100'000);
    QCOMPARE(calls.at(2).atUs - calls.at(1).atUs, 4'000'000);
    QCOMPARE(calls.at(3).atUs - calls.at(2).atUs, 100'000);
    QCOMPARE(e.fixture.clock.nowMs() - start, 8200);

    // Both memories come back erased, in one read after the pauses.
    e.main->Timer_USB_readTimer();
    QCOMPARE(e.fixture.dialogs.informations, (QStringList{"Memory Erased", "Memory Erased"}));
    QCOMPARE(e.sim->pedal().eeprom(0x50), QByteArray(16384, char(0xFF)));
}

void TestPedalSettings::eraseSettingsDeclined_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No") << int(UserDialogs::Answer::No);
    QTest::newRow("closed") << int(UserDialogs::Answer::Closed);
}

void TestPedalSettings::eraseSettingsDeclined()
{
    QFETCH(int, answer);
    Editor e;
    e.fixture.dialogs.confirmAnswers = {UserDialogs::Answer(answer)};
    const qint64 start = e.fixture.clock.nowMs();
    e.main->menuEraseSettingsClick();
    QCOMPARE(e.fixture.dialogs.confirmations.size(), 1);
    QVERIFY(e.sim->hostWrites().isEmpty());
    QCOMPARE(e.fixture.clock.nowMs(), start);
}

QTEST_MAIN(TestPedalSettings)
#include "tst_pedalsettings.moc"
