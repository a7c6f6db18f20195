// "Save Log..." in the debug console: the whole run's log, from the first
// line of the start, whatever the console still shows.

#include "support/EditorFixture.h"

#include "files/BoundedFile.h"
#include "shell/ui/DebugConsole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class TestSaveLog : public QObject
{
    Q_OBJECT
private slots:
    void savesTheWholeRun();
    void cancelledOrRefused();
};

void TestSaveLog::savesTheWholeRun()
{
    EditorFixture fx;
    // Logged before the log file and the console exist.
    fx.core().log().printLine(QStringLiteral("before the start"));
    fx.start();
    DebugConsole *console = fx.app->debugConsole();
    fx.core().log().printLine(QStringLiteral("before the clear"));
    console->findChild<QPushButton *>(QStringLiteral("btnClear"))->click();
    fx.core().log().printLine(QStringLiteral("after the clear"));
    console->flush();
    QVERIFY(!console->logView()->toPlainText().contains(QStringLiteral("before the clear")));

    const QString target = QDir(fx.dir.path()).filePath(QStringLiteral("saved.log"));
    fx.dialogs.fileAnswers << target;
    console->findChild<QPushButton *>(QStringLiteral("btnSaveLog"))->click();

    // Offered under the run's own log name, in the product's folder.
    QCOMPARE(fx.dialogs.suggestedNames, QStringList { QFileInfo(fx.core().runLog().fileName()).fileName() });
    QVERIFY(fx.dialogs.informations.isEmpty());
    const BoundedFile::Contents saved = BoundedFile::read(target, 1 << 24);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const QStringList lines = QString::fromUtf8(saved.bytes).split(QLatin1Char('\n'));
    // Every line the run logged from its start, in order, up to the line
    // that says where it went.
    QCOMPARE(lines.constLast(), QString());
    const int count = int(lines.size()) - 1;
    QCOMPARE(lines.value(0), QStringLiteral("before the start"));
    QVERIFY(count >= 3);
    QCOMPARE(lines.mid(0, count), fx.log().lines().mid(0, count));
    QCOMPARE(fx.log().lines().value(count), QStringLiteral("log saved to ") + target);
    const int before = int(lines.indexOf(QStringLiteral("before the clear")));
    QVERIFY(before > 0);
    QCOMPARE(lines.value(before + 1), QStringLiteral("after the clear"));
    QCOMPARE(fx.control<QLabel>("lblStatus")->text(), QStringLiteral("Status: log saved"));

    // Saved again over the same file: replaced, with the lines since.
    fx.core().log().printLine(QStringLiteral("one more"));
    fx.dialogs.fileAnswers << target;
    QVERIFY(fx.core().saveLog());
    QVERIFY(BoundedFile::read(target, 1 << 24).bytes.startsWith(saved.bytes));
    QVERIFY(BoundedFile::read(target, 1 << 24).bytes.contains("one more\n"));
}

void TestSaveLog::cancelledOrRefused()
{
    EditorFixture fx;
    fx.start();
    QVERIFY(!fx.core().saveLog());
    QCOMPARE(fx.dialogs.fileDialogTitles.size(), 1);
    QVERIFY(fx.dialogs.informations.isEmpty());

    // A folder where the file should be cannot be replaced.
    const QString folder = QDir(fx.dir.path()).filePath(QStringLiteral("a-folder"));
    QVERIFY(QDir().mkpath(folder));
    fx.dialogs.fileAnswers << folder;
    QVERIFY(!fx.core().saveLog());
    QCOMPARE(fx.dialogs.informations.size(), 1);
    QVERIFY(fx.dialogs.informations.first().startsWith(QStringLiteral("The log could not be saved: ")));
}

QTEST_MAIN(TestSaveLog)
#include "tst_savelog.moc"
