/*
 * Tests the WAV reader and the impulse-response merge by building RIFF/WAVE files byte by byte, in
 * memory or on disk for the large cases, and checking what WavReader and IrMerge make of them. The
 * helpers at the top turn little-endian fields into fmt and data chunks and a RIFF wrapper. They
 * also predict the eight-character hex word expected for each 24-bit sample. A typical test reads
 * a file with WavReader, passes firstChannelSamples24 and a rule's tap count to
 * IrMerge::convertIrData, then merges the words into an image with IrMerge::merge and checks that
 * only the rule's block changed. Other tests cover chunk order, truncation, refused formats, every
 * prefix of a file, streaming a 105 MB file within a memory bound, and limits on file size and
 * file type.
 */
#include "ir/IrMerge.h"
#include "ir/WavReader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Returns the two bytes of v, low byte first, as RIFF fields need; 0x1234 gives 34 12.
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Four-byte little-endian form of v; sizes and the sample rate use it, and pcm24 keeps only its
// first three bytes.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A chunk with its pad byte when the body has an odd size.
QByteArray chunk(const QByteArray &id, const QByteArray &body)
{
    // The size field counts the body only, never the pad byte: a 5-byte body gives size 5 but 14
    // bytes in all (8 of header, 5, 1 pad).
    QByteArray c = id + le32(quint32(body.size())) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}

QByteArray fmtBody(quint16 format, quint16 channels, quint32 rate, quint16 bits)
{
    // Bytes per frame: mono 24-bit gives 3, stereo 24-bit 6, four channels of 32 bits 16.
    const quint16 blockAlign = quint16(channels * (bits / 8));
    // The 16-byte fmt body is format, channels, rate, byte rate, block align, bits; mono 24-bit at
    // 48000 Hz gives a byte rate of 144000, as the header log expects.
    return le16(format) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign) + le16(bits);
}

// WAVE_FORMAT_EXTENSIBLE with the given sub-format code in the standard GUID.
QByteArray extensibleFmtBody(quint16 subFormat, quint16 channels, quint32 rate, quint16 bits,
    const QByteArray &guidTail = QByteArray::fromHex("000000001000800000AA00389B71"))
{
    // Appends the 22-byte extension: its size, valid bits equal to the container width, a channel
    // mask of 4 for mono and 3 otherwise, the 2-byte sub-format code and the 14 bytes of guidTail,
    // for a 40-byte body; passing another guidTail alters the GUID.
    return fmtBody(0xFFFE, channels, rate, bits) + le16(22) + le16(bits) + le32(channels == 1 ? 4 : 3) + le16(subFormat)
        + guidTail;
}

QByteArray riff(const QList<QByteArray> &chunks)
{
    // The RIFF size counts "WAVE" and every chunk but not the first 8 bytes, so it equals the file
    // size minus 8.
    QByteArray body = "WAVE";
    for (const QByteArray &c : chunks)
        body += c;
    return "RIFF" + le32(quint32(body.size())) + body;
}

// Little-endian 24-bit sample bytes.
QByteArray pcm24(const QList<qint32> &samples)
{
    QByteArray b;
    for (qint32 s : samples)
        b += le32(quint32(s)).left(3);
    return b;
}

// Distinct values over the whole 24-bit range, negatives included.
QList<qint32> rampSamples(int count)
{
    QList<qint32> s;
    for (int i = 0; i < count; ++i)
        s << ((i * 104729) % 16777216) - 8388608;
    return s;
}

// The pedal's word for 24-bit sample bytes b0 b1 b2, written as the table
// gives it: sign byte, then b2 b1 b0.
QString expectedWords(const QByteArray &data24, int count)
{
    QString words;
    for (int i = 0; i < count; ++i) {
        const QByteArray b = data24.mid(i * 3, 3);
        // The sign byte comes from the top bit of the most significant byte, so bytes 00 00 80
        // give "FF800000" and 56 34 12 give "00123456"; each word is 8 characters.
        const QByteArray sign = uchar(b[2]) >= 0x80 ? "FF" : "00";
        words += QString::fromLatin1(sign + QByteArray(1, b[2]).toHex().toUpper()
            + QByteArray(1, b[1]).toHex().toUpper() + QByteArray(1, b[0]).toHex().toUpper());
    }
    return words;
}

QByteArray canonical24(const QByteArray &data, quint32 rate = 48000)
{
    // The smallest mono 24-bit PCM file: a 44-byte header of RIFF, fmt and data, then the samples.
    return riff({ chunk("fmt ", fmtBody(1, 1, rate, 24)), chunk("data", data) });
}

// A catalogue-like image: recognisable text everywhere, a unit impulse in the
// impulse-response block.
QString syntheticImage(const IrEffectRule &rule, int bytes = 9472)
{
    QString image;
    // Fills bytes*2 hex characters (18944 for the default) with a pattern that shifts every 16
    // characters, so a write in the wrong place shows as a mismatch.
    for (int i = 0; i < bytes * 2; ++i)
        image += QLatin1Char("0123456789ABCDEF"[(i * 7 + i / 16) % 16]);
    // A full-scale negative first word and zeros after it, the same content catalogueImages
    // expects in the shipped images; blockLength counts characters.
    QString impulse = QStringLiteral("FF800000") + QString(rule.blockLength() - 8, QLatin1Char('0'));
    // Overwrites exactly blockLength characters at prefixLength, so the image keeps its length.
    image.replace(rule.prefixLength, rule.blockLength(), impulse);
    return image;
}

} // namespace

// Each private slot is one Qt Test case; a slot with a _data twin runs once for every row the twin
// adds.
class TestWav : public QObject
{
    Q_OBJECT

private slots:
    void sampleConversion_data();
    void sampleConversion();
    void basicIrLoaderMerge();
    void mirrowTakes703Of773();
    void everyRuleKeepsImageLength_data();
    void everyRuleKeepsImageLength();
    void catalogueImages_data();
    void catalogueImages();
    void chunkLayouts_data();
    void chunkLayouts();
    void stereoTakesFirstChannel();
    void shortAndTruncatedFiles();
    void refusedFiles_data();
    void refusedFiles();
    void anyPrefixOfAFileIsSafe();
    void mergeRefusals();
    void largeFileStreams();
    void fileLimits_data();
    void fileLimits();
};

void TestWav::sampleConversion_data()
{
    QTest::addColumn<QByteArray>("fmt");
    QTest::addColumn<QByteArray>("sampleBytes");
    QTest::addColumn<QString>("word");

    // All four bodies are mono at 48 kHz; only format code and width differ.
    const QByteArray pcm24 = fmtBody(1, 1, 48000, 24);
    const QByteArray pcm32 = fmtBody(1, 1, 48000, 32);
    const QByteArray pcm16 = fmtBody(1, 1, 48000, 16);
    const QByteArray float32 = fmtBody(3, 1, 48000, 32);
    auto f = [](float x) {
        QByteArray b(4, '\0');
        qToLittleEndian(x, b.data());
        return b;
    };

    // The expected word is the sample as signed 24 bits with a sign byte in front; 24-bit input is
    // only sign-extended, e.g. FFFFFF becomes FFFFFFFF.
    QTest::newRow("24-bit positive") << pcm24 << QByteArray::fromHex("563412") << "00123456";
    QTest::newRow("24-bit negative full scale") << pcm24 << QByteArray::fromHex("000080") << "FF800000";
    QTest::newRow("24-bit positive full scale") << pcm24 << QByteArray::fromHex("FFFF7F") << "007FFFFF";
    QTest::newRow("24-bit minus one") << pcm24 << QByteArray::fromHex("FFFFFF") << "FFFFFFFF";
    // 32-bit samples keep their top 24 bits: bytes 78 56 34 12 are 0x12345678 and give 0x123456;
    // FF 00 00 FF are 0xFF0000FF and give 0xFF0000, sign-extended to FFFF0000.
    QTest::newRow("32-bit drops lowest byte") << pcm32 << QByteArray::fromHex("78563412") << "00123456";
    QTest::newRow("32-bit negative full scale") << pcm32 << QByteArray::fromHex("00000080") << "FF800000";
    QTest::newRow("32-bit negative") << pcm32 << QByteArray::fromHex("FF0000FF") << "FFFF0000";
    // 16-bit samples move up 8 bits: 0x1234 becomes 0x123400 and 0x8000 becomes 0x800000.
    QTest::newRow("16-bit") << pcm16 << QByteArray::fromHex("3412") << "00123400";
    QTest::newRow("16-bit negative full scale") << pcm16 << QByteArray::fromHex("0080") << "FF800000";
    // Floats scale by 2^23: 0.5 gives 0x400000 and -1.0 gives -0x800000; 1.0 and above clamp to
    // 0x7FFFFF, below -1.0 to -0x800000, and NaN gives silence.
    QTest::newRow("float 0.5") << float32 << f(0.5f) << "00400000";
    QTest::newRow("float -1.0") << float32 << f(-1.0f) << "FF800000";
    QTest::newRow("float 1.0 clamped") << float32 << f(1.0f) << "007FFFFF";
    QTest::newRow("float 1.5 clamped") << float32 << f(1.5f) << "007FFFFF";
    QTest::newRow("float -1.5 clamped") << float32 << f(-1.5f) << "FF800000";
    QTest::newRow("float NaN silent") << float32 << QByteArray::fromHex("0000C07F") << "00000000";
    // Extensible bodies are read by their sub-format code, 1 as PCM and 3 as float; -0.5 gives
    // -0x400000, written FFC00000.
    QTest::newRow("extensible 24-bit PCM")
        << extensibleFmtBody(1, 1, 48000, 24) << QByteArray::fromHex("000080") << "FF800000";
    QTest::newRow("extensible float") << extensibleFmtBody(3, 1, 48000, 32) << f(-0.5f) << "FFC00000";
}

void TestWav::sampleConversion()
{
    QFETCH(QByteArray, fmt);
    QFETCH(QByteArray, sampleBytes);
    QFETCH(QString, word);

    // A data chunk of exactly one sample, so sampleCount must be 1 and the word is that sample's.
    const WavInfo info = WavReader::read(riff({ chunk("fmt ", fmt), chunk("data", sampleBytes) }));
    QVERIFY2(info.ok(), qPrintable(info.error));
    QCOMPARE(info.sampleCount(), 1);
    QCOMPARE(WavReader::wordHex(info.firstChannelSamples24.first()), word);
}

void TestWav::basicIrLoaderMerge()
{
    const QByteArray data = pcm24(rampSamples(1000));
    const QByteArray file = canonical24(data);

    const WavInfo info = WavReader::read(file);
    QVERIFY2(info.ok(), qPrintable(info.error));
    QCOMPARE(info.sampleRate, 48000u);
    QCOMPARE(info.bitsPerSample, quint16(24));
    QCOMPARE(info.channels, quint16(1));
    QCOMPARE(info.sampleCount(), 1000);
    QVERIFY(!info.dataTruncated);

    // The log must match these labels exactly as written; the chunk size is the file size minus 8
    // and subchunk2size is 1000 × 3 = 3000.
    const QStringList expectedLog = {
        "ID: RIFF",
        "chunk size: " + QString::number(file.size() - 8),
        "Subchunk ID: fmt ",
        "Subchink size: 16",
        "Audio format: 1",
        "Num_of_channels: 1",
        "Sample_Rate: 48000",
        "Byte_Rate: 144000",
        "Block align: 3",
        "Bits_per_sample: 24",
        "subchunk2size: 3000",
        "Audio data: " + QString::fromLatin1(data.toHex().toUpper()),
    };
    QCOMPARE(WavReader::headerLogLines(file), expectedLog);

    const auto rule = IrMerge::ruleFor("Basic IR Loader");
    QVERIFY(rule);
    // This rule takes 912 words from the first 912 of the 1000 samples, 8 characters each, 7296 in
    // all.
    const IrMerge::Result words = IrMerge::convertIrData(info.firstChannelSamples24, rule->taps);
    QVERIFY2(words.ok(), qPrintable(words.error));
    QCOMPARE(words.text, expectedWords(data, 912));

    const QString image = syntheticImage(*rule);
    const IrMerge::Result merged = IrMerge::merge(image, words.text, *rule);
    QVERIFY2(merged.ok(), qPrintable(merged.error));
    // Merging replaces characters and never inserts, so the length must stay the image's.
    QCOMPARE(merged.text.size(), image.size());
    // Characters 461..7756 (1-based) hold the words; everything else is the image's.
    QCOMPARE(merged.text.left(460), image.left(460));
    // 460 is prefixLength (230 bytes × 2), and 7756 = 460 + 7296 is where the block ends.
    QCOMPARE(merged.text.mid(460, 7296), words.text);
    QCOMPARE(merged.text.mid(7756), image.mid(7756));
}

void TestWav::mirrowTakes703Of773()
{
    const QByteArray data = pcm24(rampSamples(773));
    const WavInfo info = WavReader::read(canonical24(data));
    QVERIFY2(info.ok(), qPrintable(info.error));

    const auto rule = IrMerge::ruleFor("Mirrow + IR Loader");
    QVERIFY(rule);
    // The rule reads 773 samples but writes only 703 words (taps), so the last 70 samples read are
    // not converted.
    QCOMPARE(rule->samplesTaken, 773);
    const IrMerge::Result words = IrMerge::convertIrData(info.firstChannelSamples24, rule->taps);
    QVERIFY2(words.ok(), qPrintable(words.error));
    QCOMPARE(words.text.size(), 703 * 8);
    QCOMPARE(words.text, expectedWords(data, 703));

    const QString image = syntheticImage(*rule);
    const IrMerge::Result merged = IrMerge::merge(image, words.text, *rule);
    QVERIFY2(merged.ok(), qPrintable(merged.error));
    QCOMPARE(merged.text.size(), image.size());
    // Characters 725..6348 (1-based).
    QCOMPARE(merged.text.left(724), image.left(724));
    // 724 = 362 bytes × 2, and 6348 − 724 = 5624 = 703 × 8.
    QCOMPARE(merged.text.mid(724, 6348 - 724), words.text);
    QCOMPARE(merged.text.mid(6348), image.mid(6348));
}

void TestWav::everyRuleKeepsImageLength_data()
{
    QTest::addColumn<QString>("effect");
    QTest::addColumn<int>("blockBytes");
    QTest::addColumn<int>("blockStartByte");

    // Block sizes and image byte offsets as the catalogue images lay them out.
    QTest::newRow("Basic") << "Basic IR Loader" << 3648 << 230;
    QTest::newRow("EQ") << "IR Loader + EQ" << 3528 << 230;
    QTest::newRow("Mirrow") << "Mirrow + IR Loader" << 2812 << 362;
    QTest::newRow("Zarp") << "Zarp + IR Loader" << 2812 << 370;
}

void TestWav::everyRuleKeepsImageLength()
{
    QFETCH(QString, effect);
    QFETCH(int, blockBytes);
    QFETCH(int, blockStartByte);

    const auto rule = IrMerge::ruleFor(effect);
    QVERIFY(rule);
    // Rule lengths are in hex characters, two per byte, and the block holds one 8-character word
    // per tap: 3648 bytes give 7296 characters and 912 taps, 3528 give 882, 2812 give 703.
    QCOMPARE(rule->blockLength(), blockBytes * 2);
    QCOMPARE(rule->prefixLength, blockStartByte * 2);

    // 1000 samples cover the largest tap count, 912.
    const QByteArray data = pcm24(rampSamples(1000));
    const IrMerge::Result words
        = IrMerge::convertIrData(WavReader::read(canonical24(data)).firstChannelSamples24, rule->taps);
    QVERIFY(words.ok());
    const QString image = syntheticImage(*rule);
    const IrMerge::Result merged = IrMerge::merge(image, words.text, *rule);
    QVERIFY2(merged.ok(), qPrintable(merged.error));
    QCOMPARE(merged.text.size(), image.size());
    QCOMPARE(merged.text.mid(blockStartByte * 2, blockBytes * 2), expectedWords(data, rule->taps));
}

void TestWav::catalogueImages_data()
{
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("resource");

    QTest::newRow("Basic") << "Basic IR Loader"
                           << ":/res/BASIC_IR_LOADER";
    QTest::newRow("EQ") << "IR Loader + EQ"
                        << ":/res/IR_LOADER_PLUS_EQ";
    QTest::newRow("Mirrow") << "Mirrow + IR Loader"
                            << ":/res/MIRROW_PLUS_IR_LOADER";
    QTest::newRow("Zarp") << "Zarp + IR Loader"
                          << ":/res/ZARP_PLUS_IR_LOADER";
}

void TestWav::catalogueImages()
{
    QFETCH(QString, effect);
    QFETCH(QString, resource);

    QFile file(resource);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(resource));
    // Only the first line of the resource is the image, trimmed of surrounding whitespace.
    const QString image = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n')).first().trimmed();
    const auto rule = IrMerge::ruleFor(effect);
    QVERIFY(rule);

    // The shipped image holds a unit impulse exactly where the words go.
    const QString block = image.mid(rule->prefixLength, rule->blockLength());
    QCOMPARE(block, QStringLiteral("FF800000") + QString(rule->blockLength() - 8, QLatin1Char('0')));

    // Exactly samplesTaken samples, at least as many as the rule's taps.
    const QByteArray data = pcm24(rampSamples(rule->samplesTaken));
    const IrMerge::Result words
        = IrMerge::convertIrData(WavReader::read(canonical24(data)).firstChannelSamples24, rule->taps);
    const IrMerge::Result merged = IrMerge::merge(image, words.text, *rule);
    QVERIFY2(merged.ok(), qPrintable(merged.error));
    QCOMPARE(merged.text.size(), image.size());
    QCOMPARE(merged.text.mid(rule->prefixLength, rule->blockLength()), expectedWords(data, rule->taps));
    QCOMPARE(merged.text.left(rule->prefixLength), image.left(rule->prefixLength));
    // suffixStart is a 1-based position, so suffixStart − 1 is the 0-based index of the first
    // character after the block, and everything from there must be unchanged.
    QCOMPARE(merged.text.mid(rule->suffixStart - 1), image.mid(rule->suffixStart - 1));
}

void TestWav::chunkLayouts_data()
{
    QTest::addColumn<QByteArray>("file");

    const QByteArray fmt = chunk("fmt ", fmtBody(1, 1, 48000, 24));
    const QByteArray data = chunk("data", pcm24(rampSamples(950)));
    // The length is given because the body holds NUL bytes that would end the literal; 18 = "INFO"
    // + "ISFT" + a 4-byte size of 6 + "editor".
    const QByteArray list = chunk("LIST", QByteArray("INFOISFT\x06\0\0\0editor", 18));
    const QByteArray odd = chunk("junk", "abcde"); // 5 bytes and a pad byte

    QTest::newRow("canonical") << riff({ fmt, data });
    QTest::newRow("LIST before fmt") << riff({ list, fmt, data });
    QTest::newRow("LIST after fmt") << riff({ fmt, list, data });
    QTest::newRow("LIST before and after fmt") << riff({ list, fmt, list, data, list });
    QTest::newRow("odd chunk with pad byte") << riff({ odd, fmt, odd, data });
    QTest::newRow("data before fmt") << riff({ data, fmt });
    // An 18-byte fmt whose extension size is 0 must read like the 16-byte form.
    QTest::newRow("fmt with 18 bytes") << riff({ chunk("fmt ", fmtBody(1, 1, 48000, 24) + le16(0)), data });
    QByteArray wrongRiffSize = riff({ list, fmt, data });
    // The RIFF size becomes 4, far less than the file, yet the chunks must still be read.
    qToLittleEndian<quint32>(4, wrongRiffSize.data() + 4);
    QTest::newRow("RIFF size wrong") << wrongRiffSize;
}

void TestWav::chunkLayouts()
{
    QFETCH(QByteArray, file);

    const QByteArray plainData = pcm24(rampSamples(950));
    const WavInfo info = WavReader::read(file);
    QVERIFY2(info.ok(), qPrintable(info.error));
    // Every layout holds the same 950 samples, 2850 bytes.
    QCOMPARE(info.dataSize, quint32(plainData.size()));
    QCOMPARE(info.sampleCount(), 950);

    const auto rule = IrMerge::ruleFor("IR Loader + EQ");
    const IrMerge::Result words = IrMerge::convertIrData(info.firstChannelSamples24, rule->taps);
    QCOMPARE(words.text, expectedWords(plainData, rule->taps));

    // The log reads the real chunks, whatever stands around them.
    const QStringList log = WavReader::headerLogLines(file);
    // Indices follow basicIrLoaderMerge's log: 2 the fmt ID, 4 the format, 9 the width, 10 the
    // data size, 11 the data bytes; LIST and junk chunks add no lines before them.
    QCOMPARE(log.value(2), "Subchunk ID: fmt ");
    QCOMPARE(log.value(4), "Audio format: 1");
    QCOMPARE(log.value(9), "Bits_per_sample: 24");
    QCOMPARE(log.value(10), "subchunk2size: 2850");
    QCOMPARE(log.value(11), "Audio data: " + QString::fromLatin1(plainData.toHex().toUpper()));

    // Streamed from a device, whatever the chunk order: the same header, and
    // only the frames taken.
    QBuffer device(&file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // The second argument caps the first-channel samples kept; frameCount and dataSize still
    // describe the whole data chunk.
    const WavInfo streamed = WavReader::read(device, rule->samplesTaken);
    QVERIFY2(streamed.ok(), qPrintable(streamed.error));
    QCOMPARE(streamed.firstChannelSamples24, info.firstChannelSamples24.mid(0, rule->samplesTaken));
    QCOMPARE(streamed.frameCount, 950);
    QCOMPARE(streamed.dataSize, info.dataSize);
    QCOMPARE(streamed.headerLog.mid(0, 11), log.mid(0, 11));
    // Streamed, the data line shows only the bytes of the samples kept, samplesTaken × 3.
    QCOMPARE(streamed.headerLog.value(11),
        "Audio data: " + QString::fromLatin1(plainData.left(rule->samplesTaken * 3).toHex().toUpper()));
}

void TestWav::stereoTakesFirstChannel()
{
    const QList<qint32> left = rampSamples(920);
    QByteArray interleaved;
    for (qint32 s : left)
        interleaved += pcm24({ s }) + QByteArray::fromHex("ABCDEF");
    const QByteArray file = riff({ chunk("fmt ", fmtBody(1, 2, 48000, 24)), chunk("data", interleaved) });

    const WavInfo info = WavReader::read(file);
    QVERIFY2(info.ok(), qPrintable(info.error));
    QCOMPARE(info.channels, quint16(2));
    QCOMPARE(info.blockAlign, quint16(6));
    QCOMPARE(info.firstChannelSamples24, left);

    const IrMerge::Result words = IrMerge::convertIrData(info.firstChannelSamples24, 912);
    QCOMPARE(words.text, expectedWords(pcm24(left), 912));

    // Four channels of 32 bits: the first one only.
    QByteArray quad;
    for (int i = 0; i < 4; ++i)
        quad += QByteArray::fromHex("78563412") + QByteArray::fromHex("00000080").repeated(3);
    const WavInfo info4 = WavReader::read(riff({ chunk("fmt ", fmtBody(1, 4, 48000, 32)), chunk("data", quad) }));
    QVERIFY2(info4.ok(), qPrintable(info4.error));
    QCOMPARE(info4.firstChannelSamples24, QList<qint32>(4, 0x123456));
}

void TestWav::shortAndTruncatedFiles()
{
    const auto rule = IrMerge::ruleFor("Basic IR Loader");

    // Too few samples: read, but the conversion refuses and says how many.
    const WavInfo shortInfo = WavReader::read(canonical24(pcm24(rampSamples(500))));
    QVERIFY(shortInfo.ok());
    QCOMPARE(shortInfo.sampleCount(), 500);
    const IrMerge::Result refused = IrMerge::convertIrData(shortInfo.firstChannelSamples24, rule->taps);
    QVERIFY(!refused.ok());
    QVERIFY(refused.text.isEmpty());
    QVERIFY2(refused.error.contains("500") && refused.error.contains("912"), qPrintable(refused.error));

    // The file ends in the middle of the data: only whole frames count.
    QByteArray cut = canonical24(pcm24(rampSamples(912)));
    // The data holds 912 × 3 = 2736 bytes; chopping 2435 leaves 301, that is 100 whole frames and
    // one stray byte.
    cut.chop(912 * 3 - 301);
    const WavInfo cutInfo = WavReader::read(cut);
    QVERIFY(cutInfo.ok());
    QVERIFY(cutInfo.dataTruncated);
    // dataSize keeps the declared size; only dataTruncated and the sample count show the cut.
    QCOMPARE(cutInfo.dataSize, quint32(912 * 3));
    QCOMPARE(cutInfo.sampleCount(), 100);
    QVERIFY(!IrMerge::convertIrData(cutInfo.firstChannelSamples24, rule->taps).ok());
    // The data line shows all 301 bytes present, stray byte included: 12 + 602 characters.
    QCOMPARE(WavReader::headerLogLines(cut).last().size(), int(qstrlen("Audio data: ")) + 301 * 2);

    // Exactly enough samples is fine.
    const WavInfo exact = WavReader::read(canonical24(pcm24(rampSamples(912))));
    QVERIFY(IrMerge::convertIrData(exact.firstChannelSamples24, rule->taps).ok());
}

void TestWav::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("file");

    const QByteArray data = chunk("data", pcm24(rampSamples(10)));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("Hello, this is not a sound file at all.");
    // The length is given because the size field holds NUL bytes.
    QTest::newRow("RIFF but not WAVE") << QByteArray("RIFF\x04\0\0\0AVI ", 12);
    QTest::newRow("no fmt") << riff({ data });
    QTest::newRow("no data") << riff({ chunk("fmt ", fmtBody(1, 1, 48000, 24)) });
    // 14 bytes end before the bits-per-sample field.
    QTest::newRow("fmt too short") << riff({ chunk("fmt ", fmtBody(1, 1, 48000, 24).left(14)), data });
    QTest::newRow("8-bit PCM") << riff({ chunk("fmt ", fmtBody(1, 1, 48000, 8)), data });
    QTest::newRow("ADPCM") << riff({ chunk("fmt ", fmtBody(2, 1, 48000, 24)), data });
    QTest::newRow("24-bit float") << riff({ chunk("fmt ", fmtBody(3, 1, 48000, 24)), data });
    QTest::newRow("64-bit float") << riff({ chunk("fmt ", fmtBody(3, 1, 48000, 64)), data });
    QTest::newRow("no channels") << riff({ chunk("fmt ", fmtBody(1, 0, 48000, 24)), data });
    // Bytes 12–13 of the fmt body are the block align; stereo 24-bit needs 6, and this sets 3.
    QTest::newRow("block align too small")
        << riff({ chunk("fmt ", fmtBody(1, 2, 48000, 24).replace(12, 2, le16(3))), data });
    // Differs from the standard tail only in its last byte.
    QTest::newRow("extensible, other GUID") << riff(
        { chunk("fmt ", extensibleFmtBody(1, 1, 48000, 24, QByteArray::fromHex("000000001000800000AA00389B72"))),
            data });
    // Format tag 0xFFFE without the 22-byte extension it calls for.
    QTest::newRow("extensible, fmt of 18 bytes")
        << riff({ chunk("fmt ", fmtBody(0xFFFE, 1, 48000, 24) + le16(0)), data });
    // Sub-format code 6 in an otherwise valid extensible body.
    QTest::newRow("extensible, A-law") << riff({ chunk("fmt ", extensibleFmtBody(6, 1, 48000, 24)), data });
}

void TestWav::refusedFiles()
{
    QFETCH(QByteArray, file);
    const WavInfo info = WavReader::read(file);
    QVERIFY(!info.ok());
    // A refused file yields no samples, so nothing partial can reach the conversion.
    QVERIFY(info.firstChannelSamples24.isEmpty());
    WavReader::headerLogLines(file); // logs what it can, without reading past the end
}

void TestWav::anyPrefixOfAFileIsSafe()
{
    // Every cut of a file with extra chunks reads without touching bytes
    // beyond the cut (a sanitizer build catches any slip).
    const QByteArray full = riff({ chunk("LIST", "abc"), chunk("fmt ", extensibleFmtBody(1, 2, 44100, 32)),
        chunk("data", QByteArray(8 * 20, '\x11')), chunk("LIST", "x") });
    for (qsizetype n = 0; n <= full.size(); ++n) {
        // The copy ends its buffer at n, so a read past the cut leaves the allocation.
        const QByteArray cut(full.constData(), n); // a deep copy of exactly n bytes
        const WavInfo info = WavReader::read(cut);
        WavReader::headerLogLines(cut);
        // An accepted prefix may count only frames that fit in it, 8 bytes each.
        if (info.ok())
            QVERIFY(info.sampleCount() * 8 <= n);
    }
    // The whole file gives all 20 frames despite the trailing LIST chunk.
    QCOMPARE(WavReader::read(full).sampleCount(), 20);
}

void TestWav::mergeRefusals()
{
    const auto rule = IrMerge::ruleFor("Zarp + IR Loader");
    QVERIFY(rule);
    QVERIFY(!IrMerge::ruleFor("Plain Delay"));
    QVERIFY(!IrMerge::ruleFor(QString()));

    // One word of zeros per tap, exactly blockLength characters.
    const QString words(rule->taps * 8, QLatin1Char('0'));
    const QString image = syntheticImage(*rule);
    QVERIFY(IrMerge::merge(image, words, *rule).ok());

    // Words that do not fill the block would shift the rest of the image.
    const IrMerge::Result fewer = IrMerge::merge(image, words.left(words.size() - 8), *rule);
    // One word short, one word long and no words are all refused, and a refusal carries no text.
    QVERIFY(!fewer.ok());
    QVERIFY(fewer.text.isEmpty());
    QVERIFY(!IrMerge::merge(image, words + "00000000", *rule).ok());
    QVERIFY(!IrMerge::merge(image, QString(), *rule).ok());

    // An image that ends inside the block cannot take the words.
    QVERIFY(!IrMerge::merge(image.left(rule->suffixStart - 2), words, *rule).ok());
    // Ending right after the block is fine: nothing follows.
    const IrMerge::Result tight = IrMerge::merge(image.left(rule->suffixStart - 1), words, *rule);
    // left(suffixStart − 2) ends one character inside the block; left(suffixStart − 1) ends on its
    // last character, and the merged text keeps that length.
    QVERIFY(tight.ok());
    QCOMPARE(tight.text.size(), rule->suffixStart - 1);

    // No samples at all is refused too.
    QVERIFY(!IrMerge::convertIrData({}, rule->taps).ok());
}

namespace {

// The process's peak resident size in KiB (VmHWM).
qint64 peakResidentKiB()
{
    // A failed open, or no VmHWM line, returns -1, which largeFileStreams rejects.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Lowers the peak to the present size, so that growth from here is measured
// rather than hidden under an earlier peak. Without it the check is weaker,
// not wrong.
void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // A failed open is ignored and leaves the peak where it was.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A mono 24-bit file of `dataBytes` bytes of samples, `leading` first, the
// rest filler; the header declares the real data size.
bool writeLargeWav(const QString &path, const QList<qint32> &leading, qint64 dataBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // 12 bytes of RIFF header, a 24-byte fmt chunk, then the data ID and size: 44 bytes.
    const QByteArray header = riff({ chunk("fmt ", fmtBody(1, 1, 48000, 24)) }) + "data" + le32(quint32(dataBytes));
    QByteArray head = header;
    // riff() sized the file as ending after fmt; the copy's RIFF size is set to 36 + dataBytes to
    // cover the data written below.
    qToLittleEndian<quint32>(quint32(header.size() - 8 + dataBytes), head.data() + 4);
    if (file.write(head) != head.size())
        return false;
    const QByteArray first = pcm24(leading);
    if (file.write(first) != first.size())
        return false;
    const QByteArray block(4 * 1024 * 1024, '\x11');
    // Filler goes out in 4 MiB blocks, the last cut to what is left, so memory stays at one block;
    // if leading already fills dataBytes, nothing more is written.
    for (qint64 left = dataBytes - first.size(); left > 0; left -= block.size()) {
        const qint64 n = qMin<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
    }
    return true;
}

} // namespace

void TestWav::largeFileStreams()
{
    // A long recording: only the impulse response's first samples are read.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    // 35,000,000 frames × 3 bytes.
    const qint64 dataBytes = qint64(35) * 1000 * 1000 * 3; // 105 MB, 35 million frames
    const QList<qint32> ramp = rampSamples(912);
    QVERIFY(writeLargeWav(path, ramp, dataBytes));

    // Resetting first makes growthKiB measure only the read below.
    resetPeakResident();
    const qint64 peakBefore = peakResidentKiB();
    QElapsedTimer clock;
    clock.start();
    const WavInfo info = WavReader::readFile(path, 912);
    const qint64 ms = clock.elapsed();
    const qint64 growthKiB = peakResidentKiB() - peakBefore;

    QVERIFY2(info.ok(), qPrintable(info.error));
    QCOMPARE(info.firstChannelSamples24, ramp);
    QCOMPARE(info.dataSize, quint32(dataBytes));
    QCOMPARE(info.frameCount, qint64(35) * 1000 * 1000);
    // The file is the 44-byte header plus the data.
    QCOMPARE(info.fileSize, 44 + dataBytes);
    QVERIFY(!info.dataTruncated);
    QCOMPARE(info.headerLog.value(10), QStringLiteral("subchunk2size: 105000000"));
    QCOMPARE(info.headerLog.value(11), "Audio data: " + QString::fromLatin1(pcm24(ramp).toHex().toUpper()));
    QVERIFY(peakBefore > 0);
    // 32 MiB is far below the file's 105 MB, so loading the whole file would fail here.
    QVERIFY2(growthKiB < 32 * 1024,
        qPrintable(QStringLiteral("peak memory grew by %1 KiB in %2 ms").arg(growthKiB).arg(ms)));
}

void TestWav::fileLimits_data()
{
    QTest::addColumn<qint64>("size"); // on disk, made sparse; 0: a link to /dev/zero
    QTest::addColumn<QString>("error"); // "%1" stands for the path

    // The exact limit passes and one byte more fails, with the message checked word for word.
    QTest::newRow("exactly the limit") << WavReader::MaxFileBytes << QString();
    QTest::newRow("one byte over") << WavReader::MaxFileBytes + 1 << QStringLiteral("\"%1\" is larger than 256 MiB");
    QTest::newRow("link to /dev/zero") << qint64(0)
                                       << QStringLiteral("\"%1\" is a character device, not a regular file");
}

void TestWav::fileLimits()
{
    QFETCH(qint64, size);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ir.wav"));
    // Size 0 selects the /dev/zero link, which must be refused by file type, not by size.
    if (size == 0) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        // A valid header and 912 samples first, so the enlarged file still begins with readable
        // samples.
        QVERIFY(writeLargeWav(path, rampSamples(912), 912 * 3));
        QFile file(path);
        QVERIFY(file.resize(size)); // a hole: costs no disk
        QFile patch(path);
        QVERIFY(patch.open(QIODevice::ReadWrite));
        QVERIFY(patch.seek(40));
        // Offset 40 is the data chunk's size field in the 44-byte header; setting it to size − 44
        // makes the declared data reach the end of the file, while the RIFF size stays as written.
        QCOMPARE(patch.write(le32(quint32(size - 44))), 4);
    }

    const WavInfo info = WavReader::readFile(path, 912);
    // The expected message has the path filled in; the limit row expects no error and the ramp's
    // first 912 samples.
    QCOMPARE(info.error, error.isEmpty() ? QString() : error.arg(path));
    QCOMPARE(info.firstChannelSamples24, error.isEmpty() ? rampSamples(912) : QList<qint32>());
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestWav)
#include "tst_wav.moc"
