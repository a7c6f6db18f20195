// Undo and redo in the windows: a knob drag is one step, Ctrl+Z and
// Ctrl+Shift+Z send the earlier and the later messages from the parameter
// window and from the main window, the Edit menu names the steps, and what
// the pedal reports starts a new baseline. The caption's mark and the
// question when the editor closes with changes not stored.
#include "support/EditorFixture.h"
#include "support/PedalRig.h"

#include "core/ui/ToggleSwitch.h"
#include "editor/ui/EditActions.h"
#include "editor/ui/ParameterWindow.h"
#include "shell/ui/Mnemonics.h"
#include "sim/SimulatedBackend.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

constexpr int AutoWah = 0x1A; // three knobs, "Direction:Up:Down", "Type;LP;BP;HP" (no readback)

// Builds the seven-byte parameter write the tests expect: byte 0x01, then the pedal's address for
// the parameter, high byte first, then four bytes of the shifted value.
QByteArray parameterMessage(SimulatedPedal &pedal, int index, quint32 value)
{
    QByteArray m(1, '\x01');
    const quint16 address = pedal.parameterAddress(index);
    m += char(address >> 8);
    m += char(address & 0xFF);
    // The value sits 13 bits up in a 32-bit field sent most significant byte first. For example,
    // 512 << 13 is 0x00400000, which gives the bytes 00 40 00 00, and 700 << 13 is 0x00578000.
    const quint32 field = value << 13;
    for (int shift = 24; shift >= 0; shift -= 8)
        m += char((field >> shift) & 0xFF);
    return m;
}

// Builds the 23-byte assignment message: byte 0x04, the first code, then 21 bytes of 0xFF. Only
// the first code differs between the forward message (11) and the undone one (255).
QByteArray assignment(int firstCode)
{
    QByteArray m(1, '\x04');
    m += char(firstCode);
    m += QByteArray(21, '\xFF');
    return m;
}

// Each test builds its own rig, so the undo history, the records and the simulated pedal all start
// fresh.
struct EditRig : PedalRig<EditorFixture>
{
    explicit EditRig(const EditorCore::Options &options = EditorFixture::testOptions())
        : PedalRig<EditorFixture>(Pedal { AutoWah, 2, -1 }, options)
    {
        // Links to the simulated pedal and runs briefly, so the window's controls hold what the
        // pedal reported before a test touches them.
        link();
        fixture.run(10);
    }

    ParameterWindow &win() { return *fixture.app->parameterWindow(); }
    EditActions &edit() { return *fixture.app->editActions(); }
    SimulatedPedal &pedal() { return sim->pedal(); }
    // Waits for the editor to go idle, then runs on. Every check of writes or undo labels after an
    // edit depends on this.
    void settle()
    {
        // A failing QVERIFY returns only from settle(), so the calling test goes on but is already
        // marked failed.
        QVERIFY(fixture.settle());
        fixture.run(20);
    }
    // The mouse takes the knob, moves it through `values` and lets it go.
    void drag(int i, const QList<int> &values)
    {
        QSlider *knob = win().knob(i);
        // Holding the slider down between the values is what makes them one undo step, although
        // every value is still written to the pedal.
        knob->setSliderDown(true);
        for (int v : values)
            knob->setValue(v);
        // Releasing the knob closes the step, and the label is formed from the first and last
        // values.
        knob->setSliderDown(false);
        settle();
    }
    // Presses Z with the given modifiers in the given window. Both windows must reach the undo and
    // redo shortcuts, so each one is activated before its key.
    void key(QWidget *window, Qt::KeyboardModifiers modifiers)
    {
        // The key click is only handled once the window is active, which the wait makes sure of.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Z, modifiers);
        settle();
    }
};

} // namespace

class TestEditWindows : public QObject
{
    Q_OBJECT
private slots:
    void editMenuFollowsFile();
    void dragIsOneStepBothWays();
    void switchSelectorAndAssignment();
    void whatThePedalReportsStartsAgain();
    void presetLoadIsOneStep();
    void captionMarkFollowsUnstoredChanges();
    void closingAsksAboutUnstoredChanges_data();
    void closingAsksAboutUnstoredChanges();
};

void TestEditWindows::editMenuFollowsFile()
{
    EditRig rig;
    // The first three bar titles are compared after their mnemonic markers are removed.
    QMenuBar *bar = rig.fixture.app->mainWindow()->menuBar();
    QStringList titles;
    for (QAction *a : bar->actions())
        titles << Mnemonics::shownText(a->text());
    QCOMPARE(titles.mid(0, 3),
        (QStringList { QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("Connection") }));
    // Every menu fits the fixed bar, in every look: none is in its overflow.
    for (int look = 0; look < 8; ++look) {
        // Every look from 0 to 7 is applied in turn. adjustSize() then recomputes the bar so each
        // menu's right edge can be checked against its width.
        rig.fixture.app->looks().apply(look);
        bar->adjustSize();
        for (QAction *a : bar->actions())
            QVERIFY2(bar->actionGeometry(a).right() < bar->width(),
                qPrintable(
                    QStringLiteral("look %1: %2 at %3").arg(look).arg(a->text()).arg(bar->actionGeometry(a).right())));
    }
    // The menus are found by object name, so renaming them in the UI breaks these lookups.
    QMenu *edit = bar->findChild<QMenu *>(QStringLiteral("menuEdit"));
    QVERIFY(edit);
    QStringList items;
    for (QAction *a : edit->actions())
        if (!a->isSeparator())
            items << Mnemonics::shownText(a->text());
    QCOMPARE(items,
        (QStringList { QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("Compare"),
            QStringLiteral("Revert to Stored") }));
    // Right after linking there is no history and no unstored change, so every Edit item must
    // start disabled.
    for (QAction *a : edit->actions())
        QVERIFY2(a->isSeparator() || !a->isEnabled(), qPrintable(a->text()));
    // Redo is Ctrl+Shift+Z, not Ctrl+Y, and the key helper sends exactly these chords.
    QCOMPARE(rig.edit().undoAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(rig.edit().redoAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));

    // The new File items come after the specified ones.
    QMenu *file = bar->findChild<QMenu *>(QStringLiteral("menuFile"));
    QStringList fileItems;
    for (QAction *a : file->actions())
        if (!a->isSeparator())
            fileItems << a->objectName();
    QCOMPARE(fileItems,
        (QStringList { QStringLiteral("menuLoadConfiguration"), QStringLiteral("menuSaveConfiguration"),
            QStringLiteral("menuLoadIR"), QStringLiteral("menuRestoreBackup"), QStringLiteral("menuPresetLibrary"),
            QStringLiteral("menuQuit") }));
    // Only this File item is also checked by its visible text. The rest are compared by object
    // name.
    QCOMPARE(
        Mnemonics::shownText(rig.fixture.action("menuRestoreBackup")->text()), QStringLiteral("Restore Backup..."));
}

void TestEditWindows::dragIsOneStepBothWays()
{
    EditRig rig;
    SimulatedPedal &pedal = rig.pedal();
    // The knob is set to 512 before the settings are requested, so the baseline the pedal reports
    // holds 512.
    rig.win().knob(1)->setValue(512);
    rig.settle();
    // What the pedal reports is where the history starts.
    rig.core().settings().requestSettings();
    rig.settle();
    // Asking the pedal for its settings clears the history, so the set to 512 leaves no undo step.
    QVERIFY(!rig.edit().undoAction()->isEnabled());
    rig.clearRecords();

    rig.drag(1, { 530, 600, 650, 700 });
    // The four drag values each go out as a write, yet the stack holds a single command.
    QCOMPARE(rig.writes().size(), 4);
    QCOMPARE(rig.edit().undoAction()->text(), QStringLiteral("Undo Range 512 \u2192 700"));
    QCOMPARE(rig.edit().stack().count(), 1);
    rig.clearRecords();

    // Ctrl+Z where the user edits: the value before the drag goes out.
    rig.key(&rig.win(), Qt::ControlModifier);
    // Undo resends only the pre-drag value, 512, and the knob and the simulated pedal follow it.
    QCOMPARE(rig.writes(), QList<QByteArray> { parameterMessage(pedal, 1, 512) });
    QCOMPARE(rig.win().knob(1)->value(), 512);
    // 512u << 13 matches the field that parameterMessage builds for the same value.
    QCOMPARE(pedal.parameterField(1), 512u << 13);
    QVERIFY(!rig.edit().undoAction()->isEnabled());
    QCOMPARE(rig.edit().redoAction()->text(), QStringLiteral("Redo Range 512 \u2192 700"));
    rig.clearRecords();

    // Ctrl+Shift+Z in the main window: the value after it.
    rig.key(rig.fixture.app->mainWindow(), Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(rig.writes(), QList<QByteArray> { parameterMessage(pedal, 1, 700) });
    QCOMPARE(rig.win().knob(1)->value(), 700);
    QCOMPARE(rig.edit().undoAction()->text(), QStringLiteral("Undo Range 512 \u2192 700"));

    // A drag back where it started leaves no step.
    rig.drag(2, { 10, 20, 0 });
    // The stack count stays at 1, so a drag that ends at its start value pushes nothing.
    QCOMPARE(rig.edit().stack().count(), 1);
}

void TestEditWindows::switchSelectorAndAssignment()
{
    EditRig rig;
    SimulatedPedal &pedal = rig.pedal();
    ParameterWindow &w = rig.win();
    rig.clearRecords();

    // Each of the four edits below becomes its own step, and the undo label names the parameter
    // with its old and new shown values.
    w.switchControl(3)->click();
    rig.settle();
    QCOMPARE(rig.edit().undoAction()->text(), QStringLiteral("Undo Direction Up \u2192 Down"));
    w.selector(4)->setCurrentIndex(2);
    rig.settle();
    QCOMPARE(rig.edit().undoAction()->text(), QStringLiteral("Undo Type LP \u2192 HP"));
    // Index 11 is shown as EXP, and the label shows the earlier choice as "--".
    w.assignSelector(0)->setCurrentIndex(11);
    rig.settle();
    QCOMPARE(rig.edit().undoAction()->text(), QStringLiteral("Undo Sensitivity assigned -- \u2192 EXP"));
    // The Assign button is a step separate from the selector change. Only it sends the assignment
    // message, with the code the selector holds.
    QTest::mouseClick(rig.fixture.button("btnAssign"), Qt::LeftButton);
    rig.settle();
    QCOMPARE(rig.edit().undoAction()->text(), QStringLiteral("Undo Assign"));
    // The expected forward writes hold three messages for four steps, because the selector change
    // alone sends nothing.
    const QList<QByteArray> forward { parameterMessage(pedal, 3, 1024), parameterMessage(pedal, 4, 682),
        assignment(11) };
    QCOMPARE(rig.writes(), forward);
    QCOMPARE(int(pedal.assignment(0)), 11);
    rig.clearRecords();

    QAction *undo = rig.edit().undoAction();
    QAction *redo = rig.edit().redoAction();
    // Four undos are needed to undo all four steps, one per edit, after which undo is disabled.
    for (int i = 0; i < 4; ++i) {
        undo->trigger();
        rig.settle();
    }
    // Backwards: the assignment message with the codes before, the
    // selector's choice (nothing sent), the selector, the switch.
    QCOMPARE(rig.writes(),
        (QList<QByteArray> { assignment(255), parameterMessage(pedal, 4, 0), parameterMessage(pedal, 3, 0) }));
    QCOMPARE(int(pedal.assignment(0)), 255);
    // The selector goes back to index 12, the entry its Undo label called "--".
    QCOMPARE(w.assignSelector(0)->currentIndex(), 12);
    QVERIFY(!w.switchControl(3)->isOn());
    QCOMPARE(w.selector(4)->currentIndex(), 0);
    QVERIFY(!undo->isEnabled());
    rig.clearRecords();

    for (int i = 0; i < 4; ++i) {
        redo->trigger();
        rig.settle();
    }
    QCOMPARE(rig.writes(), forward);
    QCOMPARE(int(pedal.assignment(0)), 11);
    QCOMPARE(w.assignSelector(0)->currentIndex(), 11);
    QVERIFY(w.switchControl(3)->isOn());
    // Redo restores the switch and also its state label, which reads the switch's second state,
    // "Down".
    QCOMPARE(w.stateLabel(3)->text(), QStringLiteral("Down"));
}

void TestEditWindows::whatThePedalReportsStartsAgain()
{
    EditRig rig;
    rig.win().knob(0)->setValue(100);
    rig.settle();
    QVERIFY(rig.edit().undoAction()->isEnabled());
    // A control change from the pedal moves knob 2 and throws away the pending undo step for knob
    // 0.
    rig.pedal().sendControlChange(0, 2, 400);
    rig.fixture.run(50);
    QCOMPARE(rig.win().knob(2)->value(), 400);
    QVERIFY(!rig.edit().undoAction()->isEnabled());
    QCOMPARE(rig.edit().stack().count(), 0);

    rig.win().knob(0)->setValue(200);
    rig.settle();
    QVERIFY(rig.edit().undoAction()->isEnabled());
    // A settings report also resets the history. Knob 0 keeps 200 because that value was already
    // written to the pedal.
    rig.core().settings().requestSettings();
    rig.settle();
    QVERIFY(!rig.edit().undoAction()->isEnabled());
    QCOMPARE(rig.win().knob(0)->value(), 200);
}

void TestEditWindows::presetLoadIsOneStep()
{
    EditRig rig;
    SimulatedPedal &pedal = rig.pedal();
    // The preset file is written into the preset folder. The folder is created first in case it
    // does not exist yet.
    const QString path = QDir(rig.core().folder().presetFolder()).filePath(QStringLiteral("Sweep.txt"));
    QDir().mkpath(rig.core().folder().presetFolder());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Sensitivity 512, Range 1023, Direction down, Type BP.
    f.write(QStringLiteral("\xEF\xBB\xBF%1\r02\r05\r00400000\r007FE000\r00000000\r00800000\r00400000\r"
                           "FF\rFF\rFF\rFF\rFF\r0\r0\r0\r0\r0\r")
                .arg(AutoWah, 4, 16, QLatin1Char('0'))
                .toLatin1());
    f.close();
    // The file dialog is answered with this path, so load() opens the file without user input.
    rig.fixture.dialogs.fileAnswers << path;
    rig.core().presets().load();
    rig.settle();
    // The preset load is one step, although it changes several parameters.
    QCOMPARE(rig.edit().stack().count(), 1);
    QCOMPARE(rig.edit().undoAction()->text(), QStringLiteral("Undo Load Preset"));
    rig.clearRecords();
    rig.edit().undoAction()->trigger();
    rig.settle();
    // Undoing the load writes the four changed parameters back to 0 in this order: 4, 3, 1, 0.
    QCOMPARE(rig.writes(),
        (QList<QByteArray> { parameterMessage(pedal, 4, 0), parameterMessage(pedal, 3, 0),
            parameterMessage(pedal, 1, 0), parameterMessage(pedal, 0, 0) }));
}

void TestEditWindows::captionMarkFollowsUnstoredChanges()
{
    EditRig rig;
    // The window title is the pedal caption, plus " *" while some change is not stored on the
    // pedal.
    const QString caption = rig.core().parameters().caption();
    QCOMPARE(caption, QStringLiteral("Auto Wah v2"));
    QCOMPARE(rig.win().windowTitle(), caption);
    rig.win().knob(0)->setValue(100);
    rig.settle();
    QCOMPARE(rig.win().windowTitle(), caption + QStringLiteral(" *"));
    QCOMPARE(
        rig.fixture.control<QLabel>("lblStatus")->text(), QStringLiteral("Status: changes not stored on the pedal"));
    QVERIFY(rig.edit().revertAction()->isEnabled());
    QVERIFY(rig.edit().compareAction()->isEnabled());

    // Compare is checkable. While it is checked the knob shows the stored value (0), and the mark
    // stays because the change still exists.
    rig.edit().compareAction()->trigger();
    rig.settle();
    QVERIFY(rig.edit().compareAction()->isChecked());
    QCOMPARE(rig.win().knob(0)->value(), 0);
    QCOMPARE(rig.win().windowTitle(), caption + QStringLiteral(" *"));
    rig.edit().compareAction()->trigger();
    rig.settle();
    QCOMPARE(rig.win().knob(0)->value(), 100);

    // Storing on the pedal clears the mark and the status, and disables Revert and Compare until
    // the next edit.
    QTest::mouseClick(rig.fixture.button("btnStoreSettingsOnPedal"), Qt::LeftButton);
    rig.settle();
    QCOMPARE(rig.win().windowTitle(), caption);
    QCOMPARE(rig.fixture.control<QLabel>("lblStatus")->text(), QStringLiteral("Status: settings stored"));
    QVERIFY(!rig.edit().revertAction()->isEnabled());
    QVERIFY(!rig.edit().compareAction()->isEnabled());
}

void TestEditWindows::closingAsksAboutUnstoredChanges_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Store") << "Store";
    QTest::newRow("Discard") << "Discard";
    QTest::newRow("Cancel") << "Cancel";
}

void TestEditWindows::closingAsksAboutUnstoredChanges()
{
    QFETCH(QString, answer);
    EditorCore::Options options = EditorFixture::testOptions();
    // The close question is only asked when this option is set, so the test turns it on.
    options.askAboutUnstoredChanges = true;
    EditRig rig(options);
    MainWindow *main = rig.fixture.app->mainWindow();
    rig.win().knob(0)->setValue(100);
    rig.settle();
    rig.clearRecords();
    // The queued answer is consumed by the close question, and the choices list records the
    // question's text.
    rig.fixture.dialogs.chooseAnswers << answer;
    main->close();
    rig.settle();

    QCOMPARE(rig.fixture.dialogs.choices,
        QStringList { QStringLiteral("The sound on the pedal has changes that are not stored on the pedal. After "
                                     "the editor closes the pedal forgets them when it is switched off.\r\n"
                                     "Store them on the pedal first?") });
    // Store and Discard both quit. Cancel keeps the window visible and does not call quit.
    const bool closes = answer != QLatin1String("Cancel");
    QCOMPARE(main->isVisible(), !closes);
    QCOMPARE(rig.fixture.platform.quitCalls, closes ? 1 : 0);
    // Store sends its two-byte message first. Every close that goes through then sends the
    // three-byte message, and Cancel sends neither.
    QList<QByteArray> expected;
    if (answer == QLatin1String("Store"))
        expected << QByteArray("\x03\x05", 2);
    if (closes)
        expected << QByteArray("\x0A\x00\x00", 3);
    QCOMPARE(rig.writes(), expected);

    // Without changes left the window closes without a word.
    if (!closes) {
        // Setting the knob back to 0 leaves nothing unstored, so the second close asks nothing and
        // the choices count stays at 1.
        rig.win().knob(0)->setValue(0);
        rig.settle();
        main->close();
        rig.settle();
        QVERIFY(!main->isVisible());
        QCOMPARE(rig.fixture.dialogs.choices.size(), 1);
    }
}

QTEST_MAIN(TestEditWindows)
#include "tst_editwindows.moc"
