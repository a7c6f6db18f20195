#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where an impulse-response effect keeps its impulse response inside its
// effect image. Positions count hex characters of the image text, 1-based.
struct IrEffectRule
{
    QString effectName; // display name, e.g. "Basic IR Loader"
    int taps = 0; // words written into the image
    int samplesTaken = 0; // samples taken from the file (only `taps` of them are used)
    int prefixLength = 0; // image characters kept before the block
    int suffixStart = 0; // first image character kept after the block

    // Characters of the replaced block: prefixLength + 1 .. suffixStart - 1.
    int blockLength() const { return suffixStart - 1 - prefixLength; }
};

// Turns WAV samples into the pedal's impulse-response words and writes them
// into a copy of the effect's catalogue image.
class IrMerge
{
public:
    struct Result
    {
        QString text; // the hex text produced
        QString error; // empty on success
        bool ok() const { return error.isEmpty(); }
    };

    // The four impulse-response effects; nullopt for any other name.
    static std::optional<IrEffectRule> ruleFor(const QString &effectName);
    static QStringList irEffectNames();

    // The first `taps` samples as 32-bit big-endian words, 8 upper-case hex
    // characters each. Refused when the file has fewer samples than that.
    static Result convertIrData(const QList<qint32> &samples24, int taps);

    // The image's first prefixLength characters, the words, then the image from
    // character suffixStart on. Refused unless the words fill the block exactly
    // and the image is long enough, so the result always has the image's length.
    static Result merge(const QString &imageHex, const QString &wordsHex, const IrEffectRule &rule);
};
