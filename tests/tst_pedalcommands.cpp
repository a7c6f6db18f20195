// Every command the editor sends, against the bytes the pedal and its
// bootloader expect, with the purge before and the pause after each.
#include "protocol/PedalCommands.h"

#include <QTest>

// Lets PedalCommand be a QTest data column.
Q_DECLARE_METATYPE(PedalCommand)

class TestPedalCommands : public QObject
{
    Q_OBJECT
private slots:
    void table_data();
    void table();
    void uploadIntoBanks();
};

void TestPedalCommands::table_data()
{
    QTest::addColumn<PedalCommand>("command");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("purgeBefore");
    QTest::addColumn<int>("pauseAfterMs");

    using namespace PedalCommands;
    QTest::newRow("live on") << live(true) << QByteArray::fromHex("0A0100") << false << 0;
    QTest::newRow("live off") << live(false) << QByteArray::fromHex("0A0000") << false << 0;
    QTest::newRow("midi omni") << midiChannel(0) << QByteArray::fromHex("0700") << false << 0;
    QTest::newRow("midi 12") << midiChannel(12) << QByteArray::fromHex("070C") << false << 0;
    QTest::newRow("midi 16") << midiChannel(16) << QByteArray::fromHex("0710") << false << 0;
    QTest::newRow("request 6") << requestSettings(6) << QByteArray::fromHex("0206") << true << 200;
    QTest::newRow("request 9") << requestSettings(9) << QByteArray::fromHex("0209") << true << 200;
    QTest::newRow("request 10") << requestSettings(10) << QByteArray::fromHex("020A") << true << 200;
    QTest::newRow("request 12") << requestSettings(12) << QByteArray::fromHex("020C") << true << 200;
    QTest::newRow("request 16") << requestSettings(16) << QByteArray::fromHex("0210") << true << 200;
    QTest::newRow("store 6") << storeSettings(6) << QByteArray::fromHex("0306") << true << 100;
    QTest::newRow("store 12") << storeSettings(12) << QByteArray::fromHex("030C") << true << 100;
    QTest::newRow("stored effect") << storedEffectQuery() << QByteArray::fromHex("0600") << true << 100;
    // A parameter value is sent as value × 8192 in four big-endian bytes after 01 and the two-byte
    // parameter id. For example, 1023 × 8192 = 0x7FE000. The third argument shows up as the pause
    // after the command.
    QTest::newRow("knob 1023") << parameter(0x0003, 1023, 1) << QByteArray::fromHex("010003007FE000") << false << 1;
    QTest::newRow("knob 512") << parameter(0x01F8, 512) << QByteArray::fromHex("0101F800400000") << false << 0;
    QTest::newRow("switch on") << parameter(0x0016, 1024) << QByteArray::fromHex("01001600800000") << false << 0;
    QTest::newRow("switch off") << parameter(0x0016, 0) << QByteArray::fromHex("01001600000000") << false << 0;
    QTest::newRow("selector 682") << parameter(0x0016, 682) << QByteArray::fromHex("01001600554000") << false << 0;
    QTest::newRow("bypass on") << bypass(true) << QByteArray::fromHex("0D01") << false << 0;
    QTest::newRow("bypass off") << bypass(false) << QByteArray::fromHex("0D00") << false << 0;
    // Reverse sends 01 for on and FF for off, followed by the given value.
    QTest::newRow("reverse on 10") << reverse(10, true) << QByteArray::fromHex("08010A") << false << 0;
    QTest::newRow("reverse off 10") << reverse(10, false) << QByteArray::fromHex("08FF0A") << false << 0;

    // KI, --, EXP on three parameters, GREEN on one readback, FS and FL.
    Assignments codes;
    // Every parameter and LED code starts at 255, so unset slots appear as FF. The command is 04,
    // then the parameter codes, then the LED codes, then the bypass and preset codes.
    std::fill(std::begin(codes.parameters), std::end(codes.parameters), quint8(255));
    std::fill(std::begin(codes.leds), std::end(codes.leds), quint8(255));
    codes.parameters[0] = 0;
    codes.parameters[2] = 11;
    codes.leds[0] = 3;
    codes.bypass = 8;
    codes.preset = 9;
    QTest::newRow("assignment") << assignment(codes)
                                << QByteArray::fromHex("0400FF0BFFFFFFFFFFFFFFFFFFFFFFFFFF03FFFFFF0809") << false
                                << 100;

    // The address text appears as one byte after 0B. With an empty address that byte is left out,
    // so the command is one byte shorter.
    QTest::newRow("erase 50") << eraseEeprom(QStringLiteral("50")) << QByteArray::fromHex("0B50000000") << true << 100;
    QTest::newRow("erase 51") << eraseEeprom(QStringLiteral("51")) << QByteArray::fromHex("0B51000000") << true << 100;
    QTest::newRow("erase, no address") << eraseEeprom(QString()) << QByteArray::fromHex("0B000000") << true << 100;
    QTest::newRow("read 51") << readEeprom(QStringLiteral("51")) << QByteArray::fromHex("0C5100000000") << false
                             << 4000;
    QTest::newRow("read, no address") << readEeprom(QString()) << QByteArray::fromHex("0C00000000") << false << 4000;
    QTest::newRow("enter bootloader") << enterBootloader() << QByteArray::fromHex("4455389744503414") << false << 100;
    QTest::newRow("bootloader sync") << bootloaderSync() << QByteArray::fromHex("7F") << false << 0;
    // upload returns something that can be empty, so it is dereferenced here. With no bank given,
    // the image is sent unchanged.
    QTest::newRow("upload, preset mode") << *upload(QByteArray::fromHex("0000840102"))
                                         << QByteArray::fromHex("0000840102") << false << 0;
}

void TestPedalCommands::table()
{
    QFETCH(PedalCommand, command);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, purgeBefore);
    QFETCH(int, pauseAfterMs);
    // Compared as spaced uppercase hex, so a mismatch prints readable bytes.
    QCOMPARE(command.bytes.toHex(' ').toUpper(), bytes.toHex(' ').toUpper());
    QCOMPARE(command.purgeBefore, purgeBefore);
    QCOMPARE(command.pauseAfterMs, pauseAfterMs);
    // text() must be the same bytes in uppercase hex without separators.
    QCOMPARE(command.text(), QString::fromLatin1(bytes.toHex().toUpper()));
}

void TestPedalCommands::uploadIntoBanks()
{
    const QByteArray image = QByteArray::fromHex("0000840102");
    // A bank replaces the image's first byte with its own code: bank 0 gives 0E, 1 gives 0F and 2
    // gives 10. The other bytes are kept.
    QCOMPARE(PedalCommands::upload(image, 0)->bytes, QByteArray::fromHex("0E00840102"));
    QCOMPARE(PedalCommands::upload(image, 1)->bytes, QByteArray::fromHex("0F00840102"));
    QCOMPARE(PedalCommands::upload(image, 2)->bytes, QByteArray::fromHex("1000840102"));
    // There is no bank 3, so nothing is returned.
    QVERIFY(!PedalCommands::upload(image, 3));
    QCOMPARE(PedalCommands::bankCode(1), QStringLiteral("0F"));
}

QTEST_GUILESS_MAIN(TestPedalCommands)
#include "tst_pedalcommands.moc"
