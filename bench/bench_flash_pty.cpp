// Flashing FIRMWARE_4 through strellx-pedal-sim on a pseudo-terminal, side by
// side with stm32flash writing and verifying the same image to the same kind
// of simulated bootloader (a fresh simulator each time).
//
// The editor, with its windows as the user has them (the firmware window
// shown, the debug console hidden), runs its own "Upgrade Firmware" over its
// real serial backend with an explicit port path; the same run without any
// window shows what the windows cost. The port: 115200 baud, even parity asked
// for (a pseudo-terminal keeps no parity flag, so stm32flash is told -m 8n1
// and the simulator takes every byte as the bootloader expects it). The
// simulator models the bridge's latency timer from its --latency option
// only: the editor's request to lower it cannot cross a pseudo-terminal. So
// the fair comparison runs both programs at the same simulated latency:
// 16 ms, an FTDI bridge's default, and 1 ms, what the editor sets on a real
// bridge while it flashes (stm32flash gets it only from the bridge's own
// setting). The runs at 1 ms are repeated three times and the medians
// compared. Latencies given on the command line (e.g. `bench_flash_pty 1`)
// run only those.

#include "BenchSupport.h"
#include "FlashRun.h"
#include "SimulatorProcess.h"

#include "catalogue/ResourceStore.h"
#include "core/Clock.h"
#include "transport/SerialPortBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct Figures
{
    bool ok = false;
    double seconds = 0;
    double cpu = 0;
    QString note;
};

QStringList simulatorArguments(int latencyMs)
{
    return { QStringLiteral("--bootloader"), QStringLiteral("--latency"), QString::number(latencyMs) };
}

Figures flashWithEditor(int latencyMs, bool windows)
{
    Figures f;
    SimulatorProcess sim;
    if (!sim.start(simulatorArguments(latencyMs))) {
        f.note = QStringLiteral("the simulator did not start");
        return f;
    }
    RealClock clock;
    BenchEditor editor(clock, { std::make_shared<SerialPortBackend>(sim.path()) }, windows);
    editor.start();
    if (!FlashRun::linkToBootloader(editor)) {
        f.note = QStringLiteral("the bootloader on %1 did not answer").arg(sim.path());
        return f;
    }
    // The window's own start is no part of the run.
    Bench::runFor(200);
    FlashRun run;
    run.run(editor);
    f.ok = run.ok;
    f.seconds = run.wholeSeconds;
    f.cpu = run.cpuSeconds;
    f.note = run.ok ? QStringLiteral("erase to verified image %1 (write %2, verify %3)")
                          .arg(Bench::seconds(run.totalSeconds()), Bench::seconds(run.writeSeconds),
                              Bench::seconds(run.verifySeconds))
                    : run.failure;
    return f;
}

Figures flashWithStm32flash(const QString &tool, const QString &image, int latencyMs)
{
    Figures f;
    SimulatorProcess sim;
    if (!sim.start(simulatorArguments(latencyMs))) {
        f.note = QStringLiteral("the simulator did not start");
        return f;
    }
    QProcess flash;
    flash.setProcessChannelMode(QProcess::MergedChannels);
    const double cpu0 = Bench::childCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    flash.start(tool,
        { QStringLiteral("-b"), QStringLiteral("115200"), QStringLiteral("-m"), QStringLiteral("8n1"),
            QStringLiteral("-v"), QStringLiteral("-w"), image, sim.path() });
    const bool finished = flash.waitForFinished(180000);
    f.seconds = double(timer.nsecsElapsed()) / 1e9;
    // Only stm32flash has been waited for since cpu0; the simulator is still
    // running.
    f.cpu = Bench::childCpuSeconds() - cpu0;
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
    QApplication app(argc, argv);
    std::printf("Flashing FIRMWARE_4 through strellx-pedal-sim on a pseudo-terminal\n");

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

    // Latencies given on the command line run only those.
    QList<int> latencies;
    for (const QString &a : QCoreApplication::arguments().mid(1))
        if (a.toInt() > 0)
            latencies << a.toInt();
    if (latencies.isEmpty())
        latencies = { 16, 1 };
    bool allOk = true;
    for (const int latency : latencies) {
        // CPU times of a tenth of a second vary from run to run: the short
        // runs are repeated and the medians compared.
        const int runs = latency <= 2 ? 3 : 1;
        Bench::heading(QStringLiteral("Simulator bridge latency %1 ms (--latency %1), %2 run(s) each, medians")
                           .arg(latency)
                           .arg(runs));
        QList<double> editorWall, editorCpu, coreCpu, toolWall, toolCpu;
        QString phases;
        for (int i = 0; i < runs; ++i) {
            const Figures editor = flashWithEditor(latency, true);
            allOk = allOk && editor.ok;
            if (!editor.ok) {
                Bench::row(QStringLiteral("editor"), QStringLiteral("FAILED: ") + editor.note);
                continue;
            }
            editorWall << editor.seconds;
            editorCpu << editor.cpu;
            phases = editor.note;
            const Figures core = flashWithEditor(latency, false);
            if (core.ok)
                coreCpu << core.cpu;
            if (tool.isEmpty())
                continue;
            const Figures other = flashWithStm32flash(tool, imagePath, latency);
            allOk = allOk && other.ok;
            if (!other.ok) {
                Bench::row(QStringLiteral("stm32flash"), QStringLiteral("FAILED: ") + other.note);
                continue;
            }
            toolWall << other.seconds;
            toolCpu << other.cpu;
        }
        const auto spread = [](const QList<double> &v) {
            if (v.size() < 2)
                return QString();
            return QStringLiteral(" (%1 .. %2)")
                .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 2)
                .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 2);
        };
        if (editorWall.isEmpty())
            continue;
        Bench::row(QStringLiteral("editor with its windows, click to Go acknowledged"),
            Bench::seconds(Bench::median(editorWall)) + spread(editorWall));
        Bench::row(QStringLiteral("  phases"), phases);
        Bench::row(QStringLiteral("  CPU time of the editor's process"),
            Bench::seconds(Bench::median(editorCpu)) + spread(editorCpu));
        if (!coreCpu.isEmpty())
            Bench::row(QStringLiteral("  CPU time of the editor's core alone (no windows)"),
                Bench::seconds(Bench::median(coreCpu)) + spread(coreCpu));
        if (toolWall.isEmpty())
            continue;
        Bench::row(QStringLiteral("stm32flash -v -m 8n1 -w (whole run)"),
            Bench::seconds(Bench::median(toolWall)) + spread(toolWall));
        Bench::row(
            QStringLiteral("  CPU time of stm32flash"), Bench::seconds(Bench::median(toolCpu)) + spread(toolCpu));
        const double wallRatio = Bench::median(editorWall) / Bench::median(toolWall);
        const double cpuRatio = Bench::median(editorCpu) / qMax(Bench::median(toolCpu), 1e-6);
        Bench::row(QStringLiteral("wall time editor / stm32flash (goal <= 1)"),
            Bench::ratio(wallRatio) + (wallRatio <= 1 ? QStringLiteral(" met") : QStringLiteral(" MISSED")));
        Bench::row(QStringLiteral("CPU time editor / stm32flash (goal <= 3)"),
            Bench::ratio(cpuRatio) + (cpuRatio <= 3 ? QStringLiteral(" met") : QStringLiteral(" MISSED")));
    }
    return allOk ? 0 : 1;
}
