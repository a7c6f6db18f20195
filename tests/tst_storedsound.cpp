// The stored sound: changes not stored on the pedal are marked until Store
// or a read-back that matches; Compare plays the stored and the edited sound
// in turn by sending the values that differ; Revert to Stored sends the
// stored sound; an upload or Unlink with changes not stored asks first.
#include "support/CoreFixture.h"
#include "support/PedalRig.h"

#include "sim/SimulatedBackend.h"

#include <QTest>

namespace {

// Passed as the first argument of rig.click along with the name of the effect to select.
constexpr int Gain = 0;
// The messages questionBeforeLosingChanges expects. Store follows a Store answer, BypassOn is the
// first message of an upload, and LiveOff the first of an unlink.
const QByteArray Store("\x03\x06", 2);
const QByteArray BypassOn("\x0D\x01", 2);
const QByteArray LiveOff("\x0A\x00\x00", 3);

EditorCore::Options askingOptions()
{
    // Starts from the fixture's test options and only switches on the question about unstored
    // changes, which the upload and Unlink cases need.
    EditorCore::Options options = FixtureBase::testOptions();
    options.askAboutUnstoredChanges = true;
    return options;
}

QByteArray parameterMessage(SimulatedPedal &pedal, int index, quint32 value)
{
    // Builds a seven-byte parameter message: the byte 0x01, the pedal's 16-bit address for the
    // index high byte first, then value shifted left by 13 as four bytes high byte first. For
    // value 700 the field is 0x00578000, sent as 00 57 80 00. Only values up to 2^19 - 1 survive
    // the shift whole.
    QByteArray m(1, '\x01');
    const quint16 address = pedal.parameterAddress(index);
    m += char(address >> 8);
    m += char(address & 0xFF);
    const quint32 field = value << 13;
    for (int shift = 24; shift >= 0; shift -= 8)
        m += char((field >> shift) & 0xFF);
    return m;
}

// Linked to a pedal holding "Analog Delay" (four knobs, the Tap button, the
// four-position Subdivision selector, one readback), everything at 0.
struct SoundRig : PedalRig<CoreFixture>
{
    // Uses the default Pedal with the asking options and links in the constructor, so every test
    // starts linked with nothing changed.
    SoundRig()
        : PedalRig<CoreFixture>(Pedal(), askingOptions())
    {
        link();
    }

    ParameterModel &fx() { return core().parameters(); }
    StoredSound &sound() { return core().sound(); }
    SimulatedPedal &pedal() { return sim->pedal(); }
    QString status() { return core().statusLine().text(); }
    // settle must succeed, and then the fixture runs a further run(10) before the test goes on.
    void settle()
    {
        QVERIFY(fixture.settle());
        fixture.run(10);
    }
    void request()
    {
        core().settings().requestSettings();
        settle();
    }
    // Knob 0, knob 1 and selector 5, the three parameters the Compare test edits. fx() is not
    // const, hence the const_cast.
    std::array<int, 3> positions() const
    {
        ParameterModel &m = const_cast<SoundRig *>(this)->fx();
        return { m.parameter(0)->position(), m.parameter(1)->position(), m.parameter(5)->position() };
    }
};

} // namespace

class TestStoredSound : public QObject
{
    Q_OBJECT
private slots:
    void markAppearsAndClears();
    void compareAlternatesTheDifferingValues();
    void revertSendsTheStoredSound();
    void questionBeforeLosingChanges_data();
    void questionBeforeLosingChanges();
    void noQuestionWithoutChanges();
};

void TestStoredSound::markAppearsAndClears()
{
    SoundRig rig;
    // Right after linking, the window shows the pedal's sound, nothing is unstored and the status
    // reads linked.
    QVERIFY(rig.sound().windowShowsPedal());
    QVERIFY(!rig.sound().hasUnstoredChanges());
    QCOMPARE(rig.status(), QStringLiteral("Status: linked"));

    // Knob 1 at 700 differs from the stored 0, so the mark and its status appear.
    rig.fx().setKnob(1, 700);
    rig.settle();
    QVERIFY(rig.sound().hasUnstoredChanges());
    QVERIFY(rig.sound().showsUnstoredMark());
    QCOMPARE(rig.status(), QStringLiteral("Status: changes not stored on the pedal"));

    // Back where it was stored: nothing left to store.
    rig.fx().setKnob(1, 0);
    rig.settle();
    // Returning to the stored value clears the mark, and the status is left as "Status: " with
    // nothing after it.
    QVERIFY(!rig.sound().hasUnstoredChanges());
    QCOMPARE(rig.status(), QStringLiteral("Status: "));

    rig.fx().setKnob(1, 700);
    rig.settle();
    // Storing with knob 1 at 700 makes 700 the stored value, so the mark goes and the status says
    // stored.
    rig.core().settings().storeSettings();
    rig.settle();
    QVERIFY(!rig.sound().hasUnstoredChanges());
    QCOMPARE(rig.status(), QStringLiteral("Status: settings stored"));

    // A knob moved on the pedal is a change the pedal has not stored; a
    // read-back that finds the same keeps the mark.
    rig.pedal().sendControlChange(1, 0, 300);
    rig.fixture.run(50);
    QCOMPARE(rig.fx().parameter(0)->position(), 300);
    QVERIFY(rig.sound().hasUnstoredChanges());
    rig.request();
    QVERIFY(rig.sound().hasUnstoredChanges());

    // Switched off and on, the pedal plays what it stored: the next
    // read-back matches and the mark goes.
    rig.pedal().powerCycle();
    // After the power cycle the pedal reads back knob 0 at its stored 0 and knob 1 at the 700
    // stored earlier, which matches, so the mark clears.
    rig.request();
    QCOMPARE(rig.fx().parameter(0)->position(), 0);
    QCOMPARE(rig.fx().parameter(1)->position(), 700);
    QVERIFY(!rig.sound().hasUnstoredChanges());
    QCOMPARE(rig.status(), QStringLiteral("Status: settings received"));

    // Another effect in the window: the pedal's changes are still not
    // stored, but this window has none.
    rig.fx().setKnob(2, 10);
    rig.settle();
    rig.click(Gain, QStringLiteral("Velvet Boost"));
    QVERIFY(rig.sound().hasUnstoredChanges());
    QVERIFY(!rig.sound().showsUnstoredMark());
}

void TestStoredSound::compareAlternatesTheDifferingValues()
{
    SoundRig rig;
    SimulatedPedal &pedal = rig.pedal();
    // Compare is unavailable while nothing differs from the stored sound.
    QVERIFY(!rig.sound().canCompare());
    rig.fx().setKnob(0, 100);
    rig.fx().setKnob(1, 700);
    // Selector 5 goes to position 3.
    rig.fx().setSelector(5, 3);
    rig.settle();
    QVERIFY(rig.sound().canCompare());
    // Clears the records so that only Compare's writes are counted.
    rig.clearRecords();

    // Only the three edited parameters are sent. Stored sends 0 for each, and edited sends
    // selector position 3 as the value 768.
    const QList<QByteArray> stored { parameterMessage(pedal, 0, 0), parameterMessage(pedal, 1, 0),
        parameterMessage(pedal, 5, 0) };
    const QList<QByteArray> edited { parameterMessage(pedal, 0, 100), parameterMessage(pedal, 1, 700),
        parameterMessage(pedal, 5, 768) };
    // Two rounds show that each toggle sends the differing values again in both directions, not
    // only the first time.
    for (int round = 0; round < 2; ++round) {
        rig.sound().toggleCompare();
        rig.settle();
        QVERIFY(rig.sound().isComparing());
        QCOMPARE(rig.writes(), stored);
        QCOMPARE(rig.positions(), (std::array<int, 3> { 0, 0, 0 }));
        // parameterField(1) is the field the pedal holds for knob 1: 0 while comparing, and 700 <<
        // 13 after.
        QCOMPARE(pedal.parameterField(1), 0u);
        // The edits are still there, not stored.
        QVERIFY(rig.sound().hasUnstoredChanges());
        rig.clearRecords();

        rig.sound().toggleCompare();
        rig.settle();
        QVERIFY(!rig.sound().isComparing());
        QCOMPARE(rig.writes(), edited);
        QCOMPARE(rig.positions(), (std::array<int, 3> { 100, 700, 3 }));
        QCOMPARE(pedal.parameterField(1), 700u << 13);
        rig.clearRecords();
    }

    // Moving a knob while the stored sound plays ends the comparison: the
    // edits go on from there.
    rig.sound().toggleCompare();
    rig.settle();
    rig.fx().setKnob(3, 50);
    rig.settle();
    QVERIFY(!rig.sound().isComparing());
    QCOMPARE(rig.positions(), (std::array<int, 3> { 0, 0, 0 }));
    QVERIFY(rig.sound().hasUnstoredChanges());
}

void TestStoredSound::revertSendsTheStoredSound()
{
    SoundRig rig;
    SimulatedPedal &pedal = rig.pedal();
    // Four kinds of change: a knob, a selector, an assignment and an LED.
    rig.fx().setKnob(1, 700);
    rig.fx().setSelector(5, 2);
    rig.fx().setAssignment(2, 11);
    rig.fx().setLed(0, 2);
    // assign() returns a task, and finish runs it, so the pedal holds assignment 11 for parameter
    // 2 before the revert.
    auto assigning = rig.fx().assign();
    QVERIFY(rig.fixture.finish(assigning));
    rig.settle();
    QCOMPARE(int(pedal.assignment(2)), 11);
    rig.clearRecords();

    auto reverting = rig.sound().revertToStored();
    QVERIFY(rig.fixture.finish(reverting));
    rig.settle();
    // The revert sends the two changed parameters and then assignNone, the byte 0x04 followed by
    // 22 bytes of 0xFF, 23 bytes in all.
    QByteArray assignNone(1, '\x04');
    assignNone += QByteArray(22, '\xFF');
    QCOMPARE(
        rig.writes(), (QList<QByteArray> { parameterMessage(pedal, 1, 0), parameterMessage(pedal, 5, 0), assignNone }));
    // After the revert the pedal reads 255 for assignment 2 and LED 0, and the window shows the
    // assign-none position.
    QCOMPARE(int(pedal.assignment(2)), 255);
    QCOMPARE(int(pedal.ledCode(0)), 255);
    QCOMPARE(rig.fx().parameter(2)->assignPosition(), ParameterModel::AssignNonePosition);
    QVERIFY(!rig.sound().hasUnstoredChanges());
    // With nothing differing from the stored sound, Compare is off again.
    QVERIFY(!rig.sound().canCompare());
    QCOMPARE(rig.status(), QStringLiteral("Status: reverted to stored"));
}

void TestStoredSound::questionBeforeLosingChanges_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("answer");
    // Six rows, two operations times three answers, named like "upload, Store".
    for (const char *op : { "upload", "unlink" })
        for (const char *answer : { "Store", "Discard", "Cancel" })
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(op), QLatin1String(answer))))
                << QString::fromLatin1(op) << QString::fromLatin1(answer);
}

void TestStoredSound::questionBeforeLosingChanges()
{
    QFETCH(QString, operation);
    QFETCH(QString, answer);
    SoundRig rig;
    rig.fx().setKnob(1, 700);
    rig.settle();
    const bool upload = operation == QLatin1String("upload");
    // An upload needs another effect selected, so the click comes before the records are cleared.
    // The knob change is still unstored on the pedal.
    if (upload)
        rig.click(Gain, QStringLiteral("Velvet Boost"));
    rig.clearRecords();
    // The queued answer is taken by the question dialog.
    rig.fixture.dialogs.chooseAnswers << answer;
    if (upload)
        rig.core().upload().upload();
    else
        rig.core().link().unlink();
    rig.settle();
    // A further run(200) gives the operation time to finish after the answer.
    rig.fixture.run(200);

    const QString consequence = upload ? QStringLiteral("Uploading an effect replaces them.")
                                       : QStringLiteral("After Unlink the pedal forgets them when it is switched off.");
    // Exactly one question. Only the middle sentence differs between upload and Unlink.
    QCOMPARE(rig.fixture.dialogs.choices,
        QStringList { QStringLiteral("The sound on the pedal has changes that are not stored on the pedal. ")
            + consequence + QStringLiteral("\r\nStore them on the pedal first?") });
    QCOMPARE(rig.fixture.dialogs.choiceButtons.first(),
        (QStringList { QStringLiteral("Store"), QStringLiteral("Discard"), QStringLiteral("Cancel") }));

    // Store is written only for a Store answer, and the operation's first message for any answer
    // but Cancel.
    QList<QByteArray> expected;
    if (answer == QLatin1String("Store"))
        expected << Store;
    if (answer != QLatin1String("Cancel"))
        expected << (upload ? BypassOn : LiveOff);
    const QList<QByteArray> writes = rig.writes();
    QCOMPARE(writes.mid(0, expected.size()), expected);
    // An upload that goes ahead makes one write beyond the expected ones; an unlink makes none.
    QCOMPARE(writes.size(), expected.size() + (upload && answer != QLatin1String("Cancel") ? 1 : 0));
    // After Store and Unlink the power cycle still finds 700 << 13, which shows the Store reached
    // the pedal.
    if (answer == QLatin1String("Store") && !upload) {
        rig.pedal().powerCycle();
        QCOMPARE(rig.pedal().parameterField(1), 700u << 13);
    }
    // Unlink closes the transport unless cancelled, and an upload sends one image unless
    // cancelled.
    if (!upload)
        QCOMPARE(rig.core().transport().isOpen(), answer == QLatin1String("Cancel"));
    else
        QCOMPARE(rig.pedal().imagesReceived(), answer == QLatin1String("Cancel") ? 0 : 1);
}

void TestStoredSound::noQuestionWithoutChanges()
{
    // With no edits, neither upload nor Unlink asks anything.
    SoundRig rig;
    rig.click(Gain, QStringLiteral("Velvet Boost"));
    rig.clearRecords();
    rig.core().upload().upload();
    rig.settle();
    QVERIFY(rig.fixture.dialogs.choices.isEmpty());
    QCOMPARE(rig.writes().first(), BypassOn);
    rig.core().link().unlink();
    rig.settle();
    QVERIFY(rig.fixture.dialogs.choices.isEmpty());
    QVERIFY(!rig.core().transport().isOpen());
}

QTEST_MAIN(TestStoredSound)
#include "tst_storedsound.moc"
