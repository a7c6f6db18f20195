// What the main window tells a user after each pedal operation: the status
// line's short text (what was done or what failed), the bytes that went to
// the simulated pedal with it, and the bypass the upload leaves behind.

#include "support/EditorFixture.h"
#include "support/PedalRig.h"

#include "core/ui/ToggleSwitch.h"
#include "sim/SimulatedBackend.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {

using Rig = PedalRig<EditorFixture>;
using Operation = std::function<void(Rig &)>;

QByteArray hex(const QString &text)
{
    return QByteArray::fromHex(text.toLatin1());
}

QString status(Rig &r)
{
    return r.fixture.control<QLabel>("lblStatus")->text();
}

void settle(Rig &r)
{
    QVERIFY(r.fixture.settle());
    // Posted messages (Live, MIDI) go out as soon as the line is free.
    r.fixture.run(10);
}

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(UserDialogs::Answer)

class TestFeedback : public QObject
{
    Q_OBJECT
private slots:
    void statusAfterOperation_data();
    void statusAfterOperation();
    void statusWithoutLink_data();
    void statusWithoutLink();
    void automaticRequestKeepsUploadComplete();
    void bypassShownAndSwitchedOff();
};

// Each operation from the main window, against a linked pedal that holds
// "Analog Delay" with its settings read: the exact status text, and the
// bytes that went out (%N stands for the effect's parameter count in hex).
void TestFeedback::statusAfterOperation_data()
{
    using A = UserDialogs::Answer;
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QList<UserDialogs::Answer>>("answers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("writes");

    auto clickButton = [](const char *name) { return Operation([name](Rig &r) { r.fixture.button(name)->click(); }); };
    auto trigger = [](const char *name) { return Operation([name](Rig &r) { r.fixture.action(name)->trigger(); }); };
    const Operation live = [](Rig &r) { r.fixture.control<ToggleSwitch>("swLive")->click(); };
    const Operation liveTwice = [](Rig &r) {
        r.fixture.control<ToggleSwitch>("swLive")->click();
        r.fixture.control<ToggleSwitch>("swLive")->click();
    };

    QTest::newRow("Assign") << clickButton("btnAssign") << QList<A> { A::Yes } << "Status: assignments sent"
                            << QStringList { "04*" };
    QTest::newRow("Assign, No") << clickButton("btnAssign") << QList<A> { A::No } << "Status: assign cancelled"
                                << QStringList();
    QTest::newRow("Store") << clickButton("btnStoreSettingsOnPedal") << QList<A>() << "Status: settings stored"
                           << QStringList { "03%N" };
    QTest::newRow("Request") << clickButton("btnRequest") << QList<A>() << "Status: settings received"
                             << QStringList { "02%N" };
    QTest::newRow("Get FX") << clickButton("btnOpenEffect") << QList<A>() << "Status: stored effect read"
                            << QStringList { "0600", "02%N" };
    QTest::newRow("Erase") << trigger("menuEraseSettings") << QList<A> { A::Yes } << "Status: settings erased"
                           << QStringList { "0B50*", "0C50*", "0B51*", "0C51*" };
    QTest::newRow("Erase, No") << trigger("menuEraseSettings") << QList<A> { A::No } << "Status: erase cancelled"
                               << QStringList();
    QTest::newRow("Live ON") << live << QList<A>() << "Status: Live ON" << QStringList { "0A0100" };
    QTest::newRow("Live OFF") << liveTwice << QList<A>() << "Status: Live OFF" << QStringList { "0A0100", "0A0000" };
    QTest::newRow("FX bank mode") << trigger("menuModeBank") << QList<A>() << "Status: FX bank mode" << QStringList();
    QTest::newRow("preset mode") << trigger("menuModePreset") << QList<A>() << "Status: preset mode" << QStringList();
    QTest::newRow("MIDI 12") << trigger("midiChannel12") << QList<A>() << "Status: MIDI channel 12"
                             << QStringList { "070C" };
    QTest::newRow("MIDI OMNI") << trigger("midiChannel0") << QList<A>() << "Status: MIDI channel OMNI"
                               << QStringList { "0700" };
    QTest::newRow("Unlink") << trigger("menuDisconnect") << QList<A>() << "Status: unlinked"
                            << QStringList { "0A0000" };
}

void TestFeedback::statusAfterOperation()
{
    QFETCH(Operation, operation);
    QFETCH(QList<UserDialogs::Answer>, answers);
    QFETCH(QString, text);
    QFETCH(QStringList, writes);

    Rig r;
    r.link();
    QCOMPARE(status(r), QStringLiteral("Status: linked"));
    const int n = r.core().parameters().numParameters();
    QVERIFY(n > 0);
    r.clearRecords();
    r.fixture.dialogs.confirmAnswers = answers;

    operation(r);
    settle(r);

    QCOMPARE(status(r), text);
    // The label is narrow; its tooltip holds the whole line.
    QCOMPARE(r.fixture.control<QLabel>("lblStatus")->toolTip(), text);
    QVERIFY2(text.size() <= 32, qPrintable(text));
    const QList<QByteArray> written = r.writes();
    QCOMPARE(written.size(), writes.size());
    for (int i = 0; i < writes.size(); ++i) {
        QString expected = writes.at(i);
        expected.replace(QStringLiteral("%N"), QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')));
        if (expected.endsWith(QLatin1Char('*')))
            QVERIFY2(written.at(i).startsWith(hex(expected.chopped(1))), qPrintable(written.at(i).toHex()));
        else
            QCOMPARE(written.at(i).toHex().toUpper(), hex(expected).toHex().toUpper());
    }
}

// Without a device the commands that are sent all the same fail in the
// transport; the status line says what did not reach the pedal.
void TestFeedback::statusWithoutLink_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("text");
    QTest::newRow("Store") << Operation([](Rig &r) { r.core().settings().storeSettings(); })
                           << "Status: store failed: no link";
    QTest::newRow("MIDI") << Operation([](Rig &r) { r.core().settings().chooseMidiChannel(3); })
                          << "Status: MIDI failed: no link";
    QTest::newRow("Live") << Operation([](Rig &r) { r.core().settings().setLive(true); })
                          << "Status: Live failed: no link";
    QTest::newRow("Erase") << Operation([](Rig &r) { r.core().settings().eraseSettings(); })
                           << "Status: erase failed: no link";
}

void TestFeedback::statusWithoutLink()
{
    QFETCH(Operation, operation);
    QFETCH(QString, text);
    Rig r;
    operation(r);
    settle(r);
    QCOMPARE(status(r), text);
    QVERIFY(r.writes().isEmpty());
}

// After an upload the pedal's "Upload complete" stays in the status line:
// the settings request that follows it says nothing when it succeeds.
void TestFeedback::automaticRequestKeepsUploadComplete()
{
    Rig r;
    r.link();
    r.click(0, QStringLiteral("Velvet Boost"));
    r.fixture.button("btnUpload")->click();
    settle(r);
    QCOMPARE(status(r), QStringLiteral("Uploading..."));
    QVERIFY(r.fixture.runUntil([&r] { return status(r) == QLatin1String("Upload complete"); }, 10000));
    QVERIFY(r.core().settings().isAutomaticRequestScheduled());
    r.clearRecords();
    r.fixture.run(PedalSettings::AutomaticRequestMs);
    settle(r);
    QCOMPARE(r.writes().value(0).left(1), hex(QStringLiteral("02")));
    QCOMPARE(status(r), QStringLiteral("Upload complete"));
}

// The upload leaves the pedal bypassed; the main window shows it, and its
// switch takes the pedal out of bypass.
void TestFeedback::bypassShownAndSwitchedOff()
{
    Rig r;
    auto *group = r.fixture.control<QGroupBox>("grpBypass");
    auto *bypass = r.fixture.control<ToggleSwitch>("swBypass");
    QVERIFY(group && bypass);
    QCOMPARE(group->title(), QStringLiteral("Bypass OFF"));
    QVERIFY(!group->isEnabled());
    r.link();
    QVERIFY(group->isEnabled());

    r.click(0, QStringLiteral("Velvet Boost"));
    r.fixture.button("btnUpload")->click();
    settle(r);
    QVERIFY(r.fixture.runUntil([&r] { return r.sim->pedal().bypassed(); }, 1000));
    QCOMPARE(group->title(), QStringLiteral("Bypass ON"));
    QVERIFY(bypass->isOn());

    r.clearRecords();
    bypass->click();
    settle(r);
    QCOMPARE(r.writes(), QList<QByteArray> { hex(QStringLiteral("0D00")) });
    QVERIFY(r.fixture.runUntil([&r] { return !r.sim->pedal().bypassed(); }, 1000));
    QCOMPARE(group->title(), QStringLiteral("Bypass OFF"));
    QCOMPARE(status(r), QStringLiteral("Status: bypass OFF"));

    // Unlinked, there is no pedal to switch.
    r.fixture.action("menuDisconnect")->trigger();
    settle(r);
    QVERIFY(!group->isEnabled());
}

QTEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
