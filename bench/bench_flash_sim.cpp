// Flashing FIRMWARE_4 against the in-process simulated bridge, with the
// wire's timing and the bridge's latency timer modelled, driven by the
// editor's own "Upgrade Firmware". Each configuration is compared with the
// wire limit of the bytes it actually moved both ways (11 bits a byte: start,
// 8 data, even parity, stop), phase by phase.
//
// Two clocks: the real clock (wall time, the simulation keeps pace with it)
// and the virtual clock (simulated time, which costs no real time).

#include "BenchSupport.h"
#include "FlashRun.h"

#include "sim/SimulatedBackend.h"
#include "sim/VirtualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace {

struct PhaseBytes
{
    qint64 out = 0;
    qint64 in = 0;
    double wire() const { return Bench::wireSeconds(out + in, 11); }
};

void flashOnce(Clock &clock, const QString &clockName, bool lowerLatency)
{
    auto backend = std::make_shared<SimulatedBackend>(clock);
    backend->pedal().enterBootloaderNow();
    BenchEditor editor(clock, { backend }, false);
    editor.start();
    Bench::heading(
        QStringLiteral("In-process simulated bridge, %1, latency timer %2")
            .arg(clockName, lowerLatency ? QStringLiteral("lowered by the editor") : QStringLiteral("kept at 16 ms")));
    if (!FlashRun::linkToBootloader(editor)) {
        Bench::row(QStringLiteral("result"), QStringLiteral("FAILED: the bootloader did not answer"));
        return;
    }

    SimulatedBridge &bridge = backend->bridge();
    qint64 out[4] {};
    qint64 in[4] {};
    int latencyDuring = -1;
    FlashRun run;
    run.onMark = [&](FlashRun::Mark mark) {
        if (mark == FlashRun::Mark::WriteStart) {
            // What a bridge that ignores the request would do.
            if (!lowerLatency)
                bridge.setLatencyTimer(16);
            quint8 ms = 0;
            bridge.getLatencyTimer(ms);
            latencyDuring = ms;
        }
        const int i = int(mark);
        out[i] = bridge.hostWrites().size();
        in[i] = bridge.hostReceived().size();
    };
    QElapsedTimer wall;
    wall.start();
    run.run(editor);
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    if (!run.ok) {
        Bench::row(QStringLiteral("result"), QStringLiteral("FAILED: ") + run.failure);
        return;
    }

    const PhaseBytes write { out[1] - out[0], in[1] - in[0] };
    const PhaseBytes verify { out[2] - out[1], in[2] - in[1] };
    const PhaseBytes all { write.out + verify.out, write.in + verify.in };
    const SimulatedBootloader &boot = backend->pedal().bootloader();
    // The bootloader's own work: the mass erase and programming each frame.
    const double busy = double(boot.massEraseNs + qint64(boot.writeDataFrames()) * boot.writeFrameNs) / 1e9;

    Bench::row(QStringLiteral("bridge latency while flashing"), QStringLiteral("%1 ms").arg(latencyDuring));
    Bench::row(QStringLiteral("erase + write + record"), Bench::seconds(run.writeSeconds));
    Bench::row(QStringLiteral("  bytes out / in"), QStringLiteral("%1 / %2").arg(write.out).arg(write.in));
    Bench::row(QStringLiteral("  wire limit"), Bench::seconds(write.wire()));
    Bench::row(QStringLiteral("  ratio to wire limit"), Bench::ratio(run.writeSeconds / write.wire()));
    Bench::row(QStringLiteral("verify (read back)"), Bench::seconds(run.verifySeconds));
    Bench::row(QStringLiteral("  bytes out / in"), QStringLiteral("%1 / %2").arg(verify.out).arg(verify.in));
    Bench::row(QStringLiteral("  wire limit"), Bench::seconds(verify.wire()));
    Bench::row(QStringLiteral("  ratio to wire limit"), Bench::ratio(run.verifySeconds / verify.wire()));
    Bench::row(QStringLiteral("erase to verified image"), Bench::seconds(run.totalSeconds()));
    Bench::row(QStringLiteral("  wire limit"), Bench::seconds(all.wire()));
    Bench::row(QStringLiteral("  ratio to wire limit"), Bench::ratio(run.totalSeconds() / all.wire()));
    Bench::row(QStringLiteral("  bootloader busy (mass erase, programming)"), Bench::seconds(busy));
    Bench::row(QStringLiteral("  ratio to wire limit + bootloader busy"),
        Bench::ratio(run.totalSeconds() / (all.wire() + busy)));
    Bench::row(QStringLiteral("whole run, click to Go acknowledged"), Bench::seconds(run.wholeSeconds));
    Bench::row(QStringLiteral("wall time / CPU time of this process"),
        QStringLiteral("%1 / %2").arg(Bench::seconds(wallSeconds), Bench::seconds(run.cpuSeconds)));
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::prepareEnvironment();
    QCoreApplication app(argc, argv);
    std::printf("Flashing FIRMWARE_4 through the in-process simulated bridge\n");
    {
        VirtualClock clock;
        flashOnce(clock, QStringLiteral("virtual clock (simulated time)"), false);
        flashOnce(clock, QStringLiteral("virtual clock (simulated time)"), true);
    }
    {
        RealClock clock;
        flashOnce(clock, QStringLiteral("real clock (wall time)"), false);
        flashOnce(clock, QStringLiteral("real clock (wall time)"), true);
    }
    return 0;
}
