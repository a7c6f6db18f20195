#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// What a WAV file holds, as far as the impulse-response loader needs it.
// Either `error` says why the file cannot be used, or the fields describe it.
struct WavInfo
{
    QString error; // empty when the file was read

    quint16 audioFormat = 0; // format tag as written in the "fmt " chunk (1, 3 or 0xFFFE)
    quint16 sampleFormat = 0; // 1 (integer PCM) or 3 (float), the sub-format for 0xFFFE
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0; // container size: 16, 24 or 32
    quint32 dataSize = 0; // as the "data" chunk declares it
    bool dataTruncated = false; // the file ends before the declared data does
    qint64 fileSize = 0; // bytes in the file
    qint64 frameCount = 0; // complete sample frames present in the file

    // The first channel's samples as signed 24-bit values (-8388608..8388607):
    // one per complete frame for read(QByteArray), at most the samples asked
    // for by the streamed reads.
    QList<qint32> firstChannelSamples24;

    // Streamed reads only: headerLogLines() of the file, except that "Audio
    // data: " shows the bytes of the frames taken (at most 64 KiB), not the
    // whole chunk.
    QStringList headerLog;

    bool ok() const { return error.isEmpty(); }
    qsizetype sampleCount() const { return firstChannelSamples24.size(); }
};

// Reads RIFF/WAVE files: walks the chunks, so extra chunks (LIST, fact, ...)
// anywhere and odd-sized chunks with their pad byte are fine. Accepted are
// integer PCM of 16, 24 and 32 bits, 32-bit float, and the extensible form of
// either. Never reads past the given bytes.
//
// A file is streamed: the chunks are walked from the device and only the
// first samples an impulse response takes are read and kept, so the size of
// the data chunk costs neither memory nor time.
class WavReader
{
public:
    // Larger files are refused before anything is read. Walking a file of
    // this size takes a fraction of a second, even one made of nothing but
    // empty chunks.
    static constexpr qint64 MaxFileBytes = qint64(256) * 1024 * 1024;

    // The file at `path` (a regular file of at most MaxFileBytes, see
    // BoundedFile), with the first `samplesWanted` samples of its first
    // channel. Also fills headerLog and fileSize.
    static WavInfo readFile(const QString &path, int samplesWanted);

    // The same from an open, seekable device (a QFile, a QBuffer), read from
    // its start whatever its position.
    static WavInfo read(QIODevice &device, int samplesWanted);

    // A whole file already in memory, every sample frame of it.
    static WavInfo read(const QByteArray &file);

    // The header lines of the debug console, in their fixed order ("ID: ",
    // "chunk size: ", "Subchunk ID: ", ..., "subchunk2size: ", "Audio data: "),
    // taken from the chunks actually found. Lines whose field the file does
    // not hold are left out.
    static QStringList headerLogLines(const QByteArray &file);

    // A signed 24-bit sample as the pedal's 32-bit word, 8 upper-case hex
    // characters, sign-extended ("FF800000" for -8388608).
    static QString wordHex(qint32 sample24);
};
