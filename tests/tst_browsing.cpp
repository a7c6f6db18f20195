// Category browsing and effect selection in the main window: the category
// clicks, the FX Bank size limit, the arrow keys and the effect click.
#include "support/EditorFixture.h"
#include "support/PedalRig.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "core/ui/ToggleSwitch.h"
#include "editor/ui/ParameterWindow.h"
#include "sim/SimulatedBackend.h"

#include <QAction>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTest>

namespace {

const QString IrHelp = QStringLiteral("How to load an impulse response:\r\n"
                                      "1) Select an IR load algorithm in Impulse Response category\r\n"
                                      "2) Go to File and click Load IR, choose the desired WAV file\r\n"
                                      "3) Click UPLOAD SELECTED EFFECT button\r\n"
                                      "Works best with 48kHz sampling rate at a bitrate of 24 or 32 bit");

// Indexes into the seven-row category list, in the order of Catalogue::categoryNames; Other is the
// last row, 6.
constexpr int Gain = 0, ImpulseResponse = 5, Other = 6;

// An editor with the simulated pedal attached; linked on request (the pedal
// then holds "Analog Delay", number 5).
struct Editor : PedalRig<EditorFixture>
{
    // An unlinked editor leaves the simulated pedal with no connection, which the offline half of
    // effectClickSwitchesLiveOffFirst relies on to see no write calls at all.
    explicit Editor(bool linked = false)
    {
        if (linked)
            link();
    }

    // The two lists are looked up by object name on each call, so every test reads the fixture's
    // current widgets rather than a cached pointer.
    QListWidget *categories() const { return fixture.control<QListWidget>("lstCategory"); }
    QListWidget *effects() const { return fixture.control<QListWidget>("lstEffects"); }
    QPushButton *button(const char *name) const { return fixture.button(name); }
    EffectBrowser &browser() { return core().browser(); }
    RunState &state() { return core().state(); }
    ParameterWindow *parameterWindow() const { return fixture.app->parameterWindow(); }
    // The effect's row clicked, without clicking its category first.
    void clickRow(const QString &effect) { browser().clickEffect(browser().rowOf(effect)); }

    // Collects the effect list's texts in display order, so the whole list can be compared with a
    // category resource in one QCOMPARE.
    QStringList rows() const
    {
        QStringList names;
        for (int i = 0; i < effects()->count(); ++i)
            names << effects()->item(i)->text();
        return names;
    }
};

// Reads the category resource directly, bypassing the browser, to get the expected rows; a missing
// resource becomes an empty list through value_or, so the comparison fails instead of the test
// crashing.
QStringList categoryList(int category)
{
    return splitResourceLines(ResourceStore::load(Catalogue::categoryResourceName(category)).value_or(QByteArray()));
}

} // namespace

// Drives the effect browser both through its own methods and through real widget events, and
// checks the lists, buttons, dialogs, log lines and pedal writes that result.
class TestBrowsing : public QObject
{
    Q_OBJECT
private slots:
    void startsWithSevenCategoriesAndNoEffects();
    void categoryClick_data();
    void categoryClick();
    void bankModeDisablesLargeEffects();
    void arrowKeys();
    void realMouseAndKeys();
    void effectClickSwitchesLiveOffFirst();
    void storedAndOtherEffects();
    void loadIrOnlyForImpulseResponseCategory();
    void bankModeRefusesLargeEffect();
    void selectionDiscardsForeignImpulseResponse();
};

void TestBrowsing::startsWithSevenCategoriesAndNoEffects()
{
    Editor e;
    // Seven rows in the order of categoryNames, which the Gain, ImpulseResponse and Other indexes
    // rely on.
    QCOMPARE(e.categories()->count(), 7);
    for (int c = 0; c < 7; ++c)
        QCOMPARE(e.categories()->item(c)->text(), Catalogue::categoryNames().at(c));
    // Focus may put the cursor on the first row, but nothing is chosen.
    QVERIFY(e.categories()->selectedItems().isEmpty());
    QCOMPARE(e.effects()->count(), 0);
}

void TestBrowsing::categoryClick_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    // Rows per category in list order; they add up to 55, the total that
    // bankModeDisablesLargeEffects checks over all categories.
    const int counts[] = { 16, 15, 7, 4, 2, 4, 7 };
    for (int c = 0; c < 7; ++c) {
        const QString name = Catalogue::categoryNames().at(c);
        // The category name doubles as the data tag, so a failing row names its category.
        QTest::newRow(qPrintable(name)) << c << name << counts[c];
    }
}

void TestBrowsing::categoryClick()
{
    QFETCH(int, category);
    QFETCH(QString, name);
    QFETCH(int, rows);

    Editor e;
    // Something left from an earlier category must go.
    e.browser().clickCategory(category == Gain ? Other : Gain);
    // The preparatory category click has filled the effect list, so stale rows would show in the
    // comparison; its dialogs are cleared so that only the tested click's dialogs are counted.
    e.fixture.dialogs.reset();
    e.core().actions().disable(EditorActions::GetStoredEffect);

    // A click on the list item reaches the browser.
    emit e.categories()->itemClicked(e.categories()->item(category));

    // The rows must match the resource line for line, and the current category holds the display
    // name, not the resource name.
    QCOMPARE(e.rows(), categoryList(category));
    QCOMPARE(e.effects()->count(), rows);
    QCOMPARE(e.state().currentCategory(), name);
    // No row may be disabled here, which is what bankModeDisablesLargeEffects expects outside bank
    // mode.
    for (int i = 0; i < e.effects()->count(); ++i)
        QVERIFY(e.effects()->item(i)->flags() & Qt::ItemIsEnabled);
    // Only Impulse Response shows the IR help and disables btnOpenEffect; every other category
    // shows no dialog and leaves the button enabled.
    if (category == ImpulseResponse) {
        QCOMPARE(e.fixture.dialogs.shown, QStringList { IrHelp });
        QVERIFY(!e.button("btnOpenEffect")->isEnabled());
    } else {
        QVERIFY(e.fixture.dialogs.shown.isEmpty());
        QVERIFY(e.button("btnOpenEffect")->isEnabled());
    }
}

void TestBrowsing::bankModeDisablesLargeEffects()
{
    // Ten of the twelve effects over 5440 bytes stand in a category list.
    const QSet<QString> large = { QStringLiteral("Poly Octave"), QStringLiteral("IR Loader + EQ"),
        QStringLiteral("Mirrow + IR Loader"), QStringLiteral("Spring Reverb"), QStringLiteral("Rotary Cab"),
        QStringLiteral("Pitch Shifter"), QStringLiteral("Zarp + IR Loader"), QStringLiteral("Shimmer Verb"),
        QStringLiteral("Hall Reverb"), QStringLiteral("Basic IR Loader") };
    // Each mode runs on a fresh editor, so log lines and disabled flags from one pass cannot leak
    // into the other.
    for (const bool bank : { true, false }) {
        Editor e;
        e.state().setBankMode(bank);
        QSet<QString> disabled;
        int total = 0;
        for (int c = 0; c < 7; ++c) {
            e.browser().clickCategory(c);
            QCOMPARE(e.rows(), categoryList(c));
            total += e.effects()->count();
            for (int i = 0; i < e.effects()->count(); ++i) {
                QListWidgetItem *item = e.effects()->item(i);
                // A row disabled for its size must also be unselectable, so it cannot be chosen
                // from the list either.
                if (!(item->flags() & Qt::ItemIsEnabled)) {
                    disabled.insert(item->text());
                    QVERIFY(!(item->flags() & Qt::ItemIsSelectable));
                }
            }
        }
        // 55 rows over all seven categories; of the 62 numbered effects, seven sit in no category.
        QCOMPARE(total, 55);
        const QStringList log = e.fixture.log().lines();
        if (bank) {
            // In bank mode exactly the ten listed effects are disabled, and each one gets its own
            // size log line.
            QCOMPARE(disabled, large);
            for (const QString &name : large)
                QVERIFY(log.contains(QStringLiteral("size of ") + name + QStringLiteral(" exceeds 5440 bytes")));
            // Every listed effect's image was probed once.
            QCOMPARE(log.filter(QStringLiteral("resource name: ")).size(), 55);
        } else {
            // Outside bank mode no size probe runs, as the absence of any "resource name:" line
            // shows.
            QVERIFY(disabled.isEmpty());
            QVERIFY(log.filter(QStringLiteral("exceeds 5440 bytes")).isEmpty());
            QVERIFY(log.filter(QStringLiteral("resource name: ")).isEmpty());
        }
    }
}

void TestBrowsing::arrowKeys()
{
    Editor e;
    e.browser().clickCategory(Other);
    QListWidget *list = e.effects();
    const int last = list->count() - 1;
    const QString selectedBefore = e.state().selectedEffectName();

    // At row 0, up stays put and down moves one row: the moves clamp at the ends rather than wrap.
    list->setCurrentRow(0);
    e.browser().moveUp();
    QCOMPARE(list->currentRow(), 0);
    e.browser().moveDown();
    QCOMPARE(list->currentRow(), 1);

    // The same holds at the bottom: down on the last row does nothing, and up then moves to last -
    // 1.
    list->setCurrentRow(last);
    e.browser().moveDown();
    QCOMPARE(list->currentRow(), last);
    e.browser().moveUp();
    QCOMPARE(list->currentRow(), last - 1);

    // Other keys leave the browser alone and are not logged.
    QTest::keyClick(list, Qt::Key_Left);
    // The Left key goes to the widget only, and the browser's row must still agree with the
    // widget's row.
    QCOMPARE(e.browser().currentRow(), list->currentRow());

    const QStringList log = e.fixture.log().lines();
    // One log line per moveUp/moveDown call, in call order, including the two calls that could not
    // move; the Left key adds none.
    QCOMPARE(log.filter(QStringLiteral("arrow")),
        (QStringList { QStringLiteral("arrow up pressed"), QStringLiteral("arrow down pressed"),
            QStringLiteral("arrow down pressed"), QStringLiteral("arrow up pressed") }));
    // Moving the selection does not select the effect.
    QCOMPARE(e.state().selectedEffectName(), selectedBefore);
    QVERIFY(!e.parameterWindow()->isVisible());
}

void TestBrowsing::realMouseAndKeys()
{
    Editor e;
    // Real mouse clicks need an exposed window, so that a click at the item's rectangle lands on
    // that item.
    QVERIFY(QTest::qWaitForWindowExposed(e.fixture.app->mainWindow()));
    QListWidget *list = e.effects();
    QListWidget *categories = e.categories();

    // Clicks the centre of the Gain row on the viewport, as a user would, instead of emitting
    // itemClicked.
    const QRect categoryRect = categories->visualItemRect(categories->item(Gain));
    QTest::mouseClick(categories->viewport(), Qt::LeftButton, {}, categoryRect.center());
    QCOMPARE(e.state().currentCategory(), QStringLiteral("Gain"));

    QListWidgetItem *second = list->item(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(second).center());
    QCOMPARE(e.state().selectedEffectName(), second->text());
    // The log gives the clicked row zero-based, so the second row is logged as index 1.
    QVERIFY(e.fixture.log().contains(QStringLiteral("efx index :1")));

    // One key press moves one row, however many handlers see it.
    QTest::keyClick(list, Qt::Key_Down);
    // From row 1, one Down reaches 2 and two Ups reach 0; a key handled twice would overshoot both
    // times.
    QCOMPARE(list->currentRow(), 2);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentRow(), 0);
    // Moving the cursor by key leaves the selected effect as the mouse click set it.
    QCOMPARE(e.state().selectedEffectName(), second->text());
}

void TestBrowsing::effectClickSwitchesLiveOffFirst()
{
    Editor e(true);
    auto *live = e.fixture.control<ToggleSwitch>("swLive");
    auto *liveLabel = e.fixture.control<QGroupBox>("lblLive");
    // Live mode is switched on and the bridge advanced until the pedal reports it; the recording
    // is then cleared so only the effect click's writes remain.
    live->setOn(true);
    e.fixture.run(10);
    e.sim->bridge().advance();
    QVERIFY(e.sim->pedal().liveMode());
    e.sim->bridge().clearRecording();

    e.click(Gain, QStringLiteral("Velvet Boost"));

    const QList<SimulatedBridge::WriteCall> calls = e.sim->writeCalls();
    QVERIFY(!calls.isEmpty());
    // The click's first write must be the live-off message, and only one write in the whole
    // sequence may start with that byte.
    QCOMPARE(calls.first().bytes, QByteArray("\x0A\x00\x00", 3));
    int liveMessages = 0;
    for (const SimulatedBridge::WriteCall &call : calls)
        liveMessages += call.bytes.startsWith('\x0A') ? 1 : 0;
    QCOMPARE(liveMessages, 1);
    // Switch, label title and label enablement change at the click itself, before the pedal
    // confirms anything.
    QVERIFY(!live->isOn());
    QCOMPARE(liveLabel->title(), QStringLiteral("Live OFF"));
    QVERIFY(!liveLabel->isEnabled());
    // Only after the event loop runs and the bridge advances does the simulated pedal leave live
    // mode.
    e.fixture.run(10);
    e.sim->bridge().advance();
    QVERIFY(!e.sim->pedal().liveMode());

    // Without a link nothing is sent, but the label is still disabled.
    Editor offline;
    // LiveGroup is enabled by hand so that the click can be seen to disable the label even without
    // a link.
    offline.core().actions().enable(EditorActions::LiveGroup);
    offline.click(Gain, QStringLiteral("Velvet Boost"));
    QVERIFY(offline.sim->writeCalls().isEmpty());
    QVERIFY(!offline.fixture.control<QGroupBox>("lblLive")->isEnabled());
}

void TestBrowsing::storedAndOtherEffects()
{
    Editor e(true);
    RunState &s = e.state();
    // Linking reads the stored effect from the pedal, which the simulated pedal sets to Analog
    // Delay.
    QCOMPARE(s.storedEffectName(), QStringLiteral("Analog Delay"));

    // Assign and StoreSettings are enabled first, so their disabling by the click can be seen.
    e.core().actions().enable(EditorActions::Assign);
    e.core().actions().enable(EditorActions::StoreSettings);
    e.click(Other, QStringLiteral("Hall Reverb"));
    QCOMPARE(s.selectedEffectName(), QStringLiteral("Hall Reverb"));
    // An effect other than the stored one disables request, assign and store on pedal, while
    // upload, open and info stay enabled.
    QVERIFY(!s.storedEffectSelected());
    QVERIFY(!e.button("btnRequest")->isEnabled());
    QVERIFY(!e.button("btnAssign")->isEnabled());
    QVERIFY(!e.button("btnStoreSettingsOnPedal")->isEnabled());
    QVERIFY(e.button("btnUpload")->isEnabled());
    QVERIFY(e.button("btnOpenEffect")->isEnabled());
    QVERIFY(e.button("btnGetFXInfo")->isEnabled());
    // The parameter window opens for the clicked effect, 420 wide and as tall as the parameter
    // panel reports.
    ParameterWindow *w = e.parameterWindow();
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Hall Reverb"));
    QCOMPARE(w->width(), 420);
    QCOMPARE(w->height(), e.core().parameters().windowHeight());

    // Clicking the stored effect re-enables request; it is logged as index 0, the first row of
    // Other.
    e.click(Other, QStringLiteral("Analog Delay"));
    QVERIFY(s.storedEffectSelected());
    QVERIFY(e.button("btnRequest")->isEnabled());
    QCOMPARE(w->windowTitle(), QStringLiteral("Analog Delay"));
    const QStringList log = e.fixture.log().lines();
    QVERIFY(log.contains(QStringLiteral("efx index :0")));
    QVERIFY(log.contains(QStringLiteral("selected effect name: Analog Delay")));
    // Selecting sends nothing to the pedal.
    QVERIFY(e.sim->writeCalls().isEmpty());
}

void TestBrowsing::loadIrOnlyForImpulseResponseCategory()
{
    Editor e;
    QAction *loadIR = e.fixture.action("menuLoadIR");
    // Load IR follows the category: it is enabled after an Impulse Response effect and disabled
    // after a Gain one.
    e.click(ImpulseResponse, QStringLiteral("Basic IR Loader"));
    QVERIFY(loadIR->isEnabled());
    e.click(Gain, QStringLiteral("Velvet Boost"));
    QVERIFY(!loadIR->isEnabled());
    // The last clicked category counts, not the effect.
    e.browser().clickCategory(ImpulseResponse);
    e.browser().clickCategory(Other);
    e.clickRow(QStringLiteral("Analog Delay"));
    QVERIFY(!loadIR->isEnabled());
}

void TestBrowsing::bankModeRefusesLargeEffect()
{
    Editor e;
    RunState &s = e.state();
    // Bank mode is set first and a small effect chosen, so a refused choice can be seen to leave
    // the earlier choice in place.
    s.setBankMode(true);
    e.click(Gain, QStringLiteral("Velvet Boost"));
    QVERIFY(e.parameterWindow()->isVisible());
    e.core().actions().enable(EditorActions::StoreSettings);
    e.fixture.dialogs.reset();

    e.browser().clickCategory(ImpulseResponse);
    // Clears the IR help shown by the category click, so that only the refusal dialog remains to
    // be checked.
    e.fixture.dialogs.reset();
    e.clickRow(QStringLiteral("Basic IR Loader"));

    // The refusal shows one dialog and keeps Velvet Boost selected, with upload, store and the
    // parameter window all off and no selection logged.
    QCOMPARE(e.fixture.dialogs.shown, QStringList { QStringLiteral("This effect is not available in Bank Mode") });
    QCOMPARE(s.selectedEffectName(), QStringLiteral("Velvet Boost"));
    QVERIFY(!e.button("btnUpload")->isEnabled());
    QVERIFY(!e.button("btnStoreSettingsOnPedal")->isEnabled());
    QVERIFY(!e.parameterWindow()->isVisible());
    QVERIFY(!e.fixture.log().contains(QStringLiteral("selected effect name: Basic IR Loader")));
}

void TestBrowsing::selectionDiscardsForeignImpulseResponse()
{
    Editor e;
    e.click(ImpulseResponse, QStringLiteral("Basic IR Loader"));
    ImpulseResponseLoader &ir = e.core().impulseResponses();
    // Sets an image for Basic IR Loader directly, as a loaded IR file would leave it.
    ir.setImage(QStringLiteral("Basic IR Loader"), QStringLiteral("00AB"));

    // Clicking the same effect again keeps the merged image.
    e.clickRow(QStringLiteral("Basic IR Loader"));
    QCOMPARE(ir.image(), QStringLiteral("00AB"));

    // Choosing a different effect, even another IR loader, clears both the image and the name of
    // the effect that owns it.
    e.clickRow(QStringLiteral("Zarp + IR Loader"));
    QVERIFY(ir.image().isEmpty());
    QVERIFY(ir.effectName().isEmpty());
}

QTEST_MAIN(TestBrowsing)
#include "tst_browsing.moc"
