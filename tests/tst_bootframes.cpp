/*
 * Checks the bootloader frames and how a firmware image is cut for sending. Commands are a byte
 * followed by its complement, and address and data frames end in an XOR checksum. The
 * firmware-number record and read-length frames exist only for a narrow range of inputs.
 * FirmwareImage splits an image into 256-byte chunks at consecutive flash addresses, and it
 * rejects an empty image or one that reaches into the record's page.
 */
#include "firmware/BootloaderFrames.h"
#include "firmware/FirmwareImage.h"

#include <QtTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Bytes that differ from chunk to chunk, so a misplaced cut shows.
QByteArray patternImage(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 31 + i / 256) & 0xFF);
    return image;
}

} // namespace

class TestBootFrames : public QObject
{
    Q_OBJECT

private slots:
    void commandFrames();
    void addressFrame_data();
    void addressFrame();
    void dataFrame_data();
    void dataFrame();
    void firmwareRecord_data();
    void firmwareRecord();
    void readMemoryLength_data();
    void readMemoryLength();
    void workedExampleImage();
    void multipleOf256();
    void imageSizeLimits_data();
    void imageSizeLimits();
};

void TestBootFrames::commandFrames()
{
    // Each command is a byte followed by its bitwise complement: 31 and CE, 43 and BC, 21 and DE,
    // and 11 and EE all XOR to FF, as do FF and 00.
    QCOMPARE(BootloaderFrames::writeMemoryCommand(), hex("31CE"));
    QCOMPARE(BootloaderFrames::eraseMemoryCommand(), hex("43BC"));
    QCOMPARE(BootloaderFrames::globalEraseRequest(), hex("FF00"));
    QCOMPARE(BootloaderFrames::goCommand(), hex("21DE"));
    QCOMPARE(BootloaderFrames::readMemoryCommand(), hex("11EE"));
    QCOMPARE(BootloaderFrames::ack, quint8(0x79));
    QCOMPARE(BootloaderFrames::nack, quint8(0x1F));
}

void TestBootFrames::addressFrame_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QByteArray>("frame");

    // Four address bytes, most significant first, then their XOR: 08^00^00^00 gives 08, and
    // 08^01^FC^00 gives F5.
    QTest::newRow("start of flash") << 0x08000000u << hex("0800000008");
    QTest::newRow("firmware-number record") << 0x0801FC00u << hex("0801FC00F5");
    QTest::newRow("second chunk") << 0x08000100u << hex("0800010009");
    QTest::newRow("last chunk of the worked example") << 0x0800A100u << hex("0800A100A9");
    // Four FF bytes cancel out, so the checksum is 00.
    QTest::newRow("all bytes set") << 0xFFFFFFFFu << hex("FFFFFFFF00");
}

void TestBootFrames::addressFrame()
{
    QFETCH(quint32, address);
    QFETCH(QByteArray, frame);

    QCOMPARE(BootloaderFrames::addressFrame(address), frame);
    // The checksum on its own must equal the frame's last byte.
    QCOMPARE(BootloaderFrames::addressChecksum(address), quint8(frame.at(4)));
}

void TestBootFrames::dataFrame_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("frame");

    // Count minus one, then the bytes, then the XOR of the count byte and every data byte: 00^AB =
    // AB, and 01^01^02 = 02.
    QTest::newRow("one byte") << hex("AB") << hex("00ABAB");
    QTest::newRow("two bytes") << hex("0102") << hex("01010202");
    // 256 bytes give a count byte of FF; 256 FF bytes XOR to 00, so both full chunks end in FF.
    QTest::newRow("full chunk of zeros") << QByteArray(256, '\0') << hex("FF") + QByteArray(256, '\0') + hex("FF");
    QTest::newRow("full chunk of FF") << QByteArray(256, '\xFF') << hex("FF") + QByteArray(256, '\xFF') + hex("FF");
    // 140 bytes: N-1 is 8B; the XOR of 0x00..0x8B is 0x00, so the checksum is 8B.
    QByteArray ramp;
    for (int i = 0; i < 140; ++i)
        ramp += char(i);
    QTest::newRow("140-byte ramp") << ramp << hex("8B") + ramp + hex("8B");
}

void TestBootFrames::dataFrame()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, frame);

    QCOMPARE(BootloaderFrames::dataFrame(data), frame);
    QCOMPARE(BootloaderFrames::dataChecksum(data), quint8(frame.back()));
}

void TestBootFrames::firmwareRecord_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("record");

    // The record is the data frame of eight bytes: 07, seven zeros, n, then 07^n, so 1 gives 06
    // and 4 gives 03.
    QTest::newRow("1") << 1 << hex("07000000000000000106");
    QTest::newRow("2") << 2 << hex("07000000000000000205");
    QTest::newRow("3") << 3 << hex("07000000000000000304");
    QTest::newRow("4") << 4 << hex("07000000000000000403");
    // Only 1 to 4 have a record; any other value gives an empty array.
    QTest::newRow("0 has no record") << 0 << QByteArray();
    QTest::newRow("5 has no record") << 5 << QByteArray();
    QTest::newRow("negative") << -1 << QByteArray();
}

void TestBootFrames::firmwareRecord()
{
    QFETCH(int, n);
    QFETCH(QByteArray, record);

    QCOMPARE(BootloaderFrames::firmwareRecord(n), record);
}

void TestBootFrames::readMemoryLength_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("frame");

    // Count minus one, then its complement: 140 gives 8B, and 8B^FF = 74.
    QTest::newRow("1 byte") << 1 << hex("00FF");
    QTest::newRow("140 bytes") << 140 << hex("8B74");
    QTest::newRow("256 bytes") << 256 << hex("FF00");
    // The refused counts are the two whose count minus one falls outside 00 to FF; they give an
    // empty array.
    QTest::newRow("0 bytes refused") << 0 << QByteArray();
    QTest::newRow("257 bytes refused") << 257 << QByteArray();
}

void TestBootFrames::readMemoryLength()
{
    QFETCH(int, count);
    QFETCH(QByteArray, frame);

    QCOMPARE(BootloaderFrames::readMemoryLengthFrame(count), frame);
}

void TestBootFrames::workedExampleImage()
{
    // 41356 = 161 × 256 + 140, which gives 161 full chunks and a 140-byte last one, 162 in all.
    const QByteArray bytes = patternImage(41356);
    const FirmwareImage image(bytes);
    QVERIFY2(image.isValid(), qPrintable(image.errorText()));
    QCOMPARE(image.size(), 41356);
    QCOMPARE(image.fullChunkCount(), 161);
    QCOMPARE(image.lastChunkSize(), 140);
    QCOMPARE(image.chunkCount(), 162);
    QCOMPARE(image.hex().size(), 41356 * 2);
    // The hex text is upper case, two characters per byte.
    QCOMPARE(image.hex().left(8), QString::fromLatin1(bytes.left(4).toHex().toUpper()));

    QByteArray joined;
    for (int i = 0; i < image.chunkCount(); ++i) {
        const QByteArray chunk = image.chunk(i);
        QCOMPARE(chunk.size(), i < 161 ? 256 : 140);
        // Chunk i sits at 0x08000000 + 256 × i; for the last chunk, 161 × 256 = 0xA100 gives
        // 0x0800A100.
        QCOMPARE(image.chunkAddress(i), 0x08000000u + 256u * quint32(i));
        QCOMPARE(image.chunkHex(i), QString::fromLatin1(chunk.toHex().toUpper()));
        joined += chunk;
    }
    QCOMPARE(joined, bytes);
    QCOMPARE(image.chunkAddress(161), 0x0800A100u);

    const QByteArray lastFrame = image.chunkDataFrame(161);
    // 142 bytes: the count byte 8B (140 - 1), the 140 data bytes and the checksum.
    QCOMPARE(lastFrame.size(), 142);
    QCOMPARE(quint8(lastFrame.front()), quint8(0x8B));
    QCOMPARE(lastFrame.mid(1, 140), bytes.right(140));
    QCOMPARE(quint8(image.chunkDataFrame(0).front()), quint8(0xFF));

    // Indexes outside 0 to 161 give empty results.
    QVERIFY(image.chunk(162).isEmpty());
    QVERIFY(image.chunk(-1).isEmpty());
    QVERIFY(image.chunkDataFrame(162).isEmpty());
}

void TestBootFrames::multipleOf256()
{
    const QByteArray bytes = patternImage(40960); // 160 chunks exactly
    const FirmwareImage image(bytes);
    QVERIFY(image.isValid());
    QCOMPARE(image.fullChunkCount(), 160);
    // With no remainder there is no empty trailing chunk: the last size reads 0 and the count
    // stays 160.
    QCOMPARE(image.lastChunkSize(), 0);
    QCOMPARE(image.chunkCount(), 160);
    QCOMPARE(image.chunk(159), bytes.right(256));
    QCOMPARE(quint8(image.chunkDataFrame(159).front()), quint8(0xFF));
    QVERIFY(image.chunk(160).isEmpty());

    // A one-byte image is a single chunk framed as 00, then 5A, then 00^5A = 5A.
    const FirmwareImage one(QByteArray(1, '\x5A'));
    QCOMPARE(one.chunkCount(), 1);
    QCOMPARE(one.chunkDataFrame(0), hex("005A5A"));
}

void TestBootFrames::imageSizeLimits_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("empty") << 0 << false;
    // 130048 = 508 × 256, and 0x08000000 + 130048 = 0x0801FC00, the record's address above, so the
    // largest accepted image fills every chunk before that page.
    QTest::newRow("up to the record page") << 130048 << true;
    QTest::newRow("into the record page") << 130049 << false;
    QTest::newRow("full chunk table") << 131072 << false;
    QTest::newRow("beyond the chunk table") << 131073 << false;
    QTest::newRow("far too large") << (1 << 20) << false;
}

void TestBootFrames::imageSizeLimits()
{
    QFETCH(int, size);
    QFETCH(bool, accepted);

    const FirmwareImage image(QByteArray(size, '\x01'));
    QCOMPARE(image.isValid(), accepted);
    if (accepted) {
        QCOMPARE(image.chunkCount(), 508);
        // The last chunk ends exactly where the record's page begins.
        QCOMPARE(image.chunkAddress(image.chunkCount() - 1) + 256, BootloaderFrames::firmwareNumberAddress);
    } else {
        // A refused image gives a reason and no chunks at all.
        QVERIFY(!image.errorText().isEmpty());
        QCOMPARE(image.chunkCount(), 0);
        QVERIFY(image.chunk(0).isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestBootFrames)
#include "tst_bootframes.moc"
