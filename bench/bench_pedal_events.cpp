// Memory after ten minutes of the pedal's own messages: the editor with its
// windows, linked to the in-process simulated pedal, the debug console shown
// and its view already full (20,000 lines), and the pedal sending 100 knob
// messages a second. Time is virtual, so the ten minutes take what the
// editor's work takes and no more; the editor, its windows, the console and
// the run's log file do every bit of their work as in a real run.
//
// Two periods of ten minutes, one after the other. In the first, the view
// starts full of lines logged in one burst, which it has never laid out; the
// view keeps a laid-out copy of every line it has shown, so its memory grows
// until the messages' lines have replaced all 20,000. In the second, the view
// is full of shown lines, as after a while of use.
//
// Reported for each: the process's resident set at the start and at every
// minute, the heap in use (malloc's own count, which tells real growth from
// memory the allocator keeps), against the goal of less than 5 MB of growth;
// and whether the run's log file holds every line logged, in order.
//
// Options, to look into the figures: a number of minutes other than ten, and
// --console-hidden.

#include "BenchSupport.h"

#include "shell/ui/DebugConsole.h"
#include "shell/ui/EditorApp.h"
#include "sim/SimulatedBackend.h"
#include "sim/VirtualClock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>

#include <cstdio>
#include <malloc.h>

namespace {

constexpr int MessagesPerSecond = 100;
constexpr qint64 GoalKb = 5 * 1024;

} // namespace

int main(int argc, char *argv[])
{
    Bench::prepareEnvironment();
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool consoleShown = !arguments.contains(QStringLiteral("--console-hidden"));
    int minutes = 10;
    for (const QString &a : arguments.mid(1))
        if (a.toInt() > 0)
            minutes = a.toInt();
    std::printf("%d minutes of pedal messages (%d a second), console %s\n", minutes, MessagesPerSecond,
        consoleShown ? "shown and full" : "hidden (its view full)");

    VirtualClock clock;
    auto sim = std::make_shared<SimulatedBackend>(clock);
    sim->pedal().setStoredEffect(5, 3);
    BenchEditor editor(clock, { sim }, true);
    editor.start();
    if (!editor.link()) {
        std::printf("  FAILED: the simulated pedal did not link\n");
        return 1;
    }
    EditorCore &core = editor.core();
    DebugConsole &console = *editor.app()->debugConsole();
    if (consoleShown)
        console.show();
    for (int i = 0; i < DebugConsole::MaxLines; ++i)
        core.log().printLine(QStringLiteral("earlier line %1").arg(i));
    console.flush();
    clock.advanceMs(100);

    // Every line from here on, as the log file must hold it.
    QCryptographicHash logged(QCryptographicHash::Sha256);
    qint64 lineCount = 0;
    qint64 loggedBytes = 0;
    QObject::connect(&core.log(), &DiagnosticLog::lineAdded, [&](const QString &text) {
        const QByteArray line = text.toUtf8() + '\n';
        logged.addData(line);
        loggedBytes += line.size();
        ++lineCount;
    });
    int handled = 0;
    QObject::connect(&core.messages(), &PedalMessages::controlChanged, [&] { ++handled; });
    core.runLog().flush();
    const qint64 fileOffset = QFileInfo(core.runLog().fileName()).size();

    const int stepMs = 1000 / MessagesPerSecond;
    const int perPeriod = MessagesPerSecond * 60 * minutes;
    const auto heapKb = [] { return qint64(mallinfo2().uordblks / 1024); };
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = Bench::cpuSeconds();
    int sent = 0;
    Bench::heading(QStringLiteral("In-process simulated pedal, virtual clock, %1 windows, %2 minutes each")
                       .arg(QGuiApplication::platformName())
                       .arg(minutes));
    for (const QString &period :
        { QStringLiteral("view full of lines never laid out"), QStringLiteral("view full of shown lines") }) {
        const qint64 rssStart = Bench::rssKb();
        const qint64 heapStart = heapKb();
        QStringList perMinute;
        for (int i = 0; i < perPeriod; ++i, ++sent) {
            // A knob swept up and down, as a foot on an expression pedal would.
            const int step = (sent * 7) % 2046;
            sim->pedal().sendControlChange(0, 0, step < 1023 ? step : 2045 - step);
            clock.advanceMs(stepMs);
            if ((i + 1) % (MessagesPerSecond * 60) == 0)
                perMinute << QString::number(double(Bench::rssKb()) / 1024, 'f', 1);
        }
        clock.advanceMs(100);
        const qint64 rssEnd = Bench::rssKb();
        const qint64 heapEnd = heapKb();
        Bench::row(
            period + QStringLiteral(": resident at start, MiB"), QString::number(double(rssStart) / 1024, 'f', 1));
        Bench::row(QStringLiteral("  at each minute, MiB"), perMinute.join(QLatin1Char(' ')));
        Bench::row(QStringLiteral("  growth (goal < 5 MiB)"),
            QStringLiteral("%1 (%2)").arg(Bench::mebibytes(rssEnd - rssStart),
                rssEnd - rssStart < GoalKb ? QStringLiteral("met") : QStringLiteral("MISSED")));
        Bench::row(QStringLiteral("  heap in use at start / end"),
            QStringLiteral("%1 / %2").arg(Bench::mebibytes(heapStart), Bench::mebibytes(heapEnd)));
    }
    console.flush();
    QCoreApplication::processEvents();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = Bench::cpuSeconds() - cpu0;

    core.runLog().flush();
    QFile file(core.runLog().fileName());
    QCryptographicHash written(QCryptographicHash::Sha256);
    qint64 writtenBytes = 0;
    if (file.open(QIODevice::ReadOnly) && file.seek(fileOffset)) {
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(1 << 20);
            written.addData(chunk);
            writtenBytes += chunk.size();
        }
    }
    // Compared byte for byte (by hash): a line may hold the pedal's own
    // bytes, line ends among them.
    const bool fileHoldsAll = writtenBytes == loggedBytes && written.result() == logged.result();

    Bench::row(QStringLiteral("pedal messages sent / handled by the editor"),
        QStringLiteral("%1 / %2").arg(sent).arg(handled));
    Bench::row(QStringLiteral("lines logged"), QString::number(lineCount));
    Bench::row(QStringLiteral("real time / CPU time for all %1 minutes").arg(2 * minutes),
        QStringLiteral("%1 / %2").arg(Bench::seconds(wallSeconds), Bench::seconds(cpu)));
    Bench::row(
        QStringLiteral("lines in the console's view"), QString::number(console.logView()->document()->blockCount()));
    Bench::row(QStringLiteral("run's log file holds every line, in order"),
        QStringLiteral("%1 (%2 bytes written, %3 bytes in the lines logged)")
            .arg(fileHoldsAll ? QStringLiteral("yes") : QStringLiteral("NO"))
            .arg(writtenBytes)
            .arg(loggedBytes));
    return handled == sent && fileHoldsAll ? 0 : 1;
}
