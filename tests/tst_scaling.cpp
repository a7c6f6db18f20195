// The windows on a small screen at scale factor 2: a 1600 x 1000 screen,
// that is 800 x 500 device-independent pixels. Every window opens inside it,
// at its designed size where that fits, smaller (the parameter window
// scrolling) where it does not; the debug console's labels fit in every look.

#include "support/EditorFixture.h"
#include "support/PedalRig.h"

#include "browsing/ui/EffectInfoWindow.h"
#include "catalogue/ResourceStore.h"
#include "core/WindowPlacement.h"
#include "core/ui/WindowFitting.h"
#include "editor/ui/ParameterWindow.h"
#include "firmware/ui/FirmwareWindow.h"
#include "shell/ui/DebugConsole.h"
#include "sim/SimulatedBackend.h"
#include "sim/ui/PedalFrontPanel.h"
#include "updates/ui/NewVersionDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Rig = PedalRig<EditorFixture>;

const QRect Available(0, 0, 800, 500);

QString effectWithHeader(const QString &header)
{
    const std::optional<QByteArray> list = ResourceStore::load(QStringLiteral("effect_list"));
    for (const QString &line : splitResourceLines(list.value_or(QByteArray())).mid(1)) {
        const QString name = line.mid(line.indexOf(QLatin1Char(':')) + 1);
        const std::optional<QByteArray> d = ResourceStore::load(format_resource_name(name) + QStringLiteral("_ctrls"));
        if (d && splitResourceLines(*d).value(0) == header)
            return name;
    }
    return {};
}

bool inside(const QWidget *w)
{
    return Available.contains(w->frameGeometry());
}

} // namespace

class TestScaling : public QObject
{
    Q_OBJECT
private slots:
    void screenIsSmallAtScale2();
    void placement_data();
    void placement();
    void windowsOpenInsideTheScreen();
    void tallParameterWindowScrolls();
    void consoleLabelsFit_data();
    void consoleLabelsFit();
};

void TestScaling::screenIsSmallAtScale2()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->availableGeometry(), Available);
    QCOMPARE(screen->devicePixelRatio(), 2.0);
}

// The rule itself: a window keeps its size where it fits and is moved back
// only as far as it must be; otherwise it gets what room there is.
void TestScaling::placement_data()
{
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("client");
    const QMargins none, titled(1, 30, 1, 1);
    QTest::newRow("fits where wanted") << QPoint(400, 0) << QSize(373, 185) << none << QRect(400, 0, 373, 185);
    QTest::newRow("off the right edge") << QPoint(420, 0) << QSize(420, 185) << none << QRect(380, 0, 420, 185);
    QTest::newRow("off the bottom") << QPoint(0, 420) << QSize(160, 144) << none << QRect(0, 356, 160, 144);
    QTest::newRow("too tall") << QPoint(400, 0) << QSize(420, 610) << none << QRect(380, 0, 420, 500);
    QTest::newRow("too tall, with a frame") << QPoint(400, 10) << QSize(420, 610) << titled << QRect(379, 30, 420, 469);
    QTest::newRow("too wide and tall") << QPoint(-50, -50) << QSize(1200, 900) << none << Available;
    QTest::newRow("left of the screen") << QPoint(-30, 100) << QSize(200, 100) << titled << QRect(1, 130, 200, 100);
}

void TestScaling::placement()
{
    QFETCH(QPoint, wanted);
    QFETCH(QSize, size);
    QFETCH(QMargins, frame);
    QFETCH(QRect, client);
    const QRect placed = WindowPlacement::fit(wanted, size, frame, Available);
    QCOMPARE(placed, client);
    QVERIFY(Available.contains(placed.marginsAdded(frame)));
}

// Linked to the simulated pedal, with every window open.
void TestScaling::windowsOpenInsideTheScreen()
{
    Rig r;
    QWidget *main = r.fixture.app->mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QVERIFY(inside(main));
    QCOMPARE(main->size(), QSize(400, 392));

    r.link();
    ParameterWindow *parameters = r.fixture.app->parameterWindow();
    QVERIFY(parameters->isVisible());
    QVERIFY2(inside(parameters),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(parameters->frameGeometry().x())
                       .arg(parameters->frameGeometry().y())
                       .arg(parameters->width())
                       .arg(parameters->height())));
    // 400 + 420 does not fit in 800: moved back as little as it must be.
    QCOMPARE(parameters->frameGeometry().right(), Available.right());
    QCOMPARE(parameters->size(), parameters->designSize());

    emit r.fixture.app->mainWindow()->debugConsoleRequested();
    DebugConsole *console = r.fixture.app->debugConsole();
    QVERIFY(console->isVisible());
    QVERIFY(inside(console));
    QCOMPARE(console->width(), 506);
    QVERIFY(console->height() <= 500);

    emit r.core().bootloaderEntry().firmwareWindowWanted(true);
    FirmwareWindow *firmware = r.fixture.app->firmwareWindow();
    QVERIFY(firmware->isVisible());
    QVERIFY(inside(firmware));
    QCOMPARE(firmware->size(), QSize(160, 144));

    emit r.core().versionCheck().newVersionWindowWanted();
    NewVersionDialog *newVersion = r.fixture.app->newVersionDialog();
    QVERIFY(newVersion->isVisible());
    QVERIFY(inside(newVersion));
    QCOMPARE(newVersion->size(), QSize(282, 151));

    EffectInfoWindow *info = r.fixture.app->effectInfoWindow();
    info->showDescription(parameters->frameGeometry());
    QVERIFY(info->isVisible());
    QVERIFY(inside(info));
    QVERIFY(info->height() <= 500);
    QCOMPARE(info->width(), 612);

    // The simulated pedal's panel, placed below the main window as the
    // program places it.
    PedalFrontPanel panel(*r.sim);
    const QRect mainFrame = main->frameGeometry();
    WindowFitting::place(&panel, QPoint(mainFrame.left(), mainFrame.bottom() + 8), panel.sizeHint());
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(inside(&panel));
}

// Sixteen parameters and a readback need 535 pixels; the window gets the
// 500 there are, and its rows scroll, each at its designed place.
void TestScaling::tallParameterWindowScrolls()
{
    Rig r;
    const QString effect = effectWithHeader(QStringLiteral("9521"));
    QVERIFY(!effect.isEmpty());
    r.core().state().setSelectedEffectName(effect);
    QVERIFY(r.core().parameters().open(effect, effect));
    ParameterWindow *w = r.fixture.app->parameterWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->designSize(), QSize(420, 535));
    QVERIFY(inside(w));
    // As tall as the screen, frame included.
    QCOMPARE(w->frameGeometry().height(), 500);
    QCOMPARE(w->content()->size(), QSize(420, 535));
    auto *scroll = w->findChild<QScrollArea *>();
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    // Widened by the scroll bar, so that nothing scrolls sideways.
    QCOMPARE(w->size().width(), w->scrollingSize().width());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 535 - scroll->viewport()->height());
    QCOMPARE(w->knob(8)->geometry(), QRect(160, 210, 100, 20));
    // The last row can be scrolled to.
    scroll->ensureWidgetVisible(w->readbackLabel(0));
    QVERIFY(w->readbackLabel(0)->visibleRegion().boundingRect().height() == 20);
}

void TestScaling::consoleLabelsFit_data()
{
    QTest::addColumn<int>("look");
    for (int look = 0; look < 8; ++look)
        QTest::addRow("look %d", look) << look;
}

// Every button, box and label of the console shows its whole text.
void TestScaling::consoleLabelsFit()
{
    QFETCH(int, look);
    EditorFixture fx;
    fx.start();
    QVERIFY(fx.app->looks().apply(look));
    DebugConsole *console = fx.app->debugConsole();
    emit fx.app->mainWindow()->debugConsoleRequested();
    QVERIFY(QTest::qWaitForWindowExposed(console));
    int checked = 0;
    for (QWidget *c : console->findChildren<QWidget *>()) {
        if (!qobject_cast<QAbstractButton *>(c) && !qobject_cast<QLabel *>(c))
            continue;
        if (!c->isVisible())
            continue;
        QVERIFY2(c->width() >= c->sizeHint().width(),
            qPrintable(QStringLiteral("%1: %2 < %3").arg(c->objectName()).arg(c->width()).arg(c->sizeHint().width())));
        QVERIFY2(console->rect().contains(c->geometry()), qPrintable(c->objectName()));
        ++checked;
    }
    QCOMPARE(checked, 7);
    // The save button is there, in reach.
    QVERIFY(console->findChild<QAbstractButton *>(QStringLiteral("btnSaveLog")));
}

int main(int argc, char *argv[])
{
    // A 1600 x 1000 screen, scaled by 2.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens":[{"name":"small","x":0,"y":0,"width":1600,"height":1000,)"
                      R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
            < 0)
        return 2;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"
