// Identification of the effect stored on the pedal: the answer to 06 00, the
// firmware gate, naming from the effect list and selecting the effect's
// category and row.
#include "support/CoreFixture.h"
#include "support/FakeBackend.h"
#include "support/PedalRig.h"

#include "catalogue/Catalogue.h"
#include "sim/SimulatedBackend.h"

#include <QTest>

namespace {

// The exact two bytes the identification writes. ScriptedPedal answers only a write equal to
// these, so any other write gets no reply.
const QByteArray IdentifyRequest("\x06\x00", 2);

// A pedal that answers 06 00 with a fixed text (or stays silent), opened
// directly so that only the identification runs.
struct ScriptedPedal
{
    // The order matters. The backend is added before start so the device can be found, and the
    // open must return FT_OK or the test stops there. Listening is then switched on as it is on a
    // linked editor. With answers false the pedal never replies, which the silent-pedal rows use.
    explicit ScriptedPedal(const QByteArray &answer, bool answers = true)
    {
        backend = std::make_shared<FakeBackend>();
        device = backend->add("FAKE0001");
        // The lambda reads device through this, so the object must stay where it was built. answer
        // and answers are copied into the lambda. Writes other than the exact request get no
        // answer queued.
        device->onWrite = [this, answer, answers](const QByteArray &bytes) {
            if (bytes == IdentifyRequest && answers)
                device->queue(answer);
        };
        fixture.core().transport().addBackend(backend);
        fixture.start();
        QCOMPARE(fixture.core().transport().openBySerialNumber(QStringLiteral("FAKE0001")), FT_OK);
        fixture.core().session().setListening(true);
        // As right after start: the transport shows no boxes yet.
        fixture.core().transport().setShowErrors(false);
    }

    EditorCore &core() { return fixture.core(); }
    RunState &state() { return fixture.core().state(); }
    bool enabled(EditorActions::Action a) { return core().actions().isEnabled(a); }

    CoreFixture fixture;
    std::shared_ptr<FakeBackend> backend;
    std::shared_ptr<FakeDevice> device;
};

// The simulated pedal holding `effect` with `version`, linked as the user
// would link it.
struct LinkedPedal : PedalRig<CoreFixture>
{
    // The three values go to PedalRig as the simulated pedal's stored effect number, its version
    // and its firmware. Firmware defaults to 4, which passes the firmware gate in these tests,
    // while 3 does not.
    LinkedPedal(int effect, int version, int firmware = 4)
        : PedalRig({ effect, version, firmware })
    {
    }
    RunState &state() { return core().state(); }
    bool enabled(EditorActions::Action a) { return core().actions().isEnabled(a); }
};

// The number of an effect in the effect list.
int effectNumber(const QString &name)
{
    // A Catalogue of its own with its own log and dialogs, so the lookup leaves the fixture's log
    // and dialog records untouched.
    DiagnosticLog log;
    RecordingDialogs dialogs;
    Catalogue catalogue(log, dialogs);
    // Tries numbers 0 to 255 and returns the first whose list name matches exactly. -1 means the
    // name is not in the list at all.
    for (int n = 0; n < 256; ++n)
        if (catalogue.effectNameForNumber(n) == name)
            return n;
    return -1;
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
    // Effect 5 at version 3 on firmware 4. The list names effect 5 "Analog Delay", as the checks
    // below expect.
    LinkedPedal p(5, 3);
    p.core().link().scanAndLink();
    QVERIFY(p.fixture.settle());
    RunState &s = p.state();

    // Only the identification request goes out before the settings request.
    const QList<SimulatedBridge::WriteCall> calls = p.sim->writeCalls();
    QVERIFY(calls.size() >= 1);
    QCOMPARE(calls.first().bytes, IdentifyRequest);

    // The three numbers come from the pedal's answer and the name from the effect list. The same
    // effect becomes the selected one without any information box.
    QCOMPARE(s.storedEffectNumber(), 5);
    QCOMPARE(s.storedEffectVersion(), 3);
    QCOMPARE(s.firmwareVersion(), 4u);
    QCOMPARE(s.storedEffectName(), QStringLiteral("Analog Delay"));
    QCOMPARE(s.selectedEffectName(), QStringLiteral("Analog Delay"));
    QVERIFY(s.storedEffectSelected());
    QVERIFY(p.fixture.dialogs.informations.isEmpty());

    // The four identification lines must appear together and in this order. The hex line pads to
    // eight digits, so 5 is logged as 00000005.
    const QStringList log = p.fixture.log().lines();
    const QStringList expected
        = { QStringLiteral("effect number DEC: 5"), QStringLiteral("effect number HEX: 00000005"),
              QStringLiteral("effect version: 3"), QStringLiteral("firmware version: 4") };
    const qsizetype first = log.indexOf(expected.first());
    QVERIFY(first >= 0);
    QCOMPARE(log.mid(first, 4), expected);
    // Naming writes two more lines: the list entry as number:name, and the name the list gave.
    QVERIFY(log.contains(QStringLiteral("5:Analog Delay")));
    QVERIFY(log.contains(QStringLiteral("effetto ottenuto dalla lista: Analog Delay")));

    QCOMPARE(p.core().storedEffect().firmwareText(), QStringLiteral("Firmware Version: 4"));

    // "Analog Delay" stands in "Other", the last category.
    EffectBrowser &browser = p.core().browser();
    // Category 6 is where the browser lands for this effect, with 7 rows and the current row on
    // the effect itself.
    QCOMPARE(browser.currentCategory(), 6);
    QVERIFY(browser.currentRow() >= 0);
    QCOMPARE(browser.rows().at(browser.currentRow()).name, QStringLiteral("Analog Delay"));
    QCOMPARE(browser.rows().size(), 7);
    // The category search does not stand for a click.
    QCOMPARE(s.currentCategory(), QString());

    ParameterModel &parameters = p.core().parameters();
    QVERIFY(parameters.isOpen());
    // The caption joins name and version with " v", so version 3 gives "Analog Delay v3".
    QCOMPARE(parameters.caption(), QStringLiteral("Analog Delay v3"));
    QVERIFY(p.core().session().isListening());
    // The settings request followed at once: 02 and the number of parameters.
    QVERIFY(calls.size() >= 2);
    // The settings request is two bytes, and its second byte must equal the parameter model's
    // count of parameters.
    QCOMPARE(calls.at(1).bytes.size(), 2);
    QCOMPARE(quint8(calls.at(1).bytes.at(0)), quint8(0x02));
    QCOMPARE(int(quint8(calls.at(1).bytes.at(1))), parameters.numParameters());
}

void TestStoredEffect::pedalEventCaptionsWithLastVersion()
{
    // Before any identification the recorded version is 0.
    LinkedPedal p(5, 3);
    // Recorded first because a pedal event must leave the listening state as it found it.
    const bool wasListening = p.core().session().isListening();

    // The effect number is looked up by name, so the test does not rest on which number the list
    // gives Hall Reverb.
    p.core().storedEffect().showEffectFromPedalList(effectNumber(QStringLiteral("Hall Reverb")));

    QCOMPARE(p.state().storedEffectName(), QStringLiteral("Hall Reverb"));
    QVERIFY(p.fixture.log().contains(QStringLiteral("effect from list: Hall Reverb")));
    // No identification ran, so the version is still 0 and the caption ends in v0.
    QCOMPARE(p.core().parameters().caption(), QStringLiteral("Hall Reverb v0"));
    // The settings request is only scheduled here; the check below shows nothing was written yet.
    QVERIFY(p.core().settings().isAutomaticRequestScheduled());
    QCOMPARE(p.core().session().isListening(), wasListening);
    EffectBrowser &browser = p.core().browser();
    QCOMPARE(browser.currentCategory(), 6);
    QCOMPARE(browser.rows().at(browser.currentRow()).name, QStringLiteral("Hall Reverb"));
    QVERIFY(p.enabled(EditorActions::Request));
    // Nothing went to the pedal: the request waits for its two seconds.
    QVERIFY(p.sim->writeCalls().isEmpty());
}

void TestStoredEffect::effectInNoCategoryShowsWindowWithoutRequest()
{
    // "Legacy Chorus" (number 2) stands in no category list.
    LinkedPedal p(2, 1);
    // Effect 2 at version 1 is linked the same way as in the first test.
    p.core().link().scanAndLink();
    QVERIFY(p.fixture.settle());

    QCOMPARE(p.state().storedEffectName(), QStringLiteral("Legacy Chorus"));
    QVERIFY(p.core().parameters().isOpen());
    QCOMPARE(p.core().parameters().caption(), QStringLiteral("Legacy Chorus v1"));
    // An effect outside every category leaves the browser empty, with category -1 instead of any
    // index.
    QVERIFY(p.core().browser().rows().isEmpty());
    QCOMPARE(p.core().browser().currentCategory(), -1);
    const QList<SimulatedBridge::WriteCall> calls = p.sim->writeCalls();
    // Exactly one write: the parameter window opens, but no settings request follows the
    // identification.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().bytes, IdentifyRequest);
    // The button stays on, so the user can ask the pedal again.
    QVERIFY(p.enabled(EditorActions::GetStoredEffect));
}

void TestStoredEffect::noEffectPatterns_data()
{
    // Each answer is four lines ended by CRLF. The first two lines both 255, or both 0, mean the
    // store holds no effect.
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("empty store 255/255") << QByteArray("255\r\n255\r\n255\r\n4\r\n");
    QTest::newRow("erased 0/0") << QByteArray("0\r\n0\r\n1\r\n4\r\n");
}

void TestStoredEffect::noEffectPatterns()
{
    QFETCH(QByteArray, answer);
    ScriptedPedal p(answer);
    // getEffectFromPedal is the button's own path, unlike the direct identify call in
    // oldFirmwareStopsTheEditor.
    p.core().storedEffect().getEffectFromPedal();
    QVERIFY(p.fixture.settle());

    // Exactly this one message, with no firmware message, because firmware 4 passes.
    QCOMPARE(p.fixture.dialogs.shown, QStringList { QStringLiteral("No effect found on pedal") });
    // The gate passed: the editor's controls are on, except the two that
    // need an effect.
    QVERIFY(p.enabled(EditorActions::Upload));
    QVERIFY(p.enabled(EditorActions::CategoryList));
    QVERIFY(!p.enabled(EditorActions::Request));
    // The button's own click gives "Get FX Stored on Pedal" back.
    QVERIFY(p.enabled(EditorActions::GetStoredEffect));
    QVERIFY(!p.core().parameters().isOpen());
    QCOMPARE(p.state().storedEffectName(), QString());
    // The fake device saw only the identification request, so no settings request went out.
    QCOMPARE(p.device->writes, QList<QByteArray> { IdentifyRequest });
}

void TestStoredEffect::oldFirmwareStopsTheEditor()
{
    // With an empty store and old firmware both messages appear, in order.
    for (const QByteArray &answer : { QByteArray("0\r\n5\r\n3\r\n3\r\n"), QByteArray("255\r\n255\r\n255\r\n3\r\n") }) {
        ScriptedPedal p(answer);
        // Runs only the identification, inside one exchange taken from session().begin(). The
        // exchange is a local of the coroutine, so it lasts across the co_await on identify.
        auto identify = [](EditorCore &core) -> QCoro::Task<> {
            Exchange exchange = co_await core.session().begin();
            co_await core.storedEffect().identify(exchange);
        };
        auto task = identify(p.core());
        // finish drives the task to its end; the QVERIFY fails if the task does not complete.
        QVERIFY(p.fixture.finish(task));

        QStringList expected { QStringLiteral("A firmware upgrade is required. Upgrade to Firmware 4") };
        // The empty-store answer starts with "255". The other answer holds effect 5 yet gets only
        // the firmware message and no name, so the gate stops the editor before naming.
        if (answer.startsWith("255"))
            expected.prepend(QStringLiteral("No effect found on pedal"));
        QCOMPARE(p.fixture.dialogs.shown, expected);
        QVERIFY(!p.core().parameters().isOpen());
        // On a failed gate all four actions are off, unlike the no-effect case where only Request
        // is.
        QVERIFY(!p.enabled(EditorActions::Upload));
        QVERIFY(!p.enabled(EditorActions::Request));
        QVERIFY(!p.enabled(EditorActions::GetStoredEffect));
        QVERIFY(!p.enabled(EditorActions::CategoryList));
        // The firmware number is still recorded and shown when it fails the gate.
        QCOMPARE(p.core().storedEffect().firmwareText(), QStringLiteral("Firmware Version: 3"));
        QCOMPARE(p.state().firmwareVersion(), 3u);
        QCOMPARE(p.state().storedEffectName(), QString());
    }
}

void TestStoredEffect::unusableAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("answers");
    // deviceFails sets failQueue on the device, so reading fails instead of finding no data.
    QTest::addColumn<bool>("deviceFails");
    QTest::addColumn<QString>("messageStart");

    // Both rows queue no answer. "device gone" also makes the device's queue fail, which gives a
    // different message.
    QTest::newRow("silent pedal") << QByteArray() << false << false << QStringLiteral("The pedal did not answer");
    QTest::newRow("device gone") << QByteArray() << false << true << QStringLiteral("The pedal could not be read");
    // The unreadable rows are fewer than four lines, a last line without CRLF, a non-digit in a
    // number, an empty field, and a firmware too large for the unsigned firmware number.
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
    RunState &s = p.state();
    // The state is seeded with values unlike any answer, so any field taken from a rejected answer
    // would show in the checks below.
    s.setStoredEffectName(QStringLiteral("Hall Reverb"));
    s.setStoredEffectNumber(57);
    s.setFirmwareVersion(4);
    // Upload is enabled beforehand to show that a failed identification leaves it on.
    p.core().actions().enable(EditorActions::Upload);
    if (deviceFails)
        p.device->failQueue = true;

    p.core().storedEffect().getEffectFromPedal();
    QVERIFY(p.fixture.settle());

    QCOMPARE(p.fixture.dialogs.shown.size(), 1);
    // Only the start of the message is compared. QVERIFY2 prints the whole message when it
    // differs.
    QVERIFY2(p.fixture.dialogs.shown.first().startsWith(messageStart), qPrintable(p.fixture.dialogs.shown.first()));
    // Nothing of the answer was taken, and the editor carries on.
    QCOMPARE(s.storedEffectName(), QStringLiteral("Hall Reverb"));
    QCOMPARE(s.storedEffectNumber(), 57);
    QCOMPARE(s.firmwareVersion(), 4u);
    QVERIFY(p.core().session().isListening());
    QVERIFY(p.enabled(EditorActions::GetStoredEffect));
    QVERIFY(p.enabled(EditorActions::Upload));
    QVERIFY(!p.core().parameters().isOpen());
}

void TestStoredEffect::effectNumberWithoutListLine()
{
    // Only the two equal pairs mean "no effect"; 0/255 is effect 255, which
    // the list does not have.
    ScriptedPedal p("0\r\n255\r\n1\r\n4\r\n");
    RunState &s = p.state();
    s.setStoredEffectName(QStringLiteral("Hall Reverb"));

    p.core().storedEffect().getEffectFromPedal();
    QVERIFY(p.fixture.settle());

    QCOMPARE(p.fixture.dialogs.shown.size(), 1);
    // The one dialog names the number 255 and is not the no-effect message.
    QVERIFY(p.fixture.dialogs.shown.first().contains(QStringLiteral("255")));
    QVERIFY(!p.fixture.dialogs.shown.contains(QStringLiteral("No effect found on pedal")));
    // The number is stored although no name is found for it, so the earlier name stays.
    QCOMPARE(s.storedEffectNumber(), 255);
    QCOMPARE(s.storedEffectName(), QStringLiteral("Hall Reverb"));
    QVERIFY(p.core().session().isListening());
    QVERIFY(p.enabled(EditorActions::GetStoredEffect));
    QVERIFY(!p.core().parameters().isOpen());
    // 255 in the eight-digit hex form is 000000FF.
    QVERIFY(p.fixture.log().contains(QStringLiteral("effect number HEX: 000000FF")));
}

QTEST_MAIN(TestStoredEffect)
#include "tst_storedeffect.moc"
