#pragma once

#include <QString>

#include <functional>

struct AppContext;

// One run of the editor's own flashing code, as the firmware window runs
// it: image loaded and split, bridge latency lowered (when asked), erase,
// chunks, firmware record, read-back verification, latency restored. The Go
// command is left out: the figures are "erase to verified image".
struct FlashRun
{
    enum class Mark { WriteStart, VerifyStart, End };

    bool lowerLatency = true;
    // Called at the marks, e.g. to count the bytes of each phase.
    std::function<void(Mark)> onMark;

    bool ok = false;
    QString failure;
    double writeSeconds = 0; // erase, chunks and record
    double verifySeconds = 0; // read-back of every chunk and the record
    double cpuSeconds = 0; // CPU time of this process meanwhile
    int latencyDuringMs = -1; // what the bridge reported while flashing

    double totalSeconds() const { return writeSeconds + verifySeconds; }

    // Runs on an open device whose bootloader has acknowledged 7F.
    void run(AppContext &ctx);
};
