// CPU use of the idle editor while linked: the real editor on the real clock,
// linked, so its 1 ms read timer runs; the event loop runs for 10 s of real
// time and the process's CPU time (getrusage) is compared with it. Linked to
// the in-process simulated pedal, and through the real serial backend to
// strellx-pedal-sim on a pseudo-terminal. Beside them, for reference: the
// editor before linking, the editor with its read timer swapped for an empty
// 1 ms timer (what waking the event loop a thousand times a second costs by
// itself), and the read timer at longer intervals.

#include "BenchSupport.h"
#include "SimulatorProcess.h"

#include "link/Clock.h"
#include "link/SerialPortBackend.h"
#include "shell/ui/EditorApp.h"
#include "shell/ui/TformMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int MeasureMs = 10000;

struct Idle
{
    double cpuPercent = 0;
    double ticksPerSecond = 0;
    double usPerTick = 0;
};

Idle runIdle(int ms, QTimer *counted = nullptr)
{
    int ticks = 0;
    QMetaObject::Connection counting;
    if (counted)
        counting = QObject::connect(counted, &QTimer::timeout, [&ticks] { ++ticks; });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    const double cpu0 = Bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    loop.exec();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = Bench::cpuSeconds() - cpu0;
    QObject::disconnect(counting);
    Idle idle;
    idle.cpuPercent = 100.0 * cpu / seconds;
    idle.ticksPerSecond = ticks / seconds;
    idle.usPerTick = ticks ? cpu / ticks * 1e6 : 0;
    return idle;
}

void report(const QString &label, const Idle &idle)
{
    QString text = QStringLiteral("%1 %").arg(idle.cpuPercent, 0, 'f', 2);
    if (idle.ticksPerSecond > 0)
        text += QStringLiteral("  (%1 ticks/s, %2 us CPU per tick)")
                    .arg(idle.ticksPerSecond, 0, 'f', 0)
                    .arg(idle.usPerTick, 0, 'f', 1);
    Bench::row(label, text);
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::prepareEnvironment();
    QApplication app(argc, argv);
    std::printf("CPU use of the idle editor (%% of one core, 10 s of event loop each)\n");
    RealClock clock;

    Bench::heading(
        QStringLiteral("Editor with the in-process simulated pedal (%1)").arg(QGuiApplication::platformName()));
    {
        SimulatedEditor editor(clock, 5);
        // The start's own work (the one-shot version check among it) is
        // over before anything is measured.
        runIdle(1500);
        report(QStringLiteral("not linked"), runIdle(MeasureMs / 2));
        if (!editor.link()) {
            std::printf("  FAILED: the simulated pedal did not link\n");
            return 1;
        }
        QTimer *readTimer = editor.app->main->Timer_USB_read;
        runIdle(500);
        report(QStringLiteral("linked, read timer (1 ms, 10 ms while quiet)"), runIdle(MeasureMs, readTimer));

        readTimer->stop();
        QTimer empty;
        empty.setInterval(1);
        QObject::connect(&empty, &QTimer::timeout, [] {});
        empty.start();
        report(QStringLiteral("read timer stopped, an empty 1 ms timer instead"), runIdle(MeasureMs / 2, &empty));
        empty.stop();

        // What a fixed interval would cost, without the slowing down while
        // the pedal is quiet.
        for (const int interval : { 1, 2, 5 }) {
            QTimer fixed;
            fixed.setInterval(interval);
            QObject::connect(&fixed, &QTimer::timeout, [&] { editor.app->main->ReadPedalEvents(); });
            readTimer->stop();
            fixed.start();
            report(QStringLiteral("what if: read every %1 ms, never slower").arg(interval), runIdle(MeasureMs / 2, &fixed));
        }
        readTimer->setInterval(1);
    }

    Bench::heading(QStringLiteral("Editor over its serial backend, strellx-pedal-sim on a pseudo-terminal"));
    SimulatorProcess sim;
    if (!sim.start({ QStringLiteral("--effect"), QStringLiteral("5") })) {
        Bench::row(QStringLiteral("result"), QStringLiteral("FAILED: strellx-pedal-sim did not start"));
        return 1;
    }
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    TestPlatform platform;
    platform.documents = dir.filePath(QStringLiteral("Documents"));
    platform.temp = dir.filePath(QStringLiteral("tmp"));
    EditorApp editor(clock, dialogs, platform,
        std::vector<std::shared_ptr<UsbBackend>> { std::make_shared<SerialPortBackend>(sim.path()) },
        QStringLiteral("http://127.0.0.1:9"));
    editor.start();
    runIdle(1500);
    editor.main->menuScanClick();
    if (!editor.state.pedalLinked) {
        Bench::row(QStringLiteral("result"),
            QStringLiteral("FAILED: the pedal on ") + sim.path() + QStringLiteral(" did not link"));
        return 1;
    }
    runIdle(500);
    report(QStringLiteral("linked, read timer (1 ms, 10 ms while quiet)"), runIdle(MeasureMs, editor.main->Timer_USB_read));
    Bench::row(QStringLiteral("goal"), QStringLiteral("< 2 %"));
    return 0;
}
