// Logging a 16,384-line EEPROM dump: the simulated pedal answers "Read
// EEPROM" with its 16,385-byte dump (the pedal side runs on a virtual clock,
// so its 4 s pause and 1.4 s of wire time cost nothing here); then, in real
// time, one read-timer tick picks the dump up and logs one line per byte,
// and the shown debug console is brought up to date by the event loop until
// Memo1 holds every line, the last one included. Memory is the process's
// resident set before and after.

#include "BenchSupport.h"

#include "link/Clock.h"
#include "shell/ui/EditorApp.h"
#include "shell/ui/TformMain.h"
#include "shell/ui/TformPrint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include <cstdio>

namespace {

bool consoleShowsAll(const TformPrint &print, const DiagnosticLog &log)
{
    const QTextDocument *doc = print.Memo1->document();
    return doc->blockCount() >= log.lineCount() && doc->lastBlock().text() == log.lines().constLast();
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::prepareEnvironment();
    QApplication app(argc, argv);
    std::printf("Logging a 16,384-line EEPROM dump into the debug console\n");

    VirtualClock clock;
    SimulatedEditor editor(clock, 5);
    if (!editor.link()) {
        std::printf("  FAILED: the simulated pedal did not link\n");
        return 1;
    }
    TformMain &main = *editor.app->main;
    TformPrint &print = *editor.app->print;
    DiagnosticLog &log = editor.app->log;
    // The tick is run by hand below, so that nothing reads the dump early.
    main.Timer_USB_read->stop();
    print.show();
    print.flush();
    QCoreApplication::processEvents();

    print.ReadEEPROM(QStringLiteral("50"));
    print.flush();
    QCoreApplication::processEvents();
    const int linesBefore = log.lineCount();
    const qint64 rssBefore = Bench::rssKb();

    QElapsedTimer timer;
    timer.start();
    main.Timer_USB_readTimer();
    const double logged = double(timer.nsecsElapsed()) / 1e9;
    while (!consoleShowsAll(print, log)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (timer.elapsed() > 60000)
            break;
    }
    const double shown = double(timer.nsecsElapsed()) / 1e9;
    print.repaint();
    const double painted = double(timer.nsecsElapsed()) / 1e9;
    const qint64 rssAfter = Bench::rssKb();

    const int added = log.lineCount() - linesBefore;
    Bench::heading(QStringLiteral("Console shown (%1), scroll on").arg(QGuiApplication::platformName()));
    Bench::row(QStringLiteral("lines added by the dump"), QString::number(added));
    Bench::row(QStringLiteral("read-timer tick (decode + log every line)"), Bench::millis(logged));
    Bench::row(QStringLiteral("until Memo1 holds the last line"), Bench::millis(shown));
    Bench::row(QStringLiteral("until the console is repainted"), Bench::millis(painted));
    Bench::row(QStringLiteral("lines in Memo1 / in the log"),
        QStringLiteral("%1 / %2").arg(print.Memo1->document()->blockCount()).arg(log.lineCount()));
    Bench::row(QStringLiteral("resident memory before / after"),
        QStringLiteral("%1 / %2 MiB (+%3 MiB)")
            .arg(double(rssBefore) / 1024, 0, 'f', 1)
            .arg(double(rssAfter) / 1024, 0, 'f', 1)
            .arg(double(rssAfter - rssBefore) / 1024, 0, 'f', 1));
    return consoleShowsAll(print, log) && added >= 16384 ? 0 : 1;
}
