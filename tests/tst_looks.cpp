// The looks: the Look menu, style.txt, and what each look does to the
// windows and the slide switches.
#include "support/EditorFixture.h"

#include "shell/ui/Mnemonics.h"

#include "core/ui/ToggleSwitch.h"
#include "shell/ui/DebugConsole.h"
#include "shell/ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString lookSheet(int n)
{
    QFile f(QStringLiteral(":/res/STYLE_%1").arg(n));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString styleFile(const EditorFixture &fx)
{
    return QDir(fx.platform.documents).filePath(QStringLiteral("Tavrin/style.txt"));
}

// What a colour drawn over another looks like.
QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
        top.blueF() * a + bottom.blueF() * (1 - a));
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

} // namespace

class TestLooks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void lookMenu();
    void savedLook_data();
    void savedLook();
    void pickLookAppliesEverywhereAndRemembers();
    void pickLookWithoutFolder();
    void lookColours_data();
    void lookColours();
};

void TestLooks::init()
{
    qApp->setStyleSheet(QString());
}

void TestLooks::cleanupTestCase()
{
    qApp->setStyleSheet(QString());
}

void TestLooks::lookMenu()
{
    EditorFixture fx;
    fx.start();
    QStringList texts;
    // The captions as shown; each digit is also the item's Alt key.
    for (QAction *a : fx.control<QMenu>("menuLook")->actions()) {
        texts << Mnemonics::shownText(a->text());
        QCOMPARE(a->text(), QLatin1Char('&') + texts.last());
    }
    QCOMPARE(texts, (QStringList { "0", "1", "2", "3", "4", "5", "6" }));
    for (int i = 0; i < 7; ++i)
        QVERIFY(fx.action(qPrintable(QStringLiteral("lookMenuItem%1").arg(i))));
    QVERIFY(!fx.action("lookMenuItem7"));
    // Every look the menu offers, and look 7, is carried by the editor.
    for (int i = 0; i < 8; ++i)
        QVERIFY2(!lookSheet(i).isEmpty(), qPrintable(QString::number(i)));
}

void TestLooks::savedLook_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>": no style.txt; "<fifo>": a FIFO nobody writes to
    QTest::addColumn<int>("applied"); // -1: no look applied

    QTest::newRow("no file") << QByteArray("<missing>") << 0;
    QTest::newRow("4") << QByteArray("4") << 4;
    QTest::newRow("7, not in the menu") << QByteArray("7") << 7;
    QTest::newRow("4 with line end") << QByteArray("4\r\n") << 4;
    QTest::newRow("9, no such look") << QByteArray("9") << -1;
    QTest::newRow("negative") << QByteArray("-1") << -1;
    QTest::newRow("not a number") << QByteArray("dark") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("number and words") << QByteArray("3 dark") << 0;
    // Skipped at once with a log line; the start goes on with look 0.
    QTest::newRow("FIFO") << QByteArray("<fifo>") << 0;
}

void TestLooks::savedLook()
{
    QFETCH(QByteArray, content);
    QFETCH(int, applied);

    EditorFixture fx;
    if (content == "<fifo>") {
        QDir().mkpath(QFileInfo(styleFile(fx)).path());
        QCOMPARE(::mkfifo(QFile::encodeName(styleFile(fx)).constData(), 0600), 0);
    } else if (content != "<missing>") {
        QDir().mkpath(QFileInfo(styleFile(fx)).path());
        QFile f(styleFile(fx));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    fx.start();

    QCOMPARE(fx.app->looks().applied(), applied);
    QCOMPARE(qApp->styleSheet(), applied < 0 ? QString() : lookSheet(applied));
    // Reading never writes: the file stays as it was, or missing.
    if (content == "<fifo>") {
        QVERIFY(QFileInfo(styleFile(fx)).exists() && !QFileInfo(styleFile(fx)).isFile());
        QVERIFY(fx.log().contains(
            QStringLiteral("style.txt ignored: \"%1\" is a FIFO, not a regular file").arg(styleFile(fx))));
    } else {
        QCOMPARE(readFile(styleFile(fx)), content);
    }
    QVERIFY(fx.dialogs.informations.isEmpty());
    // The rest of the start still ran.
    QVERIFY(fx.app->mainWindow()->isVisible());
    QCOMPARE(fx.core().state().requiredFirmwareVersion(), 4u);
}

void TestLooks::pickLookAppliesEverywhereAndRemembers()
{
    EditorFixture fx;
    fx.start();
    MainWindow *main = fx.app->mainWindow();
    QCOMPARE(fx.app->looks().applied(), 0);

    fx.action("lookMenuItem4")->trigger();
    QCOMPARE(fx.app->looks().applied(), 4);
    QCOMPARE(qApp->styleSheet(), lookSheet(4));
    QCOMPARE(readFile(styleFile(fx)), QByteArray("4"));

    // Every window, open or not, takes it: the debug console, never shown yet.
    fx.app->debugConsole()->show();
    QCOMPARE(fx.app->debugConsole()->grab().toImage().pixelColor(2, 2), QColor(0x50, 0x50, 0x50));
    QCOMPARE(main->grab().toImage().pixelColor(60, 375), QColor(0x50, 0x50, 0x50));

    fx.action("lookMenuItem6")->trigger();
    QCOMPARE(readFile(styleFile(fx)), QByteArray("6"));
    QCOMPARE(main->grab().toImage().pixelColor(60, 375), QColor(0xF0, 0xF0, 0xF0));

    // The next start applies the remembered look.
    EditorFixture next;
    next.platform.documents = fx.platform.documents;
    qApp->setStyleSheet(QString());
    next.start();
    QCOMPARE(next.app->looks().applied(), 6);
    QCOMPARE(qApp->styleSheet(), lookSheet(6));
}

void TestLooks::pickLookWithoutFolder()
{
    EditorFixture fx;
    fx.start();
    QVERIFY(QDir(QDir(fx.platform.documents).filePath(QStringLiteral("Tavrin"))).removeRecursively());

    fx.action("lookMenuItem2")->trigger();
    // The look is applied first; only remembering it failed, and the user is told why.
    QCOMPARE(fx.app->looks().applied(), 2);
    QCOMPARE(qApp->styleSheet(), lookSheet(2));
    QCOMPARE(fx.dialogs.informations.size(), 1);
    const QString message = fx.dialogs.informations.first();
    QVERIFY2(message.startsWith(QStringLiteral("Cannot save the look in ") + styleFile(fx) + QStringLiteral(": "))
            && message.size() > QStringLiteral("Cannot save the look in ").size() + styleFile(fx).size() + 2,
        qPrintable(message));
    QVERIFY(!QFile::exists(styleFile(fx)));
}

void TestLooks::lookColours_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("switchOn"); // as the look gives it, alpha included

    QTest::newRow("0") << 0 << QColor(0x25, 0x25, 0x25) << QColor(0xCB, 0x08, 0x09, 0x70);
    QTest::newRow("1") << 1 << QColor(0x25, 0x25, 0x25) << QColor(0xCB, 0x88, 0x08, 0x70);
    QTest::newRow("2") << 2 << QColor(0x27, 0x27, 0x27) << QColor(0x66, 0xF8, 0xE3);
    QTest::newRow("3") << 3 << QColor(0x25, 0x25, 0x25) << QColor(0x0A, 0xA1, 0xF5, 0x70);
    QTest::newRow("4") << 4 << QColor(0x50, 0x50, 0x50) << QColor(0xF6, 0x9E, 0x2D);
    QTest::newRow("5, gradient") << 5 << QColor(0x50, 0x50, 0x50) << QColor();
    QTest::newRow("6") << 6 << QColor(0xF0, 0xF0, 0xF0) << QColor(0x3D, 0xC9, 0xED);
}

void TestLooks::lookColours()
{
    QFETCH(int, look);
    QFETCH(QColor, window);
    QFETCH(QColor, switchOn);

    EditorFixture fx;
    fx.start();
    QVERIFY(fx.app->looks().apply(look));

    // A switch that is on, in a window of its own as in the parameter window.
    QWidget host;
    host.setObjectName(QStringLiteral("host"));
    host.resize(80, 40);
    auto *sw = new ToggleSwitch(&host);
    sw->setGeometry(10, 10, 48, 22);
    sw->setOn(true);
    host.show();
    const QImage image = host.grab().toImage();

    QCOMPARE(image.pixelColor(2, 2), window);
    const QBrush on = sw->onBrush();
    if (!switchOn.isValid()) {
        QCOMPARE(on.style(), Qt::LinearGradientPattern);
        return;
    }
    QCOMPARE(on.color(), switchOn);
    // The track left of the knob shows the look's colour over the window.
    const QColor track = image.pixelColor(10 + 8, 10 + 11);
    QVERIFY2(near(track, over(switchOn, window)),
        qPrintable(QStringLiteral("%1 vs %2").arg(track.name(), over(switchOn, window).name())));
}

QTEST_MAIN(TestLooks)
#include "tst_looks.moc"
