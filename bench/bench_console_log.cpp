// Logging a 16,384-line EEPROM dump: the simulated pedal answers "Read
// EEPROM" with its 16,385-byte dump (on a virtual clock, so its 4 s pause and
// 1.4 s of wire time cost nothing here); then, in real time, the session's
// one read of the line once the exchange is over picks the dump up and logs
// one line per byte, and the shown debug console is brought up to date by
// the event loop until its view holds every line, the last one included.
// Memory is the process's resident set before and after.

#include "BenchSupport.h"

#include "shell/ui/DebugConsole.h"
#include "shell/ui/EditorApp.h"
#include "sim/SimulatedBackend.h"
#include "sim/VirtualClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <cstdio>

int main(int argc, char *argv[])
{
    Bench::prepareEnvironment();
    QApplication app(argc, argv);
    std::printf("Logging a 16,384-line EEPROM dump into the debug console\n");

    VirtualClock clock;
    auto sim = std::make_shared<SimulatedBackend>(clock);
    sim->pedal().setStoredEffect(5);
    BenchEditor editor(clock, { sim }, true);
    editor.start();
    if (!editor.link()) {
        std::printf("  FAILED: the simulated pedal did not link\n");
        return 1;
    }
    DebugConsole &console = *editor.app()->debugConsole();
    int lineCount = 0;
    QString lastLine;
    const auto consoleShowsAll = [&] {
        const QTextDocument *doc = console.logView()->document();
        return doc->lastBlock().text() == lastLine;
    };
    console.show();
    console.flush();
    QCoreApplication::processEvents();
    QObject::connect(&editor.core().log(), &DiagnosticLog::lineAdded, [&](const QString &text) {
        ++lineCount;
        lastLine = text;
    });

    // The pause of the read (4 s), during which the pedal sends its dump,
    // all but its last millisecond; the session looks at the line as soon
    // as the exchange is over.
    auto read = editor.core().eeprom().read(QStringLiteral("50"));
    clock.advanceMs(3999);
    if (read.isReady() || lineCount > 10) {
        std::printf("  FAILED: the dump was read before the pause was over\n");
        return 1;
    }
    console.flush();
    QCoreApplication::processEvents();
    const int linesBefore = lineCount;
    const qint64 rssBefore = Bench::rssKb();

    QElapsedTimer timer;
    timer.start();
    clock.runUntil([&] { return read.isReady() && lineCount - linesBefore >= 16384; }, 1'000'000);
    const double logged = double(timer.nsecsElapsed()) / 1e9;
    const int added = lineCount - linesBefore;
    while (!consoleShowsAll()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (timer.elapsed() > 60000)
            break;
    }
    const double shown = double(timer.nsecsElapsed()) / 1e9;
    console.repaint();
    const double painted = double(timer.nsecsElapsed()) / 1e9;
    const qint64 rssAfter = Bench::rssKb();

    Bench::heading(QStringLiteral("Console shown (%1), scroll on").arg(QGuiApplication::platformName()));
    Bench::row(QStringLiteral("lines added by the dump"), QString::number(added));
    Bench::row(QStringLiteral("the session's read (decode + log every line)"), Bench::millis(logged));
    Bench::row(QStringLiteral("until the console's view holds the last line"), Bench::millis(shown));
    Bench::row(QStringLiteral("until the console is repainted"), Bench::millis(painted));
    Bench::row(QStringLiteral("lines in the view (keeps at most %1) / logged").arg(DebugConsole::MaxLines),
        QStringLiteral("%1 / %2").arg(console.logView()->document()->blockCount()).arg(lineCount));
    Bench::row(QStringLiteral("resident memory before / after"),
        QStringLiteral("%1 / %2 (+%3)")
            .arg(Bench::mebibytes(rssBefore), Bench::mebibytes(rssAfter), Bench::mebibytes(rssAfter - rssBefore)));
    return consoleShowsAll() && added >= 16384 ? 0 : 1;
}
