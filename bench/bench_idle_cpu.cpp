// CPU use of the idle editor: the real editor with its windows on the real
// clock, its event loop left to run while nothing happens, and the process's
// CPU time (getrusage) compared with the wall time. Before linking and
// linked to the in-process simulated pedal, and linked through the real
// serial backend to strellx-pedal-sim on a pseudo-terminal (30 s). Beside
// them, for scale: what an empty 1 ms timer costs by itself, which is what
// polling the line every millisecond would cost at least.

#include "BenchSupport.h"
#include "SimulatorProcess.h"

#include "core/Clock.h"
#include "sim/SimulatedBackend.h"
#include "transport/SerialPortBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int InProcessMs = 10000;
constexpr int PtyMs = 30000;

struct Idle
{
    double seconds = 0;
    double cpuSeconds = 0;
    double cpuPercent() const { return seconds > 0 ? 100.0 * cpuSeconds / seconds : 0; }
};

Idle runIdle(int ms)
{
    const double cpu0 = Bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    Bench::runFor(ms);
    Idle idle;
    idle.seconds = double(wall.nsecsElapsed()) / 1e9;
    idle.cpuSeconds = Bench::cpuSeconds() - cpu0;
    return idle;
}

void report(const QString &label, const Idle &idle)
{
    Bench::row(label,
        QStringLiteral("%1 of one core (%2 CPU in %3)")
            .arg(Bench::percent(idle.cpuPercent()), Bench::millis(idle.cpuSeconds), Bench::seconds(idle.seconds)));
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::prepareEnvironment();
    QApplication app(argc, argv);
    std::printf("CPU use of the idle editor (%% of one core)\n");
    RealClock clock;

    Bench::heading(
        QStringLiteral("Editor with the in-process simulated pedal (%1)").arg(QGuiApplication::platformName()));
    {
        auto sim = std::make_shared<SimulatedBackend>(clock);
        sim->pedal().setStoredEffect(5);
        BenchEditor editor(clock, { sim }, true);
        editor.start();
        // The start's own work is over before anything is measured.
        Bench::runFor(1500);
        report(QStringLiteral("not linked"), runIdle(InProcessMs / 2));
        if (!editor.link()) {
            std::printf("  FAILED: the simulated pedal did not link\n");
            return 1;
        }
        Bench::runFor(500);
        report(QStringLiteral("linked"), runIdle(InProcessMs));

        QTimer empty;
        empty.setInterval(1);
        QObject::connect(&empty, &QTimer::timeout, [] {});
        empty.start();
        report(QStringLiteral("for scale: linked, and an empty 1 ms timer"), runIdle(InProcessMs / 2));
    }

    Bench::heading(QStringLiteral("Editor over its serial backend, strellx-pedal-sim on a pseudo-terminal"));
    SimulatorProcess sim;
    if (!sim.start({ QStringLiteral("--effect"), QStringLiteral("5") })) {
        Bench::row(QStringLiteral("result"), QStringLiteral("FAILED: strellx-pedal-sim did not start"));
        return 1;
    }
    BenchEditor editor(clock, { std::make_shared<SerialPortBackend>(sim.path()) }, true);
    editor.start();
    Bench::runFor(1500);
    if (!editor.link()) {
        Bench::row(QStringLiteral("result"),
            QStringLiteral("FAILED: the pedal on ") + sim.path() + QStringLiteral(" did not link"));
        return 1;
    }
    Bench::runFor(500);
    const Idle linked = runIdle(PtyMs);
    report(QStringLiteral("linked, %1 s").arg(PtyMs / 1000), linked);
    Bench::row(QStringLiteral("goal"),
        QStringLiteral("< 0.1 % of one core: %1")
            .arg(linked.cpuPercent() < 0.1 ? QStringLiteral("met") : QStringLiteral("MISSED")));
    return 0;
}
