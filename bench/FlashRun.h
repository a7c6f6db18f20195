#pragma once

#include <QString>

#include <functional>

class BenchEditor;

// One run of the editor's own "Upgrade Firmware" with FIRMWARE_4, on a link
// whose bootloader has acknowledged 7F: image loaded and split, the bridge's
// latency lowered, erase, chunks, firmware record, read-back, Go. The
// phases are told by the flasher's progress; "erase to verified image" is
// the part another flashing program does as well.
struct FlashRun
{
    enum class Mark { WriteStart, VerifyStart, VerifyEnd, End };

    // Called at the marks, e.g. to count the bytes of each phase.
    std::function<void(Mark)> onMark;

    bool ok = false;
    QString failure;
    double writeSeconds = 0; // erase, chunks and record
    double verifySeconds = 0; // read-back of every chunk and the record
    double wholeSeconds = 0; // the click to the end, Go included
    double cpuSeconds = 0; // CPU time of this process meanwhile (whole run)

    double totalSeconds() const { return writeSeconds + verifySeconds; }

    // Arms "Upgrade Mode" with no pedal linked, then Scan and Link, and picks
    // FIRMWARE_4; true when the bootloader answered.
    static bool linkToBootloader(BenchEditor &editor);
    void run(BenchEditor &editor, int limitMs = 180000);
};
