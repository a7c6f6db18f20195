#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The pedal's answer to the settings request: a list of numbers 0..255, each
// sent as 0A, its decimal digits, 0D. For N parameters a complete answer
// holds 4N + 41 numbers: the values (4 bytes each), the assignments, bypass
// and preset switches, LEDs, reverse flags, mode and bank, MIDI channel.
namespace SettingsReply {

// How many numbers a complete answer for `parameters` parameters holds.
constexpr int expectedNumbers(int parameters)
{
    return 4 * parameters + 41;
}

// The numbers in `bytes` so far (one per 0D).
int countNumbers(const QByteArray &bytes);

// The numbers modulo 256, or nullopt when a field holds a byte that is not a
// digit (ASCII 0-9 or the raw values 0-9, read by their low four bits).
// Fields of more than three digits repeat the previous value, as the pedal's
// own decoder always did.
std::optional<QList<quint8>> decode(const QByteArray &bytes);

// Offsets in the block of a settings answer for N parameters.
constexpr int assignmentsAt(int n)
{
    return 4 * n;
}
constexpr int bypassAt(int n)
{
    return 4 * n + 16;
}
constexpr int presetAt(int n)
{
    return 4 * n + 17;
}
constexpr int ledsAt(int n)
{
    return 4 * n + 18;
}
constexpr int reverseAt(int n)
{
    return 4 * n + 22;
}
constexpr int modeAt(int n)
{
    return 4 * n + 38;
}
constexpr int bankOrPresetAt(int n)
{
    return 4 * n + 39;
}
constexpr int midiChannelAt(int n)
{
    return 4 * n + 40;
}

} // namespace SettingsReply
