/*
 * Runs the editor's own firmware upgrade once and times its phases from the flasher's signals.
 * linkToBootloader() comes first: it arms the upgrade mode, links, picks the image and reports
 * whether the upgrade action became enabled. run() then starts the upgrade and waits on the
 * editor's clock through BenchEditor::runUntil. It then fills the result fields, calling onMark,
 * if set, at each phase boundary.
 */
#include "FlashRun.h"

#include "BenchSupport.h"

#include "firmware/FirmwareFlasher.h"

bool FlashRun::linkToBootloader(BenchEditor &editor)
{
    EditorCore &core = editor.core();
    auto arm = core.bootloaderEntry().toggleUpgradeMode();
    if (!editor.finish(arm))
        return false;
    auto link = core.link().scanAndLink();
    if (!editor.finish(link))
        return false;
    core.flasher().selectFirmware(QStringLiteral("Firmware_4"));
    return core.actions().isEnabled(EditorActions::StartFirmwareUpgrade);
}

void FlashRun::run(BenchEditor &editor, int limitMs)
{
    EditorCore &core = editor.core();
    FirmwareFlasher &flasher = core.flasher();
    Clock &clock = core.clock();
    // -1 means not seen yet: only the first Erase and first Verify reports set their start times,
    // while every Verify report that reaches its maximum sets verifyEnd again.
    qint64 writeStart = -1, verifyStart = -1, verifyEnd = -1;
    bool ended = false;
    const auto mark = [this](Mark m) {
        if (onMark)
            onMark(m);
    };
    // The context of both connections, so they end when run() returns and the lambdas, which refer
    // to its locals, are not called afterwards.
    QObject context;
    QObject::connect(
        &flasher, &FirmwareFlasher::progress, &context, [&](FirmwareFlasher::Phase phase, int value, int maximum) {
            if (phase == FirmwareFlasher::Phase::Erase && writeStart < 0) {
                writeStart = clock.nowUs();
                mark(Mark::WriteStart);
            } else if (phase == FirmwareFlasher::Phase::Verify && verifyStart < 0) {
                verifyStart = clock.nowUs();
                mark(Mark::VerifyStart);
            }
            if (phase == FirmwareFlasher::Phase::Verify && maximum > 0 && value == maximum) {
                verifyEnd = clock.nowUs();
                mark(Mark::VerifyEnd);
            }
        });
    QObject::connect(&flasher, &FirmwareFlasher::finished, &context, [&](bool succeeded) {
        ended = true;
        ok = succeeded;
        mark(Mark::End);
    });

    const double cpu0 = Bench::cpuSeconds();
    const qint64 t0 = clock.nowUs();
    auto task = flasher.upgrade();
    const bool done = editor.runUntil([&] { return ended && task.isReady(); }, limitMs);
    wholeSeconds = double(clock.nowUs() - t0) / 1e6;
    cpuSeconds = Bench::cpuSeconds() - cpu0;
    if (!done) {
        ok = false;
        failure = QStringLiteral("the run did not end within %1 s").arg(limitMs / 1000);
        return;
    }
    if (!ok) {
        failure = flasher.failureText();
        return;
    }
    // E.g. Erase first seen at 2,000,000 µs and Verify at 9,500,000 µs gives 7.5 s of writing.
    writeSeconds = double(verifyStart - writeStart) / 1e6;
    verifySeconds = double(verifyEnd - verifyStart) / 1e6;
}
