#pragma once

// The exit status of strellx, the same for every command.
namespace ExitCode {
constexpr int Ok = 0;
// The pedal refused, did not answer, or holds something that does not fit.
constexpr int Refused = 1;
// The command line, or a file it names, is wrong; or --yes is missing.
constexpr int Usage = 2;
// No pedal, more than one, or its port cannot be opened.
constexpr int NoDevice = 3;
} // namespace ExitCode
