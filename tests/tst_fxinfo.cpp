// The effect information window: its page address, its place beside the
// parameter window, and the web view that shows the page.
#include "support/EditorFixture.h"

#include "browsing/ui/EffectInfoWindow.h"
#include "browsing/ui/WebPage.h"
#include "editor/ui/ParameterWindow.h"

#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

namespace {
const QString Base = QStringLiteral("http://127.0.0.1:9");

// Keeps the fixture's usual test options and swaps only the website base; each test passes the
// result as the fixture's second argument, so pageAddress() and lastAddress() are built from Base.
EditorCore::Options options()
{
    EditorCore::Options o = EditorFixture::testOptions();
    o.websiteBase = Base;
    return o;
}
} // namespace

// Each slot builds its own fixture and calls start() before touching any window, so no window or
// web view state carries from one test to the next.
class TestFxInfo : public QObject
{
    Q_OBJECT

private slots:
    void pageAddress_data();
    void pageAddress();
    void webViewWaitsForFirstShow();
    void showDescriptionPlacesCaptionsAndLoads();
    void effectClickRefreshesOpenWindow();
    void unreachablePageShowsLocalPage();
    void missingModuleShowsLocalPage();
};

// The rows pin the name-to-address rule: the effect name goes in verbatim between the fxinfo
// directory and "-info.html", with blanks, plus signs, dashes and capitals kept as they are, e.g.
// "Fuzz+Oct" gives dir + "Fuzz+Oct-info.html".
void TestFxInfo::pageAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    const QString dir = Base + QStringLiteral("/download/strellx/fxinfo/");
    QTest::newRow("plain") << "Tap Tremolo" << dir + "Tap Tremolo-info.html";
    QTest::newRow("blanks and plus") << "Chorus + Vibrato" << dir + "Chorus + Vibrato-info.html";
    QTest::newRow("plus, no blanks") << "Fuzz+Oct" << dir + "Fuzz+Oct-info.html";
    QTest::newRow("dash and capital X") << "Multi-X Phaser" << dir + "Multi-X Phaser-info.html";
}

// Only the selected effect name in the run state is set and the window is never shown, so the
// address depends on that state alone.
void TestFxInfo::pageAddress()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    EditorFixture fx({}, options());
    fx.start();
    fx.core().state().setSelectedEffectName(name);
    QCOMPARE(fx.app->effectInfoWindow()->pageAddress(), address);
}

// Right after start the info window is hidden, no web page object exists yet (webPage() is null),
// and the "?" button stays off until an effect is chosen.
void TestFxInfo::webViewWaitsForFirstShow()
{
    EditorFixture fx({}, options());
    fx.start();
    QVERIFY(!fx.app->effectInfoWindow()->isVisible());
    QVERIFY(fx.app->effectInfoWindow()->webPage() == nullptr);
    QVERIFY(!fx.button("btnGetFXInfo")->isEnabled());
}

void TestFxInfo::showDescriptionPlacesCaptionsAndLoads()
{
    EditorFixture fx({}, options());
    fx.start();
    EffectInfoWindow *info = fx.app->effectInfoWindow();
    // Parameter window at x 420 with width 373: the info window is expected flush against its
    // right edge, frame top-left at (793, 40).
    fx.app->parameterWindow()->setGeometry(420, 40, 373, 480);
    fx.core().state().setSelectedEffectName(QStringLiteral("Chorus + Vibrato"));

    // The "?" button is disabled until an effect is clicked; its click asks
    // for the page.
    fx.button("btnGetFXInfo")->setEnabled(true);
    fx.button("btnGetFXInfo")->click();

    QVERIFY(info->isVisible());
    QCOMPARE(info->windowTitle(), QStringLiteral("Chorus + Vibrato"));
    QCOMPARE(info->frameGeometry().topLeft(), QPoint(420 + 373, 40));
    // The window is 612x640 and its view sits at (8, 8) with width 596, leaving an 8-pixel margin
    // on each side (8 + 596 + 8 = 612).
    QCOMPARE(info->size(), QSize(612, 640));
    QVERIFY(info->webPage());
    QCOMPARE(info->webPage()->widget()->geometry(), QRect(8, 8, 596, 627));
    QCOMPARE(info->webPage()->widget()->objectName(), QStringLiteral("WebBrowser1"));
    const QString address = Base + QStringLiteral("/download/strellx/fxinfo/Chorus + Vibrato-info.html");
    QCOMPARE(info->lastAddress(), address);
    // The view gets the name as displayed; only the blanks are encoded on the wire.
    QCOMPARE(info->webPage()->url(), QUrl(address));
    QCOMPARE(info->webPage()->url().toString(QUrl::FullyEncoded),
        Base + QStringLiteral("/download/strellx/fxinfo/Chorus%20+%20Vibrato-info.html"));

    // Shown again for another effect after the parameter window moved: the
    // same view, the new page, the new place.
    WebPage *view = info->webPage();
    fx.app->parameterWindow()->setGeometry(300, 100, 373, 355);
    fx.core().state().setSelectedEffectName(QStringLiteral("Fuzz+Oct"));
    // The parameter window's frame is the anchor; the new frame at (300, 100) with width 373 puts
    // the info window at (673, 100).
    info->showDescription(fx.app->parameterWindow()->frameGeometry());
    QVERIFY(info->isVisible());
    QCOMPARE(info->windowTitle(), QStringLiteral("Fuzz+Oct"));
    QCOMPARE(info->frameGeometry().topLeft(), QPoint(300 + 373, 100));
    // Pointer equality shows the web view is made once and reused for later pages.
    QCOMPARE(info->webPage(), view);
    QCOMPARE(info->lastAddress(), Base + QStringLiteral("/download/strellx/fxinfo/Fuzz+Oct-info.html"));
    QCOMPARE(info->webPage()->url(), QUrl(info->lastAddress()));
}

void TestFxInfo::effectClickRefreshesOpenWindow()
{
    EditorFixture fx({}, options());
    fx.start();
    EffectInfoWindow *info = fx.app->effectInfoWindow();
    EffectBrowser &browser = fx.core().browser();

    // Looks up the row by its visible name; QVERIFY2 reports the name if it is not listed (row <
    // 0).
    auto clickEffect = [&](const QString &name) {
        const int row = browser.rowOf(name);
        QVERIFY2(row >= 0, qPrintable(name));
        browser.clickEffect(row);
    };

    // The effects clicked below are looked up only after category 1 is chosen.
    browser.clickCategory(1); // Modulation
    clickEffect(QStringLiteral("Tap Tremolo"));
    QVERIFY(fx.button("btnGetFXInfo")->isEnabled());
    QVERIFY(!info->isVisible()); // an effect click alone opens no page

    QTest::mouseClick(fx.button("btnGetFXInfo"), Qt::LeftButton);
    QVERIFY(info->isVisible());
    QCOMPARE(info->windowTitle(), QStringLiteral("Tap Tremolo"));

    // While the window is open, an effect click alone moves it to the new page and anchors it
    // again to the parameter window's right edge.
    clickEffect(QStringLiteral("Chorus + Vibrato"));
    QVERIFY(info->isVisible());
    QCOMPARE(info->windowTitle(), QStringLiteral("Chorus + Vibrato"));
    QCOMPARE(info->lastAddress(), Base + QStringLiteral("/download/strellx/fxinfo/Chorus + Vibrato-info.html"));
    const QRect parameters = fx.app->parameterWindow()->frameGeometry();
    QCOMPARE(info->frameGeometry().topLeft(), QPoint(parameters.x() + parameters.width(), parameters.y()));

    // Closed by the user: later clicks leave it closed.
    info->close();
    clickEffect(QStringLiteral("Auto Pan"));
    QVERIFY(!info->isVisible());
    // The title still names the last shown effect, so the closed window was not refreshed behind
    // the user's back.
    QCOMPARE(info->windowTitle(), QStringLiteral("Chorus + Vibrato"));
}

// Without network the window shows a short page of its own, not the web
// engine's error page.
void TestFxInfo::unreachablePageShowsLocalPage()
{
    EditorFixture fx({}, options()); // nothing listens on 127.0.0.1:9
    fx.start();
    EffectInfoWindow *info = fx.app->effectInfoWindow();
    fx.core().state().setSelectedEffectName(QStringLiteral("Chorus + Vibrato"));
    // Any rectangle works as the anchor here; only the fallback content is checked.
    info->showDescription(QRect(0, 0, 10, 10));
    QVERIFY(info->webPage());
    // The load failure can take a while to surface, so this polls for up to 30 s until the local
    // page replaces the web view.
    QTRY_VERIFY_WITH_TIMEOUT(info->localPage()->isVisible(), 30000);
    QVERIFY(!info->webPage()->widget()->isVisible());
    const QString text = info->localPage()->toPlainText();
    // The first line is the effect name, and the text holds the full, unencoded address that was
    // tried.
    QVERIFY2(text.startsWith(QStringLiteral("Chorus + Vibrato\nThe description of this effect cannot be shown: ")),
        qPrintable(text));
    QVERIFY2(
        text.contains(Base + QStringLiteral("/download/strellx/fxinfo/Chorus + Vibrato-info.html")), qPrintable(text));
}

void TestFxInfo::missingModuleShowsLocalPage()
{
    // A module path that does not exist leaves no web view to load; the variable is removed once
    // showDescription has run, so it does not reach other tests in the same process.
    qputenv("STRELLX_WEBVIEW_MODULE", "/nonexistent/strellx-webview.so");
    EditorFixture fx({}, options());
    fx.start();
    EffectInfoWindow *info = fx.app->effectInfoWindow();
    fx.core().state().setSelectedEffectName(QStringLiteral("Tap Tremolo"));
    info->showDescription(QRect(0, 0, 10, 10));
    qunsetenv("STRELLX_WEBVIEW_MODULE");
    // Without the module no web page is made at all, and the local page is visible at once, so no
    // polling is needed.
    QVERIFY(!info->webPage());
    QVERIFY(info->localPage()->isVisible());
    // section(..., 0, 1) keeps only the first two lines: the effect name and the reason.
    QCOMPARE(info->localPage()->toPlainText().section(QLatin1Char('\n'), 0, 1),
        QStringLiteral("Tap Tremolo\nThe description of this effect cannot be shown: the web view module "
                       "(strellx-webview) is not installed."));
}

// QTEST_MAIN, not the GUI-less variant, because these tests show real windows.
QTEST_MAIN(TestFxInfo)
#include "tst_fxinfo.moc"
