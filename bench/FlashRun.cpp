#include "FlashRun.h"

#include "BenchSupport.h"

#include "firmware/FlashSequence.h"
#include "link/Clock.h"
#include "link/D2XXUnit.h"

void FlashRun::run(AppContext &ctx)
{
    D2XXUnit &t = ctx.transport;
    FlashSequence sequence(ctx);
    sequence.firmwareResourceName = QStringLiteral("Firmware_4");
    sequence.firmwareNumber = 4;
    if (!sequence.LoadFirmwareImage()) {
        failure = sequence.failureText();
        return;
    }
    sequence.SplitFirmwareIntoChunks();

    quint8 oldLatency = 0;
    const bool latencyKnown = t.GetUsbLatencyTimer(oldLatency) == FT_OK;
    if (lowerLatency)
        t.SetUsbLatencyTimer(1);
    quint8 latency = 0;
    if (t.GetUsbLatencyTimer(latency) == FT_OK)
        latencyDuringMs = latency;

    const auto mark = [this](Mark m) {
        if (onMark)
            onMark(m);
    };
    const double cpu0 = Bench::cpuSeconds();
    mark(Mark::WriteStart);
    const qint64 t0 = ctx.clock.nowUs();
    ok = sequence.EraseFlash() && sequence.WriteFirmwareChunks() && sequence.WriteFirmwareNumber(4);
    const qint64 t1 = ctx.clock.nowUs();
    mark(Mark::VerifyStart);
    if (ok)
        ok = sequence.VerifyFlash();
    const qint64 t2 = ctx.clock.nowUs();
    mark(Mark::End);
    cpuSeconds = Bench::cpuSeconds() - cpu0;
    writeSeconds = double(t1 - t0) / 1e6;
    verifySeconds = double(t2 - t1) / 1e6;
    if (!ok)
        failure = sequence.failureText();

    if (latencyKnown)
        t.SetUsbLatencyTimer(oldLatency);
}
