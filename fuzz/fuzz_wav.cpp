// A WAV file chosen as impulse response, read from a file as the editor reads
// it, through to the merged effect image.
#include "FuzzCheck.h"
#include "ir/IrMerge.h"
#include "ir/WavReader.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace {

// One file in memory for the whole run, rewritten for every input; the
// reader opens it by name like any file the user picks.
struct MemoryFile
{
    int fd = -1;
    QString path;

    MemoryFile()
    {
        fd = memfd_create("fuzz_wav", MFD_CLOEXEC);
        FUZZ_CHECK(fd >= 0);
        path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    }

    void fill(const uint8_t *data, size_t size)
    {
        FUZZ_CHECK(ftruncate(fd, 0) == 0);
        for (size_t done = 0; done < size;) {
            const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
            FUZZ_CHECK(n > 0);
            done += size_t(n);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the samples asked for (low three bits): what each
    // impulse-response effect takes, none (any other effect), or any count
    // up to ~1100; with its top bit, a chunk of PadBytes goes before the
    // file's own chunks, so that they lie across the end of the reader's
    // first 64 KiB window. The rest is the file.
    if (size < 1)
        return 0;
    const QStringList effects = IrMerge::irEffectNames();
    const uint8_t pick = data[0];
    std::optional<IrEffectRule> rule;
    int wanted = 0;
    if (pick % 8 < effects.size()) {
        rule = IrMerge::ruleFor(effects.at(pick % 8));
        FUZZ_CHECK(rule.has_value());
        wanted = rule->samplesTaken;
    } else if (pick % 8 > effects.size()) {
        wanted = ((pick >> 3) & 0x0F) * 73;
    }
    ++data;
    --size;

    constexpr size_t PadBytes = 65500;
    constexpr size_t RiffHeaderBytes = 12;
    std::vector<char> bytesOfFile(data, data + size);
    if ((pick & 0x80) && size >= RiffHeaderBytes) {
        char pad[8] = { 'J', 'U', 'N', 'K' };
        qToLittleEndian<quint32>(quint32(PadBytes), pad + 4);
        std::vector<char> chunk(pad, pad + sizeof pad);
        chunk.resize(chunk.size() + PadBytes, '\0');
        bytesOfFile.insert(bytesOfFile.begin() + RiffHeaderBytes, chunk.begin(), chunk.end());
    }

    static MemoryFile file;
    file.fill(reinterpret_cast<const uint8_t *>(bytesOfFile.data()), bytesOfFile.size());
    const WavInfo streamed = WavReader::readFile(file.path, wanted);

    // The whole file in memory, every frame decoded: the streamed read gives
    // the same, up to the samples asked for.
    // An exactly sized copy, so that a read past it is caught.
    const QByteArray bytes = QByteArray::fromRawData(bytesOfFile.data(), qsizetype(bytesOfFile.size()));
    const WavInfo whole = WavReader::read(bytes);
    const QStringList lines = WavReader::headerLogLines(bytes);
    FUZZ_CHECK(lines.size() <= 12);
    FUZZ_CHECK(streamed.fileSize == qint64(bytes.size()));
    FUZZ_CHECK(streamed.error == whole.error);
    FUZZ_CHECK(streamed.audioFormat == whole.audioFormat && streamed.sampleFormat == whole.sampleFormat);
    FUZZ_CHECK(streamed.channels == whole.channels && streamed.sampleRate == whole.sampleRate);
    FUZZ_CHECK(streamed.blockAlign == whole.blockAlign && streamed.bitsPerSample == whole.bitsPerSample);
    FUZZ_CHECK(streamed.dataSize == whole.dataSize && streamed.frameCount == whole.frameCount);
    FUZZ_CHECK(streamed.dataTruncated == whole.dataTruncated);
    FUZZ_CHECK(streamed.firstChannelSamples24 == whole.firstChannelSamples24.mid(0, wanted));
    // The header lines are the same; "Audio data: " shows only the frames taken.
    FUZZ_CHECK(streamed.headerLog.size() == lines.size());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        FUZZ_CHECK(streamed.headerLog.at(i) == lines.at(i));
    if (!lines.isEmpty())
        FUZZ_CHECK(lines.last().startsWith(streamed.headerLog.last()));

    if (!whole.ok())
        return 0;
    FUZZ_CHECK(whole.channels > 0);
    FUZZ_CHECK(whole.blockAlign >= whole.channels * (whole.bitsPerSample / 8));
    FUZZ_CHECK(whole.sampleCount() == whole.frameCount);
    FUZZ_CHECK(whole.sampleCount() * whole.blockAlign <= bytes.size());
    for (qint32 s : whole.firstChannelSamples24) {
        FUZZ_CHECK(s >= -8388608 && s <= 8388607);
        FUZZ_CHECK(WavReader::wordHex(s).size() == 8);
    }
    if (!rule)
        return 0;

    // The loader's next steps, with an image whose length comes from the
    // file: the words cover the taps or are refused, and the merge either
    // refuses or keeps the image's length.
    const IrMerge::Result words = IrMerge::convertIrData(streamed.firstChannelSamples24, rule->taps);
    FUZZ_CHECK(words.ok() == (streamed.sampleCount() >= rule->taps));
    if (!words.ok())
        return 0;
    FUZZ_CHECK(words.text.size() == rule->taps * 8);
    const QString image(qsizetype(size > 0 ? data[size - 1] : 0) * 40, QLatin1Char('0'));
    const IrMerge::Result merged = IrMerge::merge(image, words.text, *rule);
    FUZZ_CHECK(merged.ok() == (image.size() >= rule->suffixStart - 1));
    if (merged.ok()) {
        FUZZ_CHECK(merged.text.size() == image.size());
        FUZZ_CHECK(merged.text.mid(rule->prefixLength, words.text.size()) == words.text);
    }
    return 0;
}
