// Category browsing and effect selection in the main window: the category
// clicks, the FX Bank size limit, the arrow keys and the effect click.
#include "support/EditorFixture.h"
#include "support/PedalRig.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "editor/ui/TformFXParameters.h"
#include "ir/ui/TformImpulseResponse.h"
#include "shell/RunState.h"
#include "shell/ui/TformMain.h"
#include "shell/ui/ToggleSwitch.h"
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

constexpr int Gain = 0, ImpulseResponse = 5, Other = 6;

// An editor with the simulated pedal attached; linked on request (the pedal
// then holds "Analog Delay", number 5).
struct Editor : PedalRig
{
    explicit Editor(bool linked = false)
    {
        if (linked)
            link();
    }

    QStringList rows() const
    {
        QStringList names;
        for (int i = 0; i < main->lstEffects->count(); ++i)
            names << main->lstEffects->item(i)->text();
        return names;
    }
};

QStringList categoryList(int category)
{
    return splitResourceLines(ResourceStore::load(Catalogue::categoryResourceName(category)).value_or(QByteArray()));
}

} // namespace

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
    QCOMPARE(e.main->lstCategory->count(), 7);
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(e.main->categoryItems[size_t(c)], e.main->lstCategory->item(c));
        QCOMPARE(e.main->lstCategory->item(c)->text(), Catalogue::categoryNames().at(c));
    }
    QCOMPARE(e.main->lstCategory->currentRow(), -1);
    QCOMPARE(e.main->lstEffects->count(), 0);
}

void TestBrowsing::categoryClick_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    const int counts[] = { 16, 15, 7, 4, 2, 4, 7 };
    for (int c = 0; c < 7; ++c) {
        const QString name = Catalogue::categoryNames().at(c);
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
    e.main->categoryClick(category == Gain ? Other : Gain);
    e.fixture.dialogs.reset();
    e.main->btnOpenEffect->setEnabled(false);

    // A click on the list item reaches the same handler.
    e.main->lstCategory->itemClicked(e.main->categoryItems[size_t(category)]);

    QCOMPARE(e.rows(), categoryList(category));
    QCOMPARE(e.main->lstEffects->count(), rows);
    QCOMPARE(e.fixture.app->state.currentCategory, name);
    for (int i = 0; i < e.main->lstEffects->count(); ++i)
        QVERIFY(e.main->lstEffects->item(i)->flags() & Qt::ItemIsEnabled);
    if (category == ImpulseResponse) {
        QCOMPARE(e.fixture.dialogs.shown, QStringList { IrHelp });
        QVERIFY(!e.main->btnOpenEffect->isEnabled());
    } else {
        QVERIFY(e.fixture.dialogs.shown.isEmpty());
        QVERIFY(e.main->btnOpenEffect->isEnabled());
    }
}

void TestBrowsing::bankModeDisablesLargeEffects()
{
    // Ten of the twelve effects over 5440 bytes stand in a category list.
    const QSet<QString> large = { QStringLiteral("Poly Octave"), QStringLiteral("IR Loader + EQ"),
        QStringLiteral("Mirrow + IR Loader"), QStringLiteral("Spring Reverb"), QStringLiteral("Rotary Cab"),
        QStringLiteral("Pitch Shifter"), QStringLiteral("Zarp + IR Loader"), QStringLiteral("Shimmer Verb"),
        QStringLiteral("Hall Reverb"), QStringLiteral("Basic IR Loader") };
    for (const bool bank : { true, false }) {
        Editor e;
        e.fixture.app->state.bankMode = bank;
        QSet<QString> disabled;
        int total = 0;
        for (int c = 0; c < 7; ++c) {
            e.main->categoryClick(c);
            QCOMPARE(e.rows(), categoryList(c));
            total += e.main->lstEffects->count();
            for (int i = 0; i < e.main->lstEffects->count(); ++i) {
                QListWidgetItem *item = e.main->lstEffects->item(i);
                if (!(item->flags() & Qt::ItemIsEnabled)) {
                    disabled.insert(item->text());
                    QVERIFY(!(item->flags() & Qt::ItemIsSelectable));
                }
            }
        }
        QCOMPARE(total, 55);
        const QStringList log = e.fixture.app->log.lines();
        if (bank) {
            QCOMPARE(disabled, large);
            for (const QString &name : large)
                QVERIFY(log.contains(QStringLiteral("size of ") + name + QStringLiteral(" exceeds 5440 bytes")));
            // Every listed effect's image was probed once.
            QCOMPARE(log.filter(QStringLiteral("resource name: ")).size(), 55);
        } else {
            QVERIFY(disabled.isEmpty());
            QVERIFY(log.filter(QStringLiteral("exceeds 5440 bytes")).isEmpty());
            QVERIFY(log.filter(QStringLiteral("resource name: ")).isEmpty());
        }
    }
}

void TestBrowsing::arrowKeys()
{
    Editor e;
    e.main->categoryClick(Other);
    QListWidget *list = e.main->lstEffects;
    const int last = list->count() - 1;
    const QString selectedBefore = e.fixture.app->state.selectedEffectName;

    list->setCurrentRow(0);
    e.main->move_up_or_down(Qt::Key_Up);
    QCOMPARE(list->currentRow(), 0);
    e.main->move_up_or_down(Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1);

    list->setCurrentRow(last);
    e.main->move_up_or_down(Qt::Key_Down);
    QCOMPARE(list->currentRow(), last);
    e.main->move_up_or_down(Qt::Key_Up);
    QCOMPARE(list->currentRow(), last - 1);

    // Other keys do nothing and are not logged.
    e.main->move_up_or_down(Qt::Key_Left);
    QCOMPARE(list->currentRow(), last - 1);

    const QStringList log = e.fixture.app->log.lines();
    QCOMPARE(log.filter(QStringLiteral("arrow")),
        (QStringList { QStringLiteral("arrow up pressed"), QStringLiteral("arrow down pressed"),
            QStringLiteral("arrow down pressed"), QStringLiteral("arrow up pressed") }));
    // Moving the selection does not select the effect.
    QCOMPARE(e.fixture.app->state.selectedEffectName, selectedBefore);
    QVERIFY(!e.fixture.app->fxParameters->isVisible());
}

void TestBrowsing::realMouseAndKeys()
{
    Editor e;
    QVERIFY(QTest::qWaitForWindowExposed(e.main));
    QListWidget *list = e.main->lstEffects;
    QListWidget *categories = e.main->lstCategory;

    const QRect categoryRect = categories->visualItemRect(categories->item(Gain));
    QTest::mouseClick(categories->viewport(), Qt::LeftButton, {}, categoryRect.center());
    QCOMPARE(e.fixture.app->state.currentCategory, QStringLiteral("Gain"));

    QListWidgetItem *second = list->item(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(second).center());
    QCOMPARE(e.fixture.app->state.selectedEffectName, second->text());
    QVERIFY(e.fixture.app->log.contains(QStringLiteral("efx index :1")));

    // One key press moves one row, however many handlers see it.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 2);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(e.fixture.app->state.selectedEffectName, second->text());
}

void TestBrowsing::effectClickSwitchesLiveOffFirst()
{
    Editor e(true);
    e.main->swLive->setOn(true);
    e.fixture.run(10);
    e.sim->bridge().advance();
    QVERIFY(e.sim->pedal().liveMode());
    e.sim->bridge().clearRecording();

    e.click(Gain, QStringLiteral("Velvet Boost"));

    const QList<SimulatedBridge::WriteCall> calls = e.sim->writeCalls();
    QVERIFY(!calls.isEmpty());
    QCOMPARE(calls.first().bytes, QByteArray("\x0A\x00\x00", 3));
    int liveMessages = 0;
    for (const SimulatedBridge::WriteCall &call : calls)
        liveMessages += call.bytes.startsWith('\x0A') ? 1 : 0;
    QCOMPARE(liveMessages, 1);
    QVERIFY(!e.main->swLive->isOn());
    QCOMPARE(e.main->lblLive->title(), QStringLiteral("Live OFF"));
    QVERIFY(!e.main->lblLive->isEnabled());
    e.fixture.run(10);
    e.sim->bridge().advance();
    QVERIFY(!e.sim->pedal().liveMode());

    // Without a link nothing is sent, but the label is still disabled.
    Editor offline;
    offline.main->lblLive->setEnabled(true);
    offline.click(Gain, QStringLiteral("Velvet Boost"));
    QVERIFY(offline.sim->writeCalls().isEmpty());
    QVERIFY(!offline.main->lblLive->isEnabled());
}

void TestBrowsing::storedAndOtherEffects()
{
    Editor e(true);
    RunState &s = e.fixture.app->state;
    QCOMPARE(s.storedEffectName, QStringLiteral("Analog Delay"));

    e.main->btnAssign->setEnabled(true);
    e.main->btnStoreSettingsOnPedal->setEnabled(true);
    e.click(Other, QStringLiteral("Hall Reverb"));
    QCOMPARE(s.selectedEffectName, QStringLiteral("Hall Reverb"));
    QVERIFY(!s.storedEffectSelected);
    QVERIFY(!e.main->btnRequest->isEnabled());
    QVERIFY(!e.main->btnAssign->isEnabled());
    QVERIFY(!e.main->btnStoreSettingsOnPedal->isEnabled());
    QVERIFY(e.main->btnUpload->isEnabled());
    QVERIFY(e.main->btnOpenEffect->isEnabled());
    QVERIFY(e.main->btnGetFXInfo->isEnabled());
    QVERIFY(e.fixture.app->fxParameters->isVisible());
    QCOMPARE(e.fixture.app->fxParameters->windowTitle(), QStringLiteral("Hall Reverb"));
    QCOMPARE(e.fixture.app->fxParameters->width(), 420);
    QCOMPARE(e.fixture.app->fxParameters->height(), e.fixture.app->fxParameters->windowHeight());

    e.click(Other, QStringLiteral("Analog Delay"));
    QVERIFY(s.storedEffectSelected);
    QVERIFY(e.main->btnRequest->isEnabled());
    QCOMPARE(e.fixture.app->fxParameters->windowTitle(), QStringLiteral("Analog Delay"));
    const QStringList log = e.fixture.app->log.lines();
    QVERIFY(log.contains(QStringLiteral("efx index :0")));
    QVERIFY(log.contains(QStringLiteral("selected effect name: Analog Delay")));
    // Selecting sends nothing to the pedal.
    QVERIFY(e.sim->writeCalls().isEmpty());
}

void TestBrowsing::loadIrOnlyForImpulseResponseCategory()
{
    Editor e;
    e.click(ImpulseResponse, QStringLiteral("Basic IR Loader"));
    QVERIFY(e.main->menuLoadIR->isEnabled());
    e.click(Gain, QStringLiteral("Velvet Boost"));
    QVERIFY(!e.main->menuLoadIR->isEnabled());
    // The last clicked category counts, not the effect.
    e.main->categoryClick(ImpulseResponse);
    e.main->categoryClick(Other);
    e.main->effetto_cliccato(e.row(QStringLiteral("Analog Delay")));
    QVERIFY(!e.main->menuLoadIR->isEnabled());
}

void TestBrowsing::bankModeRefusesLargeEffect()
{
    Editor e;
    RunState &s = e.fixture.app->state;
    s.bankMode = true;
    e.click(Gain, QStringLiteral("Velvet Boost"));
    QVERIFY(e.fixture.app->fxParameters->isVisible());
    e.main->btnStoreSettingsOnPedal->setEnabled(true);
    e.fixture.dialogs.reset();

    e.main->categoryClick(ImpulseResponse);
    e.fixture.dialogs.reset();
    e.main->effetto_cliccato(e.row(QStringLiteral("Basic IR Loader")));

    QCOMPARE(e.fixture.dialogs.shown, QStringList { QStringLiteral("This effect is not available in Bank Mode") });
    QCOMPARE(s.selectedEffectName, QStringLiteral("Velvet Boost"));
    QVERIFY(!e.main->btnUpload->isEnabled());
    QVERIFY(!e.main->btnStoreSettingsOnPedal->isEnabled());
    QVERIFY(!e.fixture.app->fxParameters->isVisible());
    QVERIFY(!e.fixture.app->log.contains(QStringLiteral("selected effect name: Basic IR Loader")));
}

void TestBrowsing::selectionDiscardsForeignImpulseResponse()
{
    Editor e;
    e.click(ImpulseResponse, QStringLiteral("Basic IR Loader"));
    TformImpulseResponse *ir = e.fixture.app->impulseResponse;
    ir->irEffectName = QStringLiteral("Basic IR Loader");
    ir->irEffectImage = QStringLiteral("00AB");

    // Clicking the same effect again keeps the merged image.
    e.main->effetto_cliccato(e.row(QStringLiteral("Basic IR Loader")));
    QCOMPARE(ir->irEffectImage, QStringLiteral("00AB"));

    e.main->effetto_cliccato(e.row(QStringLiteral("Zarp + IR Loader")));
    QVERIFY(ir->irEffectImage.isEmpty());
    QVERIFY(ir->irEffectName.isEmpty());
}

QTEST_MAIN(TestBrowsing)
#include "tst_browsing.moc"
