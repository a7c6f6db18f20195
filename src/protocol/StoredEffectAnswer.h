#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// The pedal's answer to 06 00: four decimal lines, each ended by CR LF (a
// missing LF is tolerated): the high and low byte of the stored effect's
// number, its version and the pedal's firmware version. Only the high byte
// is kept as text alone, for the no-effect test.
struct StoredEffectAnswer
{
    struct ParseResult;

    // The four lines as they came, without their line ends.
    std::array<QByteArray, 4> lines;
    quint32 number = 0; // the low byte: the effect's line in the effect list
    quint32 version = 0;
    quint32 firmware = 0;

    // Splits the answer into its lines and reads the three numbers; on
    // failure the error says what is wrong ("the answer has 2 of its 4
    // lines", "the effect version \"x\" is not a number").
    static ParseResult parse(const QByteArray &answer);

    // Decimal digits only, nine at most, so every accepted number fits.
    static std::optional<quint32> decimal(const QByteArray &text);
};

struct StoredEffectAnswer::ParseResult
{
    std::optional<StoredEffectAnswer> answer;
    QString error;

    bool ok() const { return answer.has_value(); }
};
