// CPU use of the idle editor: the real editor on the real clock with the
// simulated pedal, linked, so the 1 ms read timer runs; the event loop runs
// for 10 s of real time and the process's CPU time (getrusage) is compared
// with it. For reference, the same editor before linking (no read timer).

#include "BenchSupport.h"

#include "link/Clock.h"
#include "shell/ui/EditorApp.h"
#include "shell/ui/TformMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

struct Idle
{
    double cpuPercent = 0;
    int ticks = 0;
    double seconds = 0;
};

Idle runIdle(int ms, QTimer *readTimer)
{
    Idle idle;
    QMetaObject::Connection counting;
    if (readTimer)
        counting = QObject::connect(readTimer, &QTimer::timeout, [&idle] { ++idle.ticks; });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    const double cpu0 = Bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    loop.exec();
    idle.seconds = double(wall.nsecsElapsed()) / 1e9;
    idle.cpuPercent = 100.0 * (Bench::cpuSeconds() - cpu0) / idle.seconds;
    QObject::disconnect(counting);
    return idle;
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::prepareEnvironment();
    QApplication app(argc, argv);
    std::printf("CPU use of the idle editor (%% of one core)\n");

    RealClock clock;
    SimulatedEditor editor(clock, 5);
    // The start's own work (the one-shot version check among it) is over
    // before anything is measured.
    runIdle(1500, nullptr);
    const Idle before = runIdle(5000, nullptr);

    if (!editor.link()) {
        std::printf("  FAILED: the simulated pedal did not link\n");
        return 1;
    }
    TformMain &main = *editor.app->main;
    runIdle(500, nullptr);
    const Idle linked = runIdle(10000, main.Timer_USB_read);

    Bench::heading(QStringLiteral("Real clock, simulated pedal (%1)").arg(QGuiApplication::platformName()));
    Bench::row(QStringLiteral("not linked, 5 s"), QStringLiteral("%1 %").arg(before.cpuPercent, 0, 'f', 2));
    Bench::row(QStringLiteral("linked, read timer running, 10 s"), QStringLiteral("%1 %").arg(linked.cpuPercent, 0, 'f', 2));
    Bench::row(QStringLiteral("read-timer ticks per second"), QString::number(double(linked.ticks) / linked.seconds, 'f', 0));
    Bench::row(QStringLiteral("CPU time per tick"),
        QStringLiteral("%1 us").arg(linked.ticks ? linked.cpuPercent / 100 * linked.seconds / linked.ticks * 1e6 : 0.0, 0, 'f', 1));
    Bench::row(QStringLiteral("goal"), QStringLiteral("< 2 %"));
    return 0;
}
