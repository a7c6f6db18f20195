// The simulated system bootloader over the simulated bridge at even parity:
// synchronisation, Get / Get Version / Get ID, Write and Read Memory, the
// erases, Go back into the pedal's firmware, and NACKs for bad or injected
// frames.

#include "sim/SimulatedBackend.h"
#include "sim/VirtualClock.h"
#include "support/SimBridgeRig.h"
#include "transport/UsbBackend.h"

#include <QFile>
#include <QtTest>

namespace {

// Puts the pedal straight into its bootloader with the host at even parity and no effect images,
// so each test can begin with sync(); only flashesShippedFirmwareLikeTheEditor also goes the way
// in from the firmware side.
struct Rig : SimBridgeRig
{
    Rig()
        : SimBridgeRig([](int) { return std::optional<QByteArray>(); }, FT_PARITY_EVEN, 0, 10)
    {
        backend.pedal().enterBootloaderNow();
    }
    SimulatedBootloader &bootloader() { return backend.pedal().bootloader(); }
    // The bootloader locks on with one 7F and answers 79; the other commands stay unanswered until
    // this has run.
    void sync() { QCOMPARE(ask(QByteArray::fromHex("7F")), QByteArray::fromHex("79")); }
};

// Builds the address frame: four big-endian bytes, then their XOR. For 0x0801FC00 that is 08 01 FC
// 00 and 08^01^FC^00 = F5.
QByteArray addressFrame(quint32 address)
{
    QByteArray f;
    for (int shift = 24; shift >= 0; shift -= 8)
        f.append(char((address >> shift) & 0xFF));
    f.append(char(f.at(0) ^ f.at(1) ^ f.at(2) ^ f.at(3)));
    return f;
}

// Builds the data frame: N-1, the bytes, then the XOR of N-1 and every byte. Eight bytes ending in
// 04 give 07 ... 04 and checksum 07^04 = 03. The count fits one byte only for 1 to 256 bytes.
QByteArray dataFrame(const QByteArray &data)
{
    QByteArray f(1, char(data.size() - 1));
    quint8 x = quint8(data.size() - 1);
    for (char c : data)
        x ^= quint8(c);
    f += data;
    f.append(char(x));
    return f;
}

// Gives fixed contents for a count and seed. Different seeds differ, so a rewrite or a read can be
// told apart. Seed 1 starts 0D 14 1B.
QByteArray pattern(int count, int seed)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
    return bytes;
}

const QByteArray Ack = hex("79");
const QByteArray Nack = hex("1F");

// Write Memory the way the editor sends it: 31, CE, the address frame in one
// write, then N-1, the data, and the checksum as three writes.
QByteArray writeMemory(Rig &rig, quint32 address, const QByteArray &data)
{
    QByteArray answers;
    // With no wait, 31 gets no answer on its own. A successful write therefore returns exactly
    // three ACKs: after CE, after the address and after the checksum.
    answers += rig.ask(hex("31"), 0);
    answers += rig.ask(hex("CE"));
    answers += rig.ask(addressFrame(address));
    const QByteArray frame = dataFrame(data);
    // The count and data draw no answer, so they are sent without waiting. The longer wait on the
    // checksum covers programming.
    rig.send(frame.left(1));
    rig.send(frame.mid(1, data.size()));
    answers += rig.ask(frame.right(1), 40);
    return answers;
}

// Success returns three ACKs followed by the bytes. The count goes as N-1 and its complement, so
// 256 bytes send FF 00.
QByteArray readMemory(Rig &rig, quint32 address, int count)
{
    QByteArray answers = rig.ask(hex("11EE"));
    answers += rig.ask(addressFrame(address));
    answers += rig.ask(QByteArray(1, char(count - 1)) + QByteArray(1, char((count - 1) ^ 0xFF)), 40);
    return answers;
}

} // namespace

class TestSimBootloader : public QObject
{
    Q_OBJECT

private slots:
    void synchronisesAndIdentifies();
    void writeAndReadBack();
    void rejectsBadFrames_data();
    void rejectsBadFrames();
    void globalEraseAnswersWhenDone();
    void pageAndExtendedErase();
    void goStartsFirmwareWithFlashedNumber();
    void injectedNackOnChosenDataFrame();
    void flashesShippedFirmwareLikeTheEditor();
};

void TestSimBootloader::synchronisesAndIdentifies()
{
    Rig rig;
    // Nothing but 7F gets an answer before synchronisation.
    QCOMPARE(rig.ask(hex("0600")), QByteArray());
    rig.sync();
    // A second 7F is an unknown command.
    QCOMPARE(rig.ask(hex("7F")), Nack);
    // 07 says eight bytes follow: the version 22 and seven command codes, the last being 43 for
    // erase.
    QCOMPARE(rig.ask(hex("00FF")), hex("79 07 22 00 01 02 11 21 31 43 79"));
    QCOMPARE(rig.ask(hex("01FE")), hex("79 22 00 00 79"));
    // 01 says two ID bytes follow.
    QCOMPARE(rig.ask(hex("02FD")), hex("79 01 04 10 79"));
    // Wrong complement, and a command the bootloader does not know.
    QCOMPARE(rig.ask(hex("0200")), Nack);
    QCOMPARE(rig.ask(hex("55AA")), Nack);
    rig.bootloader().advertiseExtendedErase = true;
    // With the flag set, the list names 44 in place of 43.
    QCOMPARE(rig.ask(hex("00FF")), hex("79 07 22 00 01 02 11 21 31 44 79"));
}

void TestSimBootloader::writeAndReadBack()
{
    Rig rig;
    rig.sync();
    const QByteArray chunk = pattern(256, 1);
    QCOMPARE(writeMemory(rig, 0x08000000, chunk), hex("797979"));
    const QByteArray tail = pattern(140, 2);
    // 0x08000100 is 256 bytes on, so the two writes are contiguous.
    QCOMPARE(writeMemory(rig, 0x08000100, tail), hex("797979"));
    // The firmware-number record: address checksum F5, data checksum 07^n.
    QCOMPARE(addressFrame(0x0801FC00), hex("0801FC00F5"));
    QCOMPARE(dataFrame(hex("0000000000000004")), hex("07000000000000000403"));
    QCOMPARE(writeMemory(rig, 0x0801FC00, hex("0000000000000004")), hex("797979"));
    QCOMPARE(rig.bootloader().firmwareRecord(), 4);

    QCOMPARE(readMemory(rig, 0x08000000, 256), hex("7979") + Ack + chunk);
    QCOMPARE(readMemory(rig, 0x08000100, 140), hex("7979") + Ack + tail);
    // 0x0800018C is 0x08000100 + 140, the first byte past the tail, which reads as erased.
    QCOMPARE(rig.bootloader().readFlash(0x0800018C, 4), hex("FFFFFFFF"));
}

void TestSimBootloader::rejectsBadFrames_data()
{
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<QByteArray>("answers");

    // The right checksum of 08 00 00 00 is 08, not 09.
    QTest::newRow("address checksum") << hex("31CE") + hex("0800000009") << hex("79") + Nack;
    // One byte below the start of flash.
    QTest::newRow("address before flash") << hex("31CE") + addressFrame(0x07FFFFFF) << hex("79") + Nack;
    QTest::newRow("address after flash") << hex("11EE") + addressFrame(0x08020000) << hex("79") + Nack;
    QTest::newRow("go outside flash") << hex("21DE") + addressFrame(0x20000000) << hex("79") + Nack;
    QByteArray badData = dataFrame(pattern(16, 3));
    badData[badData.size() - 1] = char(badData.at(badData.size() - 1) ^ 1);
    QTest::newRow("data checksum") << hex("31CE") + addressFrame(0x08000000) + badData << hex("7979") + Nack;
    // 0x0801FFF0 + 32 ends past 0x08020000, which the rows treat as the first address beyond
    // flash.
    QTest::newRow("write past the end") << hex("31CE") + addressFrame(0x0801FFF0) + dataFrame(pattern(32, 4))
                                        << hex("7979") + Nack;
    QTest::newRow("read count complement")
        << hex("11EE") + addressFrame(0x08000000) + hex("FF01") << hex("7979") + Nack;
    // 256 bytes from 0x0801FF80 run to 0x08020080.
    QTest::newRow("read past the end") << hex("11EE") + addressFrame(0x0801FF80) + hex("FF00") << hex("7979") + Nack;
    // One page (N = 0), page 01; its checksum should be 01.
    QTest::newRow("erase page checksum") << hex("43BC") + hex("000100") << hex("79") + Nack;
    // The checksum is right, but page 0x80 = 128 of 1024 bytes starts at 0x20000, beyond flash.
    QTest::newRow("erase page beyond flash") << hex("43BC") + hex("008080") << hex("79") + Nack;
    // A global erase takes FF 00 only.
    QTest::newRow("global erase tail") << hex("43BC") + hex("FF01") << hex("79") + Nack;
}

void TestSimBootloader::rejectsBadFrames()
{
    QFETCH(QByteArray, frames);
    QFETCH(QByteArray, answers);

    Rig rig;
    rig.sync();
    QCOMPARE(rig.ask(frames, 40), answers);
    // The bootloader is back at a command boundary afterwards.
    QCOMPARE(rig.ask(hex("02FD")), hex("79 01 04 10 79"));
}

void TestSimBootloader::globalEraseAnswersWhenDone()
{
    Rig rig;
    // A slow mass erase, so that its busy time is plain to see.
    rig.bootloader().massEraseNs = 300'000'000;
    rig.sync();
    QCOMPARE(writeMemory(rig, 0x08004000, pattern(64, 5)), hex("797979"));
    // Programming over programmed flash fails.
    QCOMPARE(writeMemory(rig, 0x08004000, pattern(64, 6)), hex("7979") + Nack);

    QCOMPARE(rig.ask(hex("43BC")), Ack);
    rig.send(hex("FF00"));
    // At 250 ms of a 300 ms erase, no answer yet.
    rig.wait(250);
    QCOMPARE(rig.readAll(), QByteArray());
    // Bytes sent while it erases are lost.
    QCOMPARE(rig.ask(hex("02FD")), QByteArray());
    // The total time now passes 300 ms, so the erase's ACK has come.
    rig.wait(60);
    QCOMPARE(rig.readAll(), Ack);
    QVERIFY(rig.bootloader().flashIsErasedAt(SimulatedBootloader::FlashStart, int(SimulatedBootloader::FlashSize)));
    QCOMPARE(writeMemory(rig, 0x08004000, pattern(64, 6)), hex("797979"));
}

void TestSimBootloader::pageAndExtendedErase()
{
    Rig rig;
    rig.bootloader().pageEraseNs = 2'000'000;
    rig.bootloader().massEraseNs = 300'000'000;
    rig.sync();
    // 256 bytes at the start of each of pages 0 to 3, 1024 bytes apart.
    for (int page = 0; page < 4; ++page)
        QCOMPARE(writeMemory(rig, 0x08000000 + page * 1024, pattern(256, page)), hex("797979"));
    // Pages 0 and 2 with the erase command: N = 1, pages, checksum 1^0^2.
    QCOMPARE(rig.ask(hex("43BC") + hex("01000203"), 20), hex("7979"));
    QVERIFY(rig.bootloader().flashIsErasedAt(0x08000000, 1024));
    QVERIFY(!rig.bootloader().flashIsErasedAt(0x08000400, 256));
    QVERIFY(rig.bootloader().flashIsErasedAt(0x08000800, 1024));
    // Page 1 with the extended erase: N = 0000, page 0001, checksum 01.
    QCOMPARE(rig.ask(hex("44BB") + hex("0000000101"), 20), hex("7979"));
    QVERIFY(rig.bootloader().flashIsErasedAt(0x08000400, 1024));
    // Page 3 is untouched by either page erase.
    QVERIFY(!rig.bootloader().flashIsErasedAt(0x08000C00, 256));
    // Mass erase with the extended erase: FFFF and checksum 00.
    QCOMPARE(rig.ask(hex("44BB") + hex("FFFF00"), 400), hex("7979"));
    QVERIFY(rig.bootloader().flashIsErasedAt(0x08000C00, 1024));
}

void TestSimBootloader::goStartsFirmwareWithFlashedNumber()
{
    Rig rig;
    // The pedal starts at 3 and the flashed record says 4, so the later answer of 4 can only come
    // from flash.
    rig.backend.pedal().setFirmwareVersion(3);
    rig.sync();
    QCOMPARE(writeMemory(rig, 0x08000000, pattern(256, 9)), hex("797979"));
    QCOMPARE(writeMemory(rig, 0x0801FC00, hex("0000000000000004")), hex("797979"));

    // Go as the editor sends it: 21, DE, then the address one byte a write.
    QCOMPARE(rig.ask(hex("21")), QByteArray());
    QCOMPARE(rig.ask(hex("DE")), Ack);
    const QByteArray address = addressFrame(0x08000000);
    for (int i = 0; i < 4; ++i)
        rig.send(address.mid(i, 1));
    QCOMPARE(rig.ask(address.right(1)), Ack);
    rig.wait(10);
    // Within 10 ms of Go's last ACK, the pedal has left the bootloader.
    QVERIFY(!rig.backend.pedal().inBootloader());

    // The firmware talks at no parity, so the host must switch back before asking.
    rig.dev->setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
    QCOMPARE(rig.ask(hex("0600"), 200), QByteArray("255\r\n255\r\n255\r\n4\r\n"));
}

void TestSimBootloader::injectedNackOnChosenDataFrame()
{
    Rig rig;
    rig.sync();
    // Only the second data frame gets a NACK: the first and third writes pass.
    rig.bootloader().nackFrame(SimulatedBootloader::Frame::WriteData, 2);
    QCOMPARE(writeMemory(rig, 0x08000000, pattern(256, 1)), hex("797979"));
    QCOMPARE(writeMemory(rig, 0x08000100, pattern(256, 2)), hex("7979") + Nack);
    QCOMPARE(writeMemory(rig, 0x08000200, pattern(256, 3)), hex("797979"));
    // The refused frame programmed nothing.
    QVERIFY(rig.bootloader().flashIsErasedAt(0x08000100, 256));
    // The same frame sent again goes through: the fault fires once.
    QCOMPARE(writeMemory(rig, 0x08000100, pattern(256, 2)), hex("797979"));

    // Only the next command is refused; the one after it is answered.
    rig.bootloader().nackFrame(SimulatedBootloader::Frame::Command, 1);
    QCOMPARE(rig.ask(hex("02FD")), Nack);
    QCOMPARE(rig.ask(hex("02FD")), hex("79 01 04 10 79"));
}

void TestSimBootloader::flashesShippedFirmwareLikeTheEditor()
{
    QFile file(QStringLiteral(":/res/FIRMWARE_4"));
    QByteArray image;
    if (file.open(QIODevice::ReadOnly))
        image = file.readAll();
    else
        image = pattern(41356, 7);

    Rig rig;
    rig.backend.pedal().setFirmwareVersion(2);
    // The way in: bypass and the bootloader sequence at no parity.
    rig.backend.pedal().powerCycle();
    rig.dev->setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
    rig.send(hex("0D01"));
    rig.send(hex("4455389744503414"));
    rig.wait(100);
    rig.dev->setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_EVEN);
    rig.sync();

    QCOMPARE(rig.ask(hex("43BC")), Ack);
    // The global erase is sent in full, with a long wait for its ACK.
    QCOMPARE(rig.ask(hex("FF00"), 400), Ack);
    QByteArray answers;
    int frames = 0;
    // Each step writes 256 bytes and the last frame takes what is left, so frames counts the
    // writes.
    for (int offset = 0; offset < image.size(); offset += 256, ++frames)
        answers += writeMemory(rig, quint32(0x08000000 + offset), image.mid(offset, 256));
    QCOMPARE(answers, QByteArray(3 * frames, char(0x79)));
    QCOMPARE(writeMemory(rig, 0x0801FC00, hex("0000000000000004")), hex("797979"));
    QCOMPARE(rig.bootloader().readFlash(0x08000000, int(image.size())), image);
    // The extra frame is the firmware-number record written after the image.
    QCOMPARE(rig.bootloader().writeDataFrames(), frames + 1);

    QCOMPARE(rig.ask(hex("21DE")), Ack);
    QCOMPARE(rig.ask(addressFrame(0x08000000)), Ack);
    rig.dev->setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
    // After Go, the host switches to no parity; the pedal is then asked for its number.
    rig.wait(20);
    QCOMPARE(rig.ask(hex("0600"), 200), QByteArray("255\r\n255\r\n255\r\n4\r\n"));
}

QTEST_GUILESS_MAIN(TestSimBootloader)
#include "tst_simbootloader.moc"
