// A WAV file chosen as impulse response, through to the merged effect image.
#include "FuzzCheck.h"
#include "ir/IrMerge.h"
#include "ir/WavReader.h"

#include <QBuffer>
#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    const QStringList lines = WavReader::headerLogLines(file);
    FUZZ_CHECK(lines.size() <= 12);

    const WavInfo info = WavReader::read(file);

    // Streamed from a device, the file reads the same, up to the samples asked for.
    QByteArray copy(file);
    QBuffer device(&copy);
    FUZZ_CHECK(device.open(QIODevice::ReadOnly));
    const int wanted = size > 0 ? int(data[0]) * 4 : 0;
    const WavInfo streamed = WavReader::read(device, wanted);
    FUZZ_CHECK(streamed.error == info.error);
    FUZZ_CHECK(streamed.sampleRate == info.sampleRate && streamed.blockAlign == info.blockAlign);
    FUZZ_CHECK(streamed.firstChannelSamples24 == info.firstChannelSamples24.mid(0, wanted));
    FUZZ_CHECK(streamed.headerLog.size() == lines.size());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        FUZZ_CHECK(streamed.headerLog.at(i) == lines.at(i));
    if (!lines.isEmpty())
        FUZZ_CHECK(lines.last().startsWith(streamed.headerLog.last()));

    if (!info.ok())
        return 0;
    FUZZ_CHECK(info.channels > 0);
    FUZZ_CHECK(info.blockAlign >= info.channels * (info.bitsPerSample / 8));
    FUZZ_CHECK(info.sampleCount() * info.blockAlign <= qsizetype(size));
    for (qint32 s : info.firstChannelSamples24) {
        FUZZ_CHECK(s >= -8388608 && s <= 8388607);
        FUZZ_CHECK(WavReader::wordHex(s).size() == 8);
    }

    // Every impulse-response effect, with an image of a length taken from the
    // file: the merge either refuses or keeps the image's length.
    const qsizetype imageLength = qsizetype(data[size - 1]) * 40;
    const QString image(imageLength, QLatin1Char('0'));
    for (const QString &name : IrMerge::irEffectNames()) {
        const std::optional<IrEffectRule> rule = IrMerge::ruleFor(name);
        FUZZ_CHECK(rule.has_value());
        const IrMerge::Result words = IrMerge::convertIrData(info.firstChannelSamples24, rule->taps);
        FUZZ_CHECK(words.ok() == (info.sampleCount() >= rule->taps));
        if (!words.ok())
            continue;
        FUZZ_CHECK(words.text.size() == rule->taps * 8);
        const IrMerge::Result merged = IrMerge::merge(image, words.text, *rule);
        if (merged.ok())
            FUZZ_CHECK(merged.text.size() == image.size());
    }
    return 0;
}
