#include "ir/WavReader.h"

#include <QtEndian>

#include <cmath>

namespace {

constexpr quint16 formatPcm = 1;
constexpr quint16 formatFloat = 3;
constexpr quint16 formatExtensible = 0xFFFE;

// The tail shared by the KSDATAFORMAT_SUBTYPE_* GUIDs; the first two bytes
// carry the plain format code.
constexpr char subFormatTail[14] = {'\x00', '\x00', '\x00', '\x00', '\x10', '\x00', '\x80',
                                    '\x00', '\x00', '\xAA', '\x00', '\x38', '\x9B', '\x71'};

struct Chunk
{
    qint64 offset = -1;   // start of the chunk body
    quint32 size = 0;     // declared body size
    qint64 available = 0; // body bytes actually present in the file

    bool found() const { return offset >= 0; }
};

struct ChunkScan
{
    bool riffWave = false;
    Chunk fmt;
    Chunk data;
};

quint16 le16(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 le32(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

ChunkScan scanChunks(const QByteArray &file)
{
    ChunkScan scan;
    const qint64 end = file.size();
    if (end < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return scan;
    scan.riffWave = true;

    // The RIFF size is often wrong in files written by streaming tools, so the
    // walk goes by the chunks themselves up to the end of the file.
    qint64 pos = 12;
    while (pos + 8 <= end) {
        const QByteArray id = file.mid(pos, 4);
        const quint32 size = le32(file, pos + 4);
        const qint64 body = pos + 8;
        Chunk chunk{body, size, qMin<qint64>(size, end - body)};
        if (id == "fmt " && !scan.fmt.found())
            scan.fmt = chunk;
        else if (id == "data" && !scan.data.found())
            scan.data = chunk;
        if (scan.fmt.found() && scan.data.found())
            break;
        // Odd-sized chunks are followed by a pad byte that the size leaves out.
        pos = body + qint64(size) + (size & 1);
    }
    return scan;
}

QString printable(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes);
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            c = QLatin1Char('.');
    }
    return text;
}

qint32 floatToSample24(float x)
{
    if (std::isnan(x))
        return 0;
    const double scaled = std::round(double(x) * 8388608.0);
    if (scaled >= 8388607.0)
        return 8388607;
    if (scaled <= -8388608.0)
        return -8388608;
    return qint32(scaled);
}

} // namespace

WavInfo WavReader::read(const QByteArray &file)
{
    WavInfo info;
    const ChunkScan scan = scanChunks(file);
    if (!scan.riffWave) {
        info.error = QStringLiteral("This is not a WAV file: it does not start with a RIFF/WAVE header.");
        return info;
    }
    if (!scan.fmt.found() || scan.fmt.available < 16) {
        info.error = QStringLiteral("The WAV file has no complete \"fmt \" chunk.");
        return info;
    }

    const qint64 f = scan.fmt.offset;
    info.audioFormat = le16(file, f);
    info.channels = le16(file, f + 2);
    info.sampleRate = le32(file, f + 4);
    info.byteRate = le32(file, f + 8);
    info.blockAlign = le16(file, f + 12);
    info.bitsPerSample = le16(file, f + 14);

    info.sampleFormat = info.audioFormat;
    if (info.audioFormat == formatExtensible) {
        info.sampleFormat = 0;
        // cbSize(2) validBits(2) channelMask(4) then the sub-format GUID at 24.
        if (scan.fmt.size >= 40 && scan.fmt.available >= 40
            && QByteArrayView(file.constData() + f + 26, 14)
                   == QByteArrayView(subFormatTail, sizeof subFormatTail)) {
            info.sampleFormat = le16(file, f + 24);
        }
    }

    const bool supported = (info.sampleFormat == formatPcm
                            && (info.bitsPerSample == 16 || info.bitsPerSample == 24
                                || info.bitsPerSample == 32))
                           || (info.sampleFormat == formatFloat && info.bitsPerSample == 32);
    if (!supported) {
        info.error = QStringLiteral("Unsupported WAV format (format code %1, %2 bits per sample). "
                                    "Use 16-, 24- or 32-bit integer PCM or 32-bit float.")
                         .arg(info.audioFormat)
                         .arg(info.bitsPerSample);
        return info;
    }

    const int bytesPerSample = info.bitsPerSample / 8;
    if (info.channels == 0 || info.blockAlign < info.channels * bytesPerSample) {
        info.error = QStringLiteral("The WAV file's \"fmt \" chunk is inconsistent "
                                    "(%1 channels, block align %2).")
                         .arg(info.channels)
                         .arg(info.blockAlign);
        return info;
    }
    if (!scan.data.found()) {
        info.error = QStringLiteral("The WAV file has no \"data\" chunk.");
        return info;
    }

    info.dataSize = scan.data.size;
    info.dataTruncated = scan.data.available < qint64(scan.data.size);

    const qint64 frames = scan.data.available / info.blockAlign;
    info.firstChannelSamples24.reserve(frames);
    const auto *p = reinterpret_cast<const uchar *>(file.constData() + scan.data.offset);
    for (qint64 i = 0; i < frames; ++i, p += info.blockAlign) {
        qint32 v = 0;
        if (info.sampleFormat == formatFloat) {
            v = floatToSample24(qFromLittleEndian<float>(p));
        } else if (bytesPerSample == 2) {
            v = qint32(qFromLittleEndian<qint16>(p)) * 256;
        } else if (bytesPerSample == 3) {
            const quint32 raw = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16;
            v = qint32(raw << 8) >> 8;
        } else {
            // The pedal takes 24 bits: the lowest byte of a 32-bit sample is dropped.
            v = qFromLittleEndian<qint32>(p) >> 8;
        }
        info.firstChannelSamples24.append(v);
    }
    return info;
}

QStringList WavReader::headerLogLines(const QByteArray &file)
{
    QStringList lines;
    if (file.size() >= 4)
        lines << QStringLiteral("ID: ") + printable(file.left(4));
    if (file.size() >= 8)
        lines << QStringLiteral("chunk size: ") + QString::number(le32(file, 4));

    const ChunkScan scan = scanChunks(file);
    if (scan.fmt.found()) {
        const qint64 f = scan.fmt.offset;
        lines << QStringLiteral("Subchunk ID: ") + printable(file.mid(f - 8, 4));
        lines << QStringLiteral("Subchink size: ") + QString::number(scan.fmt.size);
        if (scan.fmt.available >= 16) {
            lines << QStringLiteral("Audio format: ") + QString::number(le16(file, f));
            lines << QStringLiteral("Num_of_channels: ") + QString::number(le16(file, f + 2));
            lines << QStringLiteral("Sample_Rate: ") + QString::number(le32(file, f + 4));
            lines << QStringLiteral("Byte_Rate: ") + QString::number(le32(file, f + 8));
            lines << QStringLiteral("Block align: ") + QString::number(le16(file, f + 12));
            lines << QStringLiteral("Bits_per_sample: ") + QString::number(le16(file, f + 14));
        }
    }
    if (scan.data.found()) {
        lines << QStringLiteral("subchunk2size: ") + QString::number(scan.data.size);
        lines << QStringLiteral("Audio data: ")
                     + QString::fromLatin1(
                         file.mid(scan.data.offset, scan.data.available).toHex().toUpper());
    }
    return lines;
}

QString WavReader::wordHex(qint32 sample24)
{
    return QStringLiteral("%1").arg(quint32(sample24), 8, 16, QLatin1Char('0')).toUpper();
}
