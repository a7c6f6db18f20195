// Flashing FIRMWARE_4 through strellx-pedal-sim on a pseudo-terminal, side by
// side with stm32flash writing and verifying the same image to the same kind
// of simulated bootloader (a fresh simulator each time).
//
// The editor runs its own flashing code over its real serial backend with an
// explicit port path: 115200 baud, even parity asked for (a pseudo-terminal
// keeps no parity flag, so stm32flash is told -m 8n1 and the simulator takes
// every byte as the bootloader expects it). The simulator models the bridge's
// latency timer from its --latency option only: the editor's request to
// lower it (SetUsbLatencyTimer) cannot cross a pseudo-terminal. So the fair
// comparison runs both programs at the same simulated latency: 16 ms, an
// FTDI bridge's default, and 1 ms, what the editor sets on a real bridge
// while it flashes (stm32flash gets it only from the bridge's own setting).

#include "BenchSupport.h"
#include "FlashRun.h"
#include "SimulatorProcess.h"

#include "catalogue/ResourceStore.h"
#include "link/Clock.h"
#include "link/SerialPortBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

double childCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures
{
    bool ok = false;
    double seconds = 0;
    double cpu = 0;
    QString note;
};

Figures flashWithEditor(int latencyMs)
{
    Figures f;
    SimulatorProcess sim;
    if (!sim.start({ QStringLiteral("--bootloader"), QStringLiteral("--latency"), QString::number(latencyMs) })) {
        f.note = QStringLiteral("the simulator did not start");
        return f;
    }
    RealClock clock;
    HeadlessServices services(clock);
    services.transport.addBackend(std::make_shared<SerialPortBackend>(sim.path()));
    if (!services.openFirstDevice()) {
        f.note = QStringLiteral("could not open ") + sim.path();
        return f;
    }
    if (!services.synchroniseBootloader()) {
        f.note = QStringLiteral("the bootloader did not acknowledge 7F");
        return f;
    }
    FlashRun run;
    run.run(services.ctx);
    f.ok = run.ok;
    f.seconds = run.totalSeconds();
    f.cpu = run.cpuSeconds;
    f.note = run.ok
        ? QStringLiteral("write %1, verify %2").arg(Bench::seconds(run.writeSeconds), Bench::seconds(run.verifySeconds))
        : run.failure;
    services.transport.CloseUsbDevice();
    return f;
}

Figures flashWithStm32flash(const QString &tool, const QString &image, int latencyMs)
{
    Figures f;
    SimulatorProcess sim;
    if (!sim.start({ QStringLiteral("--bootloader"), QStringLiteral("--latency"), QString::number(latencyMs) })) {
        f.note = QStringLiteral("the simulator did not start");
        return f;
    }
    QProcess flash;
    flash.setProcessChannelMode(QProcess::MergedChannels);
    const double cpu0 = childCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    flash.start(tool,
        { QStringLiteral("-b"), QStringLiteral("115200"), QStringLiteral("-m"), QStringLiteral("8n1"),
            QStringLiteral("-v"), QStringLiteral("-w"), image, sim.path() });
    const bool finished = flash.waitForFinished(180000);
    f.seconds = double(timer.nsecsElapsed()) / 1e9;
    f.cpu = childCpuSeconds() - cpu0;
    const QByteArray output = flash.readAll();
    f.ok = finished && flash.exitStatus() == QProcess::NormalExit && flash.exitCode() == 0;
    if (!f.ok)
        f.note = QString::fromLocal8Bit(output.right(300));
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::prepareEnvironment();
    Bench::prepareEnvironment();
    QCoreApplication app(argc, argv);
    std::printf("Flashing FIRMWARE_4 through strellx-pedal-sim on a pseudo-terminal (erase to verified image)\n");

    const QString simulator = SimulatorProcess::program();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("stm32flash"));
    if (simulator.isEmpty()) {
        std::printf("  strellx-pedal-sim not found beside this program: build it first\n");
        return 1;
    }
    QString error;
    const std::optional<QByteArray> image = ResourceStore::load(QStringLiteral("Firmware_4"), &error);
    if (!image) {
        std::printf("  FIRMWARE_4: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("FIRMWARE_4.bin"));
    QFile file(imagePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(*image) != image->size())
        return 1;
    file.close();
    std::printf("  image: %lld bytes; stm32flash: %s\n", qint64(image->size()),
        tool.isEmpty() ? "not installed (apt-get install stm32flash)" : qPrintable(tool));

    for (const int latency : { 16, 1 }) {
        Bench::heading(QStringLiteral("Simulator bridge latency %1 ms (--latency %1)").arg(latency));
        const Figures editor = flashWithEditor(latency);
        Bench::row(QStringLiteral("editor (FlashSequence over SerialPortBackend)"),
            editor.ok ? Bench::seconds(editor.seconds) : QStringLiteral("FAILED"));
        Bench::row(QStringLiteral("  phases"), editor.note);
        Bench::row(QStringLiteral("  CPU time of the editor's process"), Bench::seconds(editor.cpu));
        if (tool.isEmpty())
            continue;
        const Figures other = flashWithStm32flash(tool, imagePath, latency);
        Bench::row(QStringLiteral("stm32flash -v -m 8n1 -w (whole run)"),
            other.ok ? Bench::seconds(other.seconds) : QStringLiteral("FAILED ") + other.note);
        Bench::row(QStringLiteral("  CPU time of stm32flash"), Bench::seconds(other.cpu));
        if (editor.ok && other.ok)
            Bench::row(QStringLiteral("ratio editor / stm32flash"), Bench::ratio(editor.seconds / other.seconds));
    }
    return 0;
}
