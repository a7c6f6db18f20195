/*
 * Keeps the table of the four impulse-response effects and where each image holds its block.
 * ruleFor and irEffectNames read that table. convertIrData turns samples into eight-character hex
 * words. merge checks the rule, the block length and the image length before it splices the words
 * in, so a result it returns always keeps the image's length.
 */
#include "ir/IrMerge.h"

#include "ir/WavReader.h"

#include <QCoreApplication>

namespace {

// Columns are name, taps, samplesTaken, prefixLength and suffixStart. Each row passes merge's
// check: for "Basic IR Loader" the block length is 7757 - 1 - 460 = 7296, which is 912 * 8.
const QList<IrEffectRule> &rules()
{
    // "Mirrow" and "Zarp" take 773 samples from the file but their images have
    // room for 703 words only; the rest is left out.
    static const QList<IrEffectRule> table = {
        { QStringLiteral("Basic IR Loader"), 912, 912, 460, 7757 },
        { QStringLiteral("IR Loader + EQ"), 882, 882, 460, 7517 },
        { QStringLiteral("Mirrow + IR Loader"), 703, 773, 724, 6349 },
        { QStringLiteral("Zarp + IR Loader"), 703, 773, 740, 6365 },
    };
    return table;
}

} // namespace

std::optional<IrEffectRule> IrMerge::ruleFor(const QString &effectName)
{
    // A linear, case-sensitive search that returns the first matching row.
    for (const IrEffectRule &rule : rules()) {
        if (rule.effectName == effectName)
            return rule;
    }
    return std::nullopt;
}

QStringList IrMerge::irEffectNames()
{
    QStringList names;
    for (const IrEffectRule &rule : rules())
        names << rule.effectName;
    return names;
}

IrMerge::Result IrMerge::convertIrData(const QList<qint32> &samples24, int taps)
{
    Result result;
    if (taps <= 0) {
        result.error = QCoreApplication::translate("IrMerge", "This effect takes no impulse response.");
        return result;
    }
    // A short file is refused rather than padded.
    if (samples24.size() < taps) {
        result.error = QCoreApplication::translate("IrMerge", "The WAV file holds %1 samples; this effect needs %2.")
                           .arg(samples24.size())
                           .arg(taps);
        return result;
    }
    result.text.reserve(taps * 8);
    for (int i = 0; i < taps; ++i)
        result.text += WavReader::wordHex(samples24.at(i));
    return result;
}

IrMerge::Result IrMerge::merge(const QString &imageHex, const QString &wordsHex, const IrEffectRule &rule)
{
    Result result;
    // A row whose block is not exactly eight characters per tap is refused before any text is
    // built.
    if (rule.prefixLength < 0 || rule.blockLength() != rule.taps * 8) {
        result.error = QCoreApplication::translate("IrMerge", "The impulse-response rule of \"%1\" is inconsistent.")
                           .arg(rule.effectName);
        return result;
    }
    if (wordsHex.size() != rule.blockLength()) {
        result.error
            = QCoreApplication::translate("IrMerge", "The impulse response has %1 characters; \"%2\" needs %3.")
                  .arg(wordsHex.size())
                  .arg(rule.effectName)
                  .arg(rule.blockLength());
        return result;
    }
    if (imageHex.size() < rule.suffixStart - 1) {
        result.error = QCoreApplication::translate("IrMerge",
            "The effect image of \"%1\" is too short (%2 characters) "
            "to hold an impulse response.")
                           .arg(rule.effectName)
                           .arg(imageHex.size());
        return result;
    }
    // For "Basic IR Loader" this keeps characters 1..460, inserts 7296 characters, and resumes at
    // index 7756, which is character 7757.
    result.text = imageHex.left(rule.prefixLength) + wordsHex + imageHex.mid(rule.suffixStart - 1);
    return result;
}
