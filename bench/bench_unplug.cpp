// The pedal unplugged while the editor is linked and idle: strellx-pedal-sim
// on a pseudo-terminal is ended, so the terminal's far side closes under the
// editor's serial backend, as it does when a bridge's cable is pulled.
// Reported: the time from the end of the simulator until the editor's
// message appears (goal < 1 s), the editor's CPU use afterwards (goal < 1 %
// of one core), and whether Scan and Link works again once a pedal is back.
//
// The editor opens the terminal through a link of its own (a stable path,
// as /dev/serial/by-id gives a real bridge), which is pointed at the new
// simulator's terminal when the pedal comes back.

#include "BenchSupport.h"
#include "SimulatorProcess.h"

#include "core/Clock.h"
#include "link/LinkController.h"
#include "transport/SerialPortBackend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <memory>

namespace {

constexpr int IdleAfterMs = 10000;

bool pointLink(const QString &link, const QString &target)
{
    QFile::remove(link);
    return QFile::link(target, link);
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::prepareEnvironment();
    QApplication app(argc, argv);
    std::printf("Unplugging the pedal while linked and idle (strellx-pedal-sim on a pseudo-terminal)\n");

    QTemporaryDir dir;
    const QString port = QDir(dir.path()).filePath(QStringLiteral("strellx-pedal"));
    auto sim = std::make_unique<SimulatorProcess>();
    if (!sim->start({ QStringLiteral("--effect"), QStringLiteral("5") }) || !pointLink(port, sim->path())) {
        std::printf("  FAILED: strellx-pedal-sim did not start\n");
        return 1;
    }
    RealClock clock;
    BenchEditor editor(clock, { std::make_shared<SerialPortBackend>(port) }, true);
    editor.start();
    if (!editor.link()) {
        std::printf("  FAILED: the pedal on %s did not link\n", qPrintable(sim->path()));
        return 1;
    }
    Bench::runFor(1000);

    QElapsedTimer sinceUnplug;
    double messageAfter = -1;
    editor.dialogs.onInformation = [&](const QString &text) {
        if (text == LinkController::disconnectedMessage() && messageAfter < 0)
            messageAfter = double(sinceUnplug.nsecsElapsed()) / 1e9;
    };
    sinceUnplug.start();
    sim->kill();
    Bench::runUntil([&] { return messageAfter >= 0; }, 5000);
    sim->reap();
    sim.reset();

    // The message box of the real program would wait for the user here; the
    // editor itself must be quiet.
    Bench::runFor(500);
    const double cpu0 = Bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    Bench::runFor(IdleAfterMs);
    const double idleSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpuPercent = 100 * (Bench::cpuSeconds() - cpu0) / idleSeconds;

    // The pedal is plugged in again.
    auto again = std::make_unique<SimulatorProcess>();
    const bool restarted
        = again->start({ QStringLiteral("--effect"), QStringLiteral("5") }) && pointLink(port, again->path());
    const bool relinked = restarted && editor.link();

    Bench::heading(QStringLiteral("Serial backend, %1 windows").arg(QGuiApplication::platformName()));
    Bench::row(QStringLiteral("simulator ended until the message appears (goal < 1 s)"),
        messageAfter < 0 ? QStringLiteral("NO MESSAGE within 5 s")
                         : QStringLiteral("%1 (%2)").arg(Bench::millis(messageAfter),
                             messageAfter < 1 ? QStringLiteral("met") : QStringLiteral("MISSED")));
    Bench::row(QStringLiteral("the message"), editor.dialogs.informations.value(0));
    Bench::row(QStringLiteral("CPU afterwards, %1 s (goal < 1 % of one core)").arg(IdleAfterMs / 1000),
        QStringLiteral("%1 (%2)").arg(
            Bench::percent(cpuPercent), cpuPercent < 1 ? QStringLiteral("met") : QStringLiteral("MISSED")));
    Bench::row(QStringLiteral("Scan and Link with the pedal back"),
        relinked ? QStringLiteral("linked") : QStringLiteral("FAILED"));
    return messageAfter >= 0 && relinked ? 0 : 1;
}
