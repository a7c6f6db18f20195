// The effect information window: its page address, its place beside the
// parameter window, and the web view that shows the page.
#include "support/EditorFixture.h"

#include "catalogue/ui/tformFXInfo.h"
#include "editor/ui/TformFXParameters.h"
#include "shell/ui/TformMain.h"

#include <QWebEngineView>
#include <QtTest>

namespace {
const QString Base = QStringLiteral("http://127.0.0.1:9");
}

class TestFxInfo : public QObject
{
    Q_OBJECT

private slots:
    void pageAddress_data();
    void pageAddress();
    void webViewWaitsForFirstShow();
    void showDescriptionPlacesCaptionsAndLoads();
    void effectClickRefreshesOpenWindow();
};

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

void TestFxInfo::pageAddress()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    EditorFixture fx({}, Base);
    fx.start();
    fx.app->state.selectedEffectName = name;
    QCOMPARE(fx.app->fxInfo->pageAddress(), address);
}

void TestFxInfo::webViewWaitsForFirstShow()
{
    EditorFixture fx({}, Base);
    fx.start();
    QVERIFY(!fx.app->fxInfo->isVisible());
    QVERIFY(fx.app->fxInfo->WebBrowser1 == nullptr);
    QVERIFY(!fx.app->main->btnGetFXInfo->isEnabled());
}

void TestFxInfo::showDescriptionPlacesCaptionsAndLoads()
{
    EditorFixture fx({}, Base);
    fx.start();
    tformFXInfo *info = fx.app->fxInfo;
    fx.app->fxParameters->setGeometry(420, 40, 373, 480);
    fx.app->state.selectedEffectName = QStringLiteral("Chorus + Vibrato");

    fx.app->main->btnGetFXInfoClick();

    QVERIFY(info->isVisible());
    QCOMPARE(info->windowTitle(), QStringLiteral("Chorus + Vibrato"));
    QCOMPARE(info->frameGeometry().topLeft(), QPoint(420 + 373, 40));
    QCOMPARE(info->size(), QSize(612, 640));
    QVERIFY(info->WebBrowser1);
    QCOMPARE(info->WebBrowser1->geometry(), QRect(8, 8, 596, 627));
    const QString address = Base + QStringLiteral("/download/strellx/fxinfo/Chorus + Vibrato-info.html");
    QCOMPARE(info->lastAddress(), address);
    // The view gets the name as displayed; only the blanks are encoded on the wire.
    QCOMPARE(info->WebBrowser1->url(), QUrl(address));
    QCOMPARE(info->WebBrowser1->url().toString(QUrl::FullyEncoded),
        Base + QStringLiteral("/download/strellx/fxinfo/Chorus%20+%20Vibrato-info.html"));

    // Shown again for another effect after the parameter window moved: the
    // same view, the new page, the new place.
    QWebEngineView *view = info->WebBrowser1;
    fx.app->fxParameters->setGeometry(300, 100, 373, 355);
    fx.app->state.selectedEffectName = QStringLiteral("Fuzz+Oct");
    info->showDescription();
    QVERIFY(info->isVisible());
    QCOMPARE(info->windowTitle(), QStringLiteral("Fuzz+Oct"));
    QCOMPARE(info->frameGeometry().topLeft(), QPoint(300 + 373, 100));
    QCOMPARE(info->WebBrowser1, view);
    QCOMPARE(info->lastAddress(), Base + QStringLiteral("/download/strellx/fxinfo/Fuzz+Oct-info.html"));
    QCOMPARE(info->WebBrowser1->url(), QUrl(info->lastAddress()));
}

void TestFxInfo::effectClickRefreshesOpenWindow()
{
    EditorFixture fx({}, Base);
    fx.start();
    TformMain *main = fx.app->main;
    tformFXInfo *info = fx.app->fxInfo;

    auto clickEffect = [&](const QString &name) {
        const auto found = main->lstEffects->findItems(name, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(name));
        main->effetto_cliccato(found.first());
    };

    main->categoryClick(1); // Modulation
    clickEffect(QStringLiteral("Tap Tremolo"));
    QVERIFY(main->btnGetFXInfo->isEnabled());
    QVERIFY(!info->isVisible()); // an effect click alone opens no page

    QTest::mouseClick(main->btnGetFXInfo, Qt::LeftButton);
    QVERIFY(info->isVisible());
    QCOMPARE(info->windowTitle(), QStringLiteral("Tap Tremolo"));

    clickEffect(QStringLiteral("Chorus + Vibrato"));
    QVERIFY(info->isVisible());
    QCOMPARE(info->windowTitle(), QStringLiteral("Chorus + Vibrato"));
    QCOMPARE(info->lastAddress(), Base + QStringLiteral("/download/strellx/fxinfo/Chorus + Vibrato-info.html"));
    const QRect parameters = fx.app->fxParameters->frameGeometry();
    QCOMPARE(info->frameGeometry().topLeft(), QPoint(parameters.x() + parameters.width(), parameters.y()));

    // Closed by the user: later clicks leave it closed.
    info->close();
    clickEffect(QStringLiteral("Auto Pan"));
    QVERIFY(!info->isVisible());
    QCOMPARE(info->windowTitle(), QStringLiteral("Chorus + Vibrato"));
}

QTEST_MAIN(TestFxInfo)
#include "tst_fxinfo.moc"
