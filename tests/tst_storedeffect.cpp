// Identification of the effect stored on the pedal: the answer to 06 00, the
// firmware gate, naming from the effect list and selecting the effect's
// category and row.
#include "support/EditorFixture.h"
#include "support/FakeBackend.h"
#include "support/PedalRig.h"

#include "catalogue/Catalogue.h"
#include "editor/ui/TformFXParameters.h"
#include "shell/RunState.h"
#include "shell/ui/TformMain.h"
#include "sim/SimulatedBackend.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray IdentifyRequest("\x06\x00", 2);

// A pedal that answers 06 00 with a fixed text (or stays silent), opened
// directly so that only the identification runs.
struct ScriptedPedal
{
    explicit ScriptedPedal(const QByteArray &answer, bool answers = true)
    {
        backend = std::make_shared<FakeBackend>();
        device = backend->add("FAKE0001");
        device->onWrite = [this, answer, answers](const QByteArray &bytes) {
            if (bytes == IdentifyRequest && answers)
                device->queue(answer);
        };
        fixture.app->transport.addBackend(backend);
        fixture.start();
        main = fixture.app->main;
        QCOMPARE(fixture.app->transport.Open_USB_Device_By_Serial_Number(QStringLiteral("FAKE0001")), FT_OK);
        main->Timer_USB_read->start();
    }

    EditorFixture fixture;
    std::shared_ptr<FakeBackend> backend;
    std::shared_ptr<FakeDevice> device;
    TformMain *main = nullptr;
};

// The simulated pedal holding `effect` with `version`, linked as the user
// would link it.
struct LinkedPedal : PedalRig
{
    LinkedPedal(int effect, int version, int firmware = 4)
        : PedalRig({ effect, version, firmware })
    {
    }
};

QStringList logLines(EditorFixture &f)
{
    return f.app->log.lines();
}

} // namespace

class TestStoredEffect : public QObject
{
    Q_OBJECT
private slots:
    void identifiesStoredEffectAndSelectsItsRow();
    void pedalEventCaptionsWithLastVersion();
    void effectInNoCategoryShowsWindowWithoutRequest();
    void noEffectPatterns_data();
    void noEffectPatterns();
    void oldFirmwareStopsTheEditor();
    void unusableAnswers_data();
    void unusableAnswers();
    void effectNumberWithoutListLine();
};

void TestStoredEffect::identifiesStoredEffectAndSelectsItsRow()
{
    LinkedPedal p(5, 3);
    p.main->menuScanClick();
    RunState &s = p.fixture.app->state;

    // Only the identification request goes out before the settings request.
    const QList<SimulatedBridge::WriteCall> calls = p.sim->writeCalls();
    QVERIFY(calls.size() >= 1);
    QCOMPARE(calls.first().bytes, IdentifyRequest);

    QCOMPARE(s.storedEffectNumber, 5);
    QCOMPARE(s.storedEffectVersion, 3);
    QCOMPARE(s.firmwareVersion, 4u);
    QCOMPARE(s.storedEffectName, QStringLiteral("Analog Delay"));
    QCOMPARE(s.selectedEffectName, QStringLiteral("Analog Delay"));
    QVERIFY(s.storedEffectSelected);
    QVERIFY(p.fixture.dialogs.informations.isEmpty());

    const QStringList log = logLines(p.fixture);
    const QStringList expected
        = { QStringLiteral("effect number DEC: 5"), QStringLiteral("effect number HEX: 00000005"),
              QStringLiteral("effect version: 3"), QStringLiteral("firmware version: 4") };
    const qsizetype first = log.indexOf(expected.first());
    QVERIFY(first >= 0);
    QCOMPARE(log.mid(first, 4), expected);
    QVERIFY(log.contains(QStringLiteral("5:Analog Delay")));
    QVERIFY(log.contains(QStringLiteral("effetto ottenuto dalla lista: Analog Delay")));

    QCOMPARE(p.main->lblFirmwareVersion->text(), QStringLiteral("Firmware Version: 4"));
    QCOMPARE(p.main->menuFirmwareVersion->text(), QStringLiteral("Firmware Version: 4"));

    // "Analog Delay" stands in "Other", the last category.
    QCOMPARE(p.main->lstCategory->currentRow(), 6);
    QVERIFY(p.main->lstEffects->currentItem());
    QCOMPARE(p.main->lstEffects->currentItem()->text(), QStringLiteral("Analog Delay"));
    QCOMPARE(p.main->lstEffects->count(), 7);
    // The category search does not stand for a click.
    QCOMPARE(s.currentCategory, QString());

    TformFXParameters *fx = p.fixture.app->fxParameters;
    QVERIFY(fx->isVisible());
    QCOMPARE(fx->windowTitle(), QStringLiteral("Analog Delay v3"));
    QVERIFY(p.main->Timer_USB_read->isActive());
    // The settings request followed at once: 02 and the number of parameters.
    QVERIFY(calls.size() >= 2);
    QCOMPARE(calls.at(1).bytes.size(), 2);
    QCOMPARE(quint8(calls.at(1).bytes.at(0)), quint8(0x02));
    QCOMPARE(int(quint8(calls.at(1).bytes.at(1))), fx->numParameters);
}

void TestStoredEffect::pedalEventCaptionsWithLastVersion()
{
    // Before any identification the recorded version is 0.
    LinkedPedal p(5, 3);
    RunState &s = p.fixture.app->state;
    s.storedEffectName = QStringLiteral("Hall Reverb");
    s.selectedEffectName = s.storedEffectName;
    s.storedEffectSelected = true;
    const bool readTimerWasActive = p.main->Timer_USB_read->isActive();

    p.main->showStoredEffect(TformMain::ShowVariant::PedalEvent);

    QCOMPARE(p.fixture.app->fxParameters->windowTitle(), QStringLiteral("Hall Reverb v0"));
    QVERIFY(p.main->TimerAutoRequest->isActive());
    QCOMPARE(p.main->Timer_USB_read->isActive(), readTimerWasActive);
    QCOMPARE(p.main->lstCategory->currentRow(), 6);
    QCOMPARE(p.main->lstEffects->currentItem()->text(), QStringLiteral("Hall Reverb"));
    QVERIFY(p.main->btnRequest->isEnabled());
    // Nothing went to the pedal: the request waits for the timer.
    QVERIFY(p.sim->writeCalls().isEmpty());
}

void TestStoredEffect::effectInNoCategoryShowsWindowWithoutRequest()
{
    // "Legacy Chorus" (number 2) stands in no category list.
    LinkedPedal p(2, 1);
    p.main->menuScanClick();

    QCOMPARE(p.fixture.app->state.storedEffectName, QStringLiteral("Legacy Chorus"));
    QVERIFY(p.fixture.app->fxParameters->isVisible());
    QCOMPARE(p.fixture.app->fxParameters->windowTitle(), QStringLiteral("Legacy Chorus v1"));
    QCOMPARE(p.main->lstEffects->count(), 0);
    QCOMPARE(p.main->lstCategory->currentRow(), -1);
    const QList<SimulatedBridge::WriteCall> calls = p.sim->writeCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().bytes, IdentifyRequest);
    QVERIFY(p.main->btnOpenEffect->isEnabled());
}

void TestStoredEffect::noEffectPatterns_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("empty store 255/255") << QByteArray("255\r\n255\r\n255\r\n4\r\n");
    QTest::newRow("erased 0/0") << QByteArray("0\r\n0\r\n1\r\n4\r\n");
}

void TestStoredEffect::noEffectPatterns()
{
    QFETCH(QByteArray, answer);
    ScriptedPedal p(answer);
    p.main->btnOpenEffectClick();

    QCOMPARE(p.fixture.dialogs.shown, QStringList { QStringLiteral("No effect found on pedal") });
    // The gate passed: the editor's controls are on, except the two that
    // need an effect.
    QVERIFY(p.main->btnUpload->isEnabled());
    QVERIFY(p.main->lstCategory->isEnabled());
    QVERIFY(!p.main->btnRequest->isEnabled());
    // The button's own click gives "Get FX Stored on Pedal" back.
    QVERIFY(p.main->btnOpenEffect->isEnabled());
    QVERIFY(!p.fixture.app->fxParameters->isVisible());
    QCOMPARE(p.fixture.app->state.storedEffectName, QString());
    QCOMPARE(p.device->writes, QList<QByteArray> { IdentifyRequest });
}

void TestStoredEffect::oldFirmwareStopsTheEditor()
{
    // With an empty store and old firmware both messages appear, in order.
    for (const QByteArray &answer : { QByteArray("0\r\n5\r\n3\r\n3\r\n"), QByteArray("255\r\n255\r\n255\r\n3\r\n") }) {
        ScriptedPedal p(answer);
        p.main->getEffectFromPedal();

        QStringList expected { QStringLiteral("A firmware upgrade is required. Upgrade to Firmware 4") };
        if (answer.startsWith("255"))
            expected.prepend(QStringLiteral("No effect found on pedal"));
        QCOMPARE(p.fixture.dialogs.shown, expected);
        QVERIFY(!p.fixture.app->fxParameters->isVisible());
        QVERIFY(!p.main->btnUpload->isEnabled());
        QVERIFY(!p.main->btnRequest->isEnabled());
        QVERIFY(!p.main->btnOpenEffect->isEnabled());
        QVERIFY(!p.main->lstCategory->isEnabled());
        QCOMPARE(p.main->menuFirmwareVersion->text(), QStringLiteral("Firmware Version: 3"));
        QCOMPARE(p.fixture.app->state.firmwareVersion, 3u);
        QCOMPARE(p.fixture.app->state.storedEffectName, QString());
    }
}

void TestStoredEffect::unusableAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<bool>("deviceFails");
    QTest::addColumn<QString>("messageStart");

    QTest::newRow("silent pedal") << QByteArray() << false << false << QStringLiteral("The pedal did not answer");
    QTest::newRow("device gone") << QByteArray() << false << true << QStringLiteral("The pedal could not be read");
    QTest::newRow("two lines") << QByteArray("0\r\n5\r\n") << true << false
                               << QStringLiteral("The pedal's answer could not be read");
    QTest::newRow("no line end") << QByteArray("0\r\n5\r\n3\r\n4") << true << false
                                 << QStringLiteral("The pedal's answer could not be read");
    QTest::newRow("garbled number") << QByteArray("0\r\nX5\r\n3\r\n4\r\n") << true << false
                                    << QStringLiteral("The pedal's answer could not be read");
    QTest::newRow("empty version") << QByteArray("0\r\n5\r\n\r\n4\r\n") << true << false
                                   << QStringLiteral("The pedal's answer could not be read");
    QTest::newRow("huge firmware") << QByteArray("0\r\n5\r\n3\r\n99999999999999\r\n") << true << false
                                   << QStringLiteral("The pedal's answer could not be read");
}

void TestStoredEffect::unusableAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, answers);
    QFETCH(bool, deviceFails);
    QFETCH(QString, messageStart);

    ScriptedPedal p(answer, answers);
    RunState &s = p.fixture.app->state;
    s.storedEffectName = QStringLiteral("Hall Reverb");
    s.storedEffectNumber = 57;
    s.firmwareVersion = 4;
    p.main->btnUpload->setEnabled(true);
    if (deviceFails)
        p.device->failQueue = true;

    p.main->btnOpenEffectClick();

    QCOMPARE(p.fixture.dialogs.shown.size(), 1);
    QVERIFY2(p.fixture.dialogs.shown.first().startsWith(messageStart), qPrintable(p.fixture.dialogs.shown.first()));
    // Nothing of the answer was taken, and the editor carries on.
    QCOMPARE(s.storedEffectName, QStringLiteral("Hall Reverb"));
    QCOMPARE(s.storedEffectNumber, 57);
    QCOMPARE(s.firmwareVersion, 4u);
    QVERIFY(p.main->Timer_USB_read->isActive());
    QVERIFY(p.main->btnOpenEffect->isEnabled());
    QVERIFY(p.main->btnUpload->isEnabled());
    QVERIFY(!p.fixture.app->fxParameters->isVisible());
}

void TestStoredEffect::effectNumberWithoutListLine()
{
    // Only the two equal pairs mean "no effect"; 0/255 is effect 255, which
    // the list does not have.
    ScriptedPedal p("0\r\n255\r\n1\r\n4\r\n");
    RunState &s = p.fixture.app->state;
    s.storedEffectName = QStringLiteral("Hall Reverb");

    p.main->btnOpenEffectClick();

    QCOMPARE(p.fixture.dialogs.shown.size(), 1);
    QVERIFY(p.fixture.dialogs.shown.first().contains(QStringLiteral("255")));
    QVERIFY(!p.fixture.dialogs.shown.contains(QStringLiteral("No effect found on pedal")));
    QCOMPARE(s.storedEffectNumber, 255);
    QCOMPARE(s.storedEffectName, QStringLiteral("Hall Reverb"));
    QVERIFY(p.main->Timer_USB_read->isActive());
    QVERIFY(p.main->btnOpenEffect->isEnabled());
    QVERIFY(!p.fixture.app->fxParameters->isVisible());
    QVERIFY(p.fixture.app->log.contains(QStringLiteral("effect number HEX: 000000FF")));
}

QTEST_MAIN(TestStoredEffect)
#include "tst_storedeffect.moc"
