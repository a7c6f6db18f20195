#pragma once

// How long the editor waits for an answer before it gives up. Generous for
// the real device: the pedal answers within a few hundred ms, the bootloader
// acknowledges a frame within a few ms; only the global flash erase takes
// seconds.
namespace WaitLimits {
constexpr int PedalReplyMs = 2000;
constexpr int BootloaderAckMs = 1000;
constexpr int FlashEraseMs = 40000;
// The pedal confirms an uploaded effect within a second of its last byte.
constexpr int UploadCompleteMs = 5000;
// The maker's web site answers the version question within seconds; the
// windows stay alive while the editor waits.
constexpr int VersionCheckMs = 15000;
} // namespace WaitLimits
