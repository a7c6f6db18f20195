#include "ir/WavReader.h"

#include "files/BoundedFile.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr quint16 formatPcm = 1;
constexpr quint16 formatFloat = 3;
constexpr quint16 formatExtensible = 0xFFFE;

// The tail shared by the KSDATAFORMAT_SUBTYPE_* GUIDs; the first two bytes
// carry the plain format code.
constexpr char subFormatTail[14] = { '\x00', '\x00', '\x00', '\x00', '\x10', '\x00', '\x80', '\x00', '\x00', '\xAA',
    '\x00', '\x38', '\x9B', '\x71' };

// The bytes a WAV file is read from: a whole file in memory, or a device
// read piece by piece.
class Source
{
public:
    virtual ~Source() = default;
    virtual qint64 size() const = 0;
    // Copies up to `length` bytes from `offset` into `out`; fewer at the end.
    virtual qint64 readAt(qint64 offset, char *out, qint64 length) = 0;

    QByteArray bytesAt(qint64 offset, qint64 length)
    {
        QByteArray b(qsizetype(qBound<qint64>(0, length, qMax<qint64>(0, size() - offset))), Qt::Uninitialized);
        b.truncate(qsizetype(readAt(offset, b.data(), b.size())));
        return b;
    }
};

class MemorySource final : public Source
{
public:
    explicit MemorySource(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    qint64 size() const override { return m_bytes.size(); }
    qint64 readAt(qint64 offset, char *out, qint64 length) override
    {
        if (offset < 0 || offset >= m_bytes.size() || length <= 0)
            return 0;
        const qint64 n = qMin(length, m_bytes.size() - offset);
        memcpy(out, m_bytes.constData() + offset, size_t(n));
        return n;
    }

private:
    const QByteArray &m_bytes;
};

// Small reads (chunk headers, the "fmt " body) come from a window of the
// device, so walking many small chunks does not cost a seek and a read each.
class DeviceSource final : public Source
{
public:
    explicit DeviceSource(QIODevice &device)
        : m_device(device)
        , m_size(device.size())
    {
    }

    qint64 size() const override { return m_size; }
    qint64 readAt(qint64 offset, char *out, qint64 length) override
    {
        if (offset < 0 || offset >= m_size || length <= 0)
            return 0;
        length = qMin(length, m_size - offset);
        const bool inWindow
            = m_windowStart >= 0 && offset >= m_windowStart && offset + length <= m_windowStart + m_window.size();
        if (!inWindow) {
            if (length > WindowBytes)
                return m_device.seek(offset) ? qMax<qint64>(0, m_device.read(out, length)) : 0;
            m_window.resize(qsizetype(qMin(WindowBytes, m_size - offset)));
            const qint64 n = m_device.seek(offset) ? m_device.read(m_window.data(), m_window.size()) : -1;
            m_window.resize(qsizetype(qMax<qint64>(0, n)));
            m_windowStart = offset;
        }
        const qint64 n = qBound<qint64>(0, m_windowStart + m_window.size() - offset, length);
        memcpy(out, m_window.constData() + (offset - m_windowStart), size_t(n));
        return n;
    }

private:
    static constexpr qint64 WindowBytes = 64 * 1024;
    QIODevice &m_device;
    qint64 m_size;
    QByteArray m_window;
    qint64 m_windowStart = -1;
};

struct Chunk
{
    qint64 offset = -1; // start of the chunk body
    quint32 size = 0; // declared body size
    qint64 available = 0; // body bytes actually present in the file

    bool found() const { return offset >= 0; }
};

struct ChunkScan
{
    bool riffWave = false;
    Chunk fmt;
    Chunk data;
};

quint16 le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

ChunkScan scanChunks(Source &source)
{
    ChunkScan scan;
    const qint64 end = source.size();
    char head[12];
    if (source.readAt(0, head, 12) < 12 || memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0)
        return scan;
    scan.riffWave = true;

    // The RIFF size is often wrong in files written by streaming tools, so the
    // walk goes by the chunks themselves up to the end of the file.
    qint64 pos = 12;
    char header[8];
    while (pos + 8 <= end && source.readAt(pos, header, 8) == 8) {
        const quint32 size = le32(header + 4);
        const qint64 body = pos + 8;
        Chunk chunk { body, size, qMin<qint64>(size, end - body) };
        if (memcmp(header, "fmt ", 4) == 0 && !scan.fmt.found())
            scan.fmt = chunk;
        else if (memcmp(header, "data", 4) == 0 && !scan.data.found())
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

// The bytes of the frames taken are logged, up to this much: an impulse
// response of 912 frames of eight 32-bit channels stays well below it.
constexpr qint64 LoggedDataLimit = 64 * 1024;

// Sample frames decoded per read, so that a huge block align cannot make one
// read large.
constexpr qint64 DecodePieceBytes = 64 * 1024;

qint32 decodeSample(const uchar *p, quint16 sampleFormat, int bytesPerSample)
{
    if (sampleFormat == formatFloat)
        return floatToSample24(qFromLittleEndian<float>(p));
    if (bytesPerSample == 2)
        return qint32(qFromLittleEndian<qint16>(p)) * 256;
    if (bytesPerSample == 3) {
        const quint32 raw = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16;
        return qint32(raw << 8) >> 8;
    }
    // The pedal takes 24 bits: the lowest byte of a 32-bit sample is dropped.
    return qFromLittleEndian<qint32>(p) >> 8;
}

// The format, then the first `framesWanted` frames' first-channel samples.
WavInfo readWav(Source &source, const ChunkScan &scan, qint64 framesWanted)
{
    WavInfo info;
    info.fileSize = source.size();
    if (!scan.riffWave) {
        info.error = QCoreApplication::translate(
            "WavReader", "This is not a WAV file: it does not start with a RIFF/WAVE header.");
        return info;
    }
    if (!scan.fmt.found() || scan.fmt.available < 16) {
        info.error = QCoreApplication::translate("WavReader", "The WAV file has no complete \"fmt \" chunk.");
        return info;
    }

    char fmt[40] = {};
    const qint64 fmtRead = source.readAt(scan.fmt.offset, fmt, qMin<qint64>(scan.fmt.available, sizeof fmt));
    if (fmtRead < 16) {
        info.error = QCoreApplication::translate("WavReader", "The WAV file has no complete \"fmt \" chunk.");
        return info;
    }
    info.audioFormat = le16(fmt);
    info.channels = le16(fmt + 2);
    info.sampleRate = le32(fmt + 4);
    info.byteRate = le32(fmt + 8);
    info.blockAlign = le16(fmt + 12);
    info.bitsPerSample = le16(fmt + 14);

    info.sampleFormat = info.audioFormat;
    if (info.audioFormat == formatExtensible) {
        info.sampleFormat = 0;
        // cbSize(2) validBits(2) channelMask(4) then the sub-format GUID at 24.
        if (scan.fmt.size >= 40 && fmtRead >= 40
            && QByteArrayView(fmt + 26, 14) == QByteArrayView(subFormatTail, sizeof subFormatTail)) {
            info.sampleFormat = le16(fmt + 24);
        }
    }

    const bool supported = (info.sampleFormat == formatPcm
                               && (info.bitsPerSample == 16 || info.bitsPerSample == 24 || info.bitsPerSample == 32))
        || (info.sampleFormat == formatFloat && info.bitsPerSample == 32);
    if (!supported) {
        info.error = QCoreApplication::translate("WavReader",
            "Unsupported WAV format (format code %1, %2 bits per sample). "
            "Use 16-, 24- or 32-bit integer PCM or 32-bit float.")
                         .arg(info.audioFormat)
                         .arg(info.bitsPerSample);
        return info;
    }

    const int bytesPerSample = info.bitsPerSample / 8;
    if (info.channels == 0 || info.blockAlign < info.channels * bytesPerSample) {
        info.error = QCoreApplication::translate("WavReader",
            "The WAV file's \"fmt \" chunk is inconsistent "
            "(%1 channels, block align %2).")
                         .arg(info.channels)
                         .arg(info.blockAlign);
        return info;
    }
    if (!scan.data.found()) {
        info.error = QCoreApplication::translate("WavReader", "The WAV file has no \"data\" chunk.");
        return info;
    }

    info.dataSize = scan.data.size;
    info.dataTruncated = scan.data.available < qint64(scan.data.size);
    info.frameCount = scan.data.available / info.blockAlign;

    // Only the first channel's bytes of each frame are decoded, a piece of
    // frames at a time; the rest of the data chunk is never read.
    const qint64 frames = qBound<qint64>(0, framesWanted, info.frameCount);
    const qint64 framesPerPiece = qMax<qint64>(1, DecodePieceBytes / info.blockAlign);
    info.firstChannelSamples24.reserve(qsizetype(frames));
    QByteArray piece;
    for (qint64 frame = 0; frame < frames;) {
        const qint64 n = qMin(framesPerPiece, frames - frame);
        const qint64 length = (n - 1) * info.blockAlign + bytesPerSample;
        piece.resize(qsizetype(length));
        const qint64 got = source.readAt(scan.data.offset + frame * info.blockAlign, piece.data(), length);
        const auto *p = reinterpret_cast<const uchar *>(piece.constData());
        for (qint64 i = 0; i < n && i * info.blockAlign + bytesPerSample <= got; ++i, p += info.blockAlign)
            info.firstChannelSamples24.append(decodeSample(p, info.sampleFormat, bytesPerSample));
        if (got < length)
            break; // the device ended early: keep the complete samples read
        frame += n;
    }
    return info;
}

// The debug console's header lines, with `dataBytes` bytes of the data chunk
// at most after "Audio data: ".
QStringList logLines(Source &source, const ChunkScan &scan, qint64 dataBytes)
{
    QStringList lines;
    const QByteArray head = source.bytesAt(0, 8);
    if (head.size() >= 4)
        lines << QStringLiteral("ID: ") + printable(head.left(4));
    if (head.size() >= 8)
        lines << QStringLiteral("chunk size: ") + QString::number(le32(head.constData() + 4));

    if (scan.fmt.found()) {
        const qint64 f = scan.fmt.offset;
        lines << QStringLiteral("Subchunk ID: ") + printable(source.bytesAt(f - 8, 4));
        lines << QStringLiteral("Subchink size: ") + QString::number(scan.fmt.size);
        const QByteArray fmt = source.bytesAt(f, qMin<qint64>(scan.fmt.available, 16));
        if (fmt.size() >= 16) {
            const char *p = fmt.constData();
            lines << QStringLiteral("Audio format: ") + QString::number(le16(p));
            lines << QStringLiteral("Num_of_channels: ") + QString::number(le16(p + 2));
            lines << QStringLiteral("Sample_Rate: ") + QString::number(le32(p + 4));
            lines << QStringLiteral("Byte_Rate: ") + QString::number(le32(p + 8));
            lines << QStringLiteral("Block align: ") + QString::number(le16(p + 12));
            lines << QStringLiteral("Bits_per_sample: ") + QString::number(le16(p + 14));
        }
    }
    if (scan.data.found()) {
        lines << QStringLiteral("subchunk2size: ") + QString::number(scan.data.size);
        const QByteArray data = source.bytesAt(scan.data.offset, qMin(dataBytes, scan.data.available));
        lines << QStringLiteral("Audio data: ") + QString::fromLatin1(data.toHex().toUpper());
    }
    return lines;
}

} // namespace

WavInfo WavReader::readFile(const QString &path, int samplesWanted)
{
    const BoundedFile::Stream file = BoundedFile::open(path, MaxFileBytes);
    if (!file.ok()) {
        WavInfo info;
        info.error = file.error;
        return info;
    }
    return read(*file.file, samplesWanted);
}

WavInfo WavReader::read(QIODevice &device, int samplesWanted)
{
    if (!device.isOpen() || !device.isReadable() || device.isSequential()) {
        WavInfo info;
        info.error = QCoreApplication::translate(
            "WavReader", "The WAV file cannot be read: it is not open for reading from any position.");
        return info;
    }
    DeviceSource source(device);
    const ChunkScan scan = scanChunks(source);
    WavInfo info = readWav(source, scan, samplesWanted);
    const qint64 taken = qint64(info.sampleCount()) * info.blockAlign;
    info.headerLog = logLines(source, scan, qMin(taken, LoggedDataLimit));
    return info;
}

WavInfo WavReader::read(const QByteArray &file)
{
    MemorySource source(file);
    return readWav(source, scanChunks(source), std::numeric_limits<qint64>::max());
}

QStringList WavReader::headerLogLines(const QByteArray &file)
{
    MemorySource source(file);
    const ChunkScan scan = scanChunks(source);
    return logLines(source, scan, scan.data.available);
}

QString WavReader::wordHex(qint32 sample24)
{
    return QStringLiteral("%1").arg(quint32(sample24), 8, 16, QLatin1Char('0')).toUpper();
}
