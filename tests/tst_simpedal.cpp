// The simulated pedal's firmware, byte for byte on the wire through the
// simulated bridge: answers, kept settings, uploads, EEPROMs, its own
// messages and the way into the bootloader.

#include "sim/SimulatedBackend.h"
#include "sim/VirtualClock.h"
#include "support/SimBridgeRig.h"
#include "transport/UsbBackend.h"

#include <QJsonArray>
#include <QtTest>

namespace {

std::array<quint16, 16> testAddresses(int effect)
{
    std::array<quint16, 16> a {};
    for (int i = 0; i < 16; ++i)
        a[i] = quint16(0x1000 + effect * 16 + i);
    return a;
}

std::optional<QByteArray> testImage(int effect)
{
    if (effect < 1 || effect > 0x3E)
        return std::nullopt;
    return SimulatedPedal::makeImage(effect, 3, testAddresses(effect), 1216);
}

struct Rig : SimBridgeRig
{
    explicit Rig(SimulatedPedal::ImageProvider provider = testImage, quint8 latencyMs = 0)
        : SimBridgeRig(std::move(provider), FT_PARITY_NONE, latencyMs, 300)
    {
    }
};

// The settings answer as the wire carries it: each number as LF, its decimal
// digits, CR.
QByteArray wireNumbers(const QList<int> &numbers)
{
    QByteArray bytes;
    for (int n : numbers)
        bytes += '\n' + QByteArray::number(n) + '\r';
    return bytes;
}

QList<int> field(quint32 value)
{
    return { int(value >> 24), int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF) };
}

QList<int> repeat(int value, int count)
{
    return QList<int>(count, value);
}

} // namespace

class TestSimPedal : public QObject
{
    Q_OBJECT

private slots:
    void answersEffectQuery_data();
    void answersEffectQuery();
    void settingsReplyCarriesEverythingSet();
    void settingsReplyWithoutEffectOrBeyondSixteen();
    void uploadStoresImageAndReportsComplete_data();
    void uploadStoresImageAndReportsComplete();
    void imageBytesAreNeverTakenForCommands();
    void settingsSurvivePowerCycleOnlyAfterStore();
    void bankUploadsKeepTheirOwnSlots();
    void eepromDumpAndErase();
    void eraseClearsStoredEffect();
    void unknownBytesAndUnfinishedCommandsAreSkipped();
    void ownMessagesAreExactBytes_data();
    void ownMessagesAreExactBytes();
    void effectReportSwitchesEffect();
    void controlChangeMovesParameter();
    void entersBootloaderWithinHundredMs();
    void catalogueProviderGivesShippedImages();
    void wholeStateSavedAndRestored();
    void bootloaderStateSavedAndRestored();
    void malformedStateChangesNothing_data();
    void malformedStateChangesNothing();
};

void TestSimPedal::answersEffectQuery_data()
{
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("firmware");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("no effect") << -1 << -1 << 4 << QByteArray("255\r\n255\r\n255\r\n4\r\n");
    QTest::newRow("effect 5 v3, firmware 3") << 5 << 3 << 3 << QByteArray("0\r\n5\r\n3\r\n3\r\n");
    QTest::newRow("effect 0x3E v12") << 0x3E << 12 << 4 << QByteArray("0\r\n62\r\n12\r\n4\r\n");
    // Numbers above 255 come as two bytes.
    QTest::newRow("effect 0x102 (made-up image)") << 0x102 << 7 << 4 << QByteArray("1\r\n2\r\n7\r\n4\r\n");
}

void TestSimPedal::answersEffectQuery()
{
    QFETCH(int, effect);
    QFETCH(int, version);
    QFETCH(int, firmware);
    QFETCH(QByteArray, answer);

    Rig rig;
    rig.pedal().setFirmwareVersion(firmware);
    rig.pedal().setStoredEffect(effect, version);
    QCOMPARE(rig.ask(hex("0600")), answer);
    // Asking again gives the same answer: nothing in the pedal changed.
    QCOMPARE(rig.ask(hex("0600")), answer);
}

void TestSimPedal::settingsReplyCarriesEverythingSet()
{
    Rig rig;
    rig.pedal().setStoredEffect(7);
    const auto a = testAddresses(7);

    // Knob 0 to 512, switch 2 on, and a write to an address the effect does
    // not use (kept by the DSP, never reported).
    rig.send(QByteArray::fromHex("01") + QByteArray(1, char(a[0] >> 8)) + QByteArray(1, char(a[0] & 0xFF))
        + hex("00400000"));
    rig.send(QByteArray::fromHex("01") + QByteArray(1, char(a[2] >> 8)) + QByteArray(1, char(a[2] & 0xFF))
        + hex("00800000"));
    rig.send(hex("01FFF0007FE000"));
    // Assignments KI, --, EXP; LED GREEN; bypass FS, preset FL.
    rig.send(hex("04"
                 "00FF0B"
                 "FFFFFFFFFFFFFFFFFFFFFFFFFF"
                 "03FFFFFF"
                 "08"
                 "09"));
    rig.send(hex("08010A"));
    rig.send(hex("080100"));
    rig.send(hex("08FF00"));
    rig.send(hex("070C"));
    rig.send(hex("0A0100"));
    rig.send(hex("0D01"));

    QList<int> expected;
    expected << field(512 * 8192) << field(0) << field(1024 * 8192);
    expected << 0 << 255 << 11 << repeat(255, 13); // assignments
    expected << 8 << 9; // bypass, preset
    expected << 3 << 255 << 255 << 255; // LEDs
    QList<int> reverse = repeat(255, 16);
    reverse[10] = 1;
    expected << reverse;
    expected << 0 << 0 << 12; // preset mode, preset 0, MIDI channel 12

    const QByteArray reply = rig.ask(hex("0203"));
    QCOMPARE(reply, wireNumbers(expected));
    QCOMPARE(reply.count('\n'), 4 * 3 + 41);
    QVERIFY(rig.pedal().liveMode());
    QVERIFY(rig.pedal().bypassed());
    QCOMPARE(rig.pedal().addressField(0xFFF0), quint32(1023 * 8192));
}

void TestSimPedal::settingsReplyWithoutEffectOrBeyondSixteen()
{
    Rig rig;
    // No effect: values are zero, everything else unassigned, OMNI.
    QList<int> expected = repeat(0, 8);
    expected << repeat(255, 16) << 255 << 255 << repeat(255, 4) << repeat(255, 16) << 0 << 0 << 0;
    QCOMPARE(rig.ask(hex("0202")), wireNumbers(expected));

    // Asking for more than sixteen parameters pads with zero values and
    // still ends with the 41 settings numbers.
    rig.pedal().setStoredEffect(3);
    const QByteArray reply = rig.ask(hex("0214"), 400);
    QCOMPARE(reply.count('\n'), 4 * 20 + 41);
}

void TestSimPedal::uploadStoresImageAndReportsComplete_data()
{
    QTest::addColumn<int>("destination");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("number");

    QTest::newRow("preset") << 0x00 << 0 << 0;
    QTest::newRow("bank I") << 0x0E << 1 << 0;
    QTest::newRow("bank II") << 0x0F << 1 << 1;
    QTest::newRow("bank III") << 0x10 << 1 << 2;
}

void TestSimPedal::uploadStoresImageAndReportsComplete()
{
    QFETCH(int, destination);
    QFETCH(int, mode);
    QFETCH(int, number);

    Rig rig;
    rig.pedal().setStoredEffect(2);
    QByteArray image = SimulatedPedal::makeImage(0x21, 9, testAddresses(0x21), 5440);
    image[0] = char(destination);

    rig.send(hex("0D01"));
    rig.wait(40);
    rig.send(image);
    // 5440 bytes take about 470 ms on the wire; the pedal answers after it
    // stored the image, with nothing else.
    rig.wait(1000);
    QCOMPARE(rig.readAll(), QByteArray("Upload complete"));
    QCOMPARE(rig.pedal().imagesReceived(), 1);
    QCOMPARE(rig.pedal().effectImage(), image);

    QCOMPARE(rig.ask(hex("0600")), QByteArray("0\r\n33\r\n9\r\n4\r\n"));
    const QByteArray settings = rig.ask(hex("0201"));
    QVERIFY(settings.endsWith(wireNumbers({ mode, number, 0 })));
    // A new effect starts with nothing assigned.
    QCOMPARE(rig.pedal().assignment(0), quint8(0xFF));
}

void TestSimPedal::imageBytesAreNeverTakenForCommands()
{
    Rig rig;
    // An image whose body holds the effect query, the settings request, an
    // EEPROM read and the bootloader sequence: none of them may act.
    QByteArray image = SimulatedPedal::makeImage(4, 1, testAddresses(4), 400);
    image.replace(200, 2, hex("0600"));
    image.replace(210, 2, hex("0203"));
    image.replace(220, 6, hex("0C5000000000"));
    image.replace(230, 8, hex("4455389744503414"));
    rig.send(image);
    rig.wait(300);
    QCOMPARE(rig.readAll(), QByteArray("Upload complete"));
    QCOMPARE(rig.ask(hex("0600")), QByteArray("0\r\n4\r\n1\r\n4\r\n"));
    QVERIFY(!rig.pedal().inBootloader());
}

void TestSimPedal::settingsSurvivePowerCycleOnlyAfterStore()
{
    Rig rig;
    rig.pedal().setStoredEffect(9);
    const auto a = testAddresses(9);
    const QByteArray knob
        = hex("01") + QByteArray(1, char(a[1] >> 8)) + QByteArray(1, char(a[1] & 0xFF)) + hex("007FE000");
    const QByteArray assign = hex("04"
                                  "0102FFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                  "00010203"
                                  "0A"
                                  "FF");

    rig.send(knob);
    rig.send(assign);
    rig.send(hex("0705"));
    rig.wait(10);
    const QByteArray before = rig.ask(hex("0202"));
    rig.pedal().powerCycle();
    const QByteArray lost = rig.ask(hex("0202"));
    QVERIFY(lost != before);
    QVERIFY(lost.startsWith(wireNumbers(repeat(0, 8))));
    QVERIFY(lost.endsWith(wireNumbers({ 0, 0, 0 })));
    // The effect itself was stored by its upload and is still there.
    QCOMPARE(rig.ask(hex("0600")), QByteArray("0\r\n9\r\n3\r\n4\r\n"));

    rig.send(knob);
    rig.send(assign);
    rig.send(hex("0705"));
    rig.send(hex("0302"));
    rig.wait(100);
    rig.pedal().powerCycle();
    QCOMPARE(rig.ask(hex("0202")), before);
    // Live and bypass are not settings: they start off.
    QVERIFY(!rig.pedal().liveMode());
    QVERIFY(!rig.pedal().bypassed());
}

void TestSimPedal::bankUploadsKeepTheirOwnSlots()
{
    Rig rig;
    for (int bank = 0; bank < 3; ++bank) {
        QByteArray image = SimulatedPedal::makeImage(10 + bank, 1, testAddresses(10 + bank), 1000);
        image[0] = char(0x0E + bank);
        rig.send(image);
        rig.wait(300);
        QCOMPARE(rig.readAll(), QByteArray("Upload complete"));
    }
    rig.pedal().powerCycle();
    // After power-up the pedal runs the bank it was in (III).
    QCOMPARE(rig.ask(hex("0600")), QByteArray("0\r\n12\r\n1\r\n4\r\n"));
    rig.pedal().sendBankReport(1);
    rig.wait(20);
    QCOMPARE(rig.readAll(), QByteArray("01"));
    QCOMPARE(rig.ask(hex("0600")), QByteArray("0\r\n11\r\n1\r\n4\r\n"));
    QVERIFY(rig.ask(hex("0201")).endsWith(wireNumbers({ 1, 1, 0 })));
}

void TestSimPedal::eepromDumpAndErase()
{
    Rig rig;
    rig.pedal().setStoredEffect(6);
    // 16,385 bytes take about 1.4 s at 115200 baud.
    const QByteArray dump = rig.ask(hex("0C5000000000"), 2000);
    QCOMPARE(dump.size(), 1 + SimulatedPedal::EepromSize);
    QCOMPARE(quint8(dump.at(0)), quint8(0xAB));
    QCOMPARE(dump.mid(1), rig.pedal().eeprom(0x50));
    QVERIFY(dump.mid(1).count(char(0xFF)) < SimulatedPedal::EepromSize);

    rig.send(hex("0B50000000"));
    rig.wait(100);
    const QByteArray erased = rig.ask(hex("0C5000000000"), 2000);
    QCOMPARE(erased, QByteArray(1, char(0xAB)) + QByteArray(SimulatedPedal::EepromSize, char(0xFF)));

    // The second EEPROM answers the same way; unknown bus addresses do not.
    QCOMPARE(rig.ask(hex("0C5100000000"), 2000),
        QByteArray(1, char(0xAB)) + QByteArray(SimulatedPedal::EepromSize, char(0xFF)));
    QCOMPARE(rig.ask(hex("0C5200000000"), 2000), QByteArray());
}

void TestSimPedal::eraseClearsStoredEffect()
{
    Rig rig;
    rig.pedal().setStoredEffect(6);
    rig.send(hex("070A"));
    rig.send(hex("0300"));
    rig.wait(100);
    rig.send(hex("0B50000000"));
    rig.wait(100);
    QCOMPARE(rig.ask(hex("0600")), QByteArray("255\r\n255\r\n255\r\n4\r\n"));
    QVERIFY(rig.ask(hex("0200")).endsWith(wireNumbers({ 0, 0, 0 })));
    rig.pedal().powerCycle();
    QCOMPARE(rig.ask(hex("0600")), QByteArray("255\r\n255\r\n255\r\n4\r\n"));
}

void TestSimPedal::unknownBytesAndUnfinishedCommandsAreSkipped()
{
    Rig rig;
    rig.pedal().setStoredEffect(5);
    // Unknown command bytes are skipped one by one.
    QCOMPARE(rig.ask(hex("FF7F200600")), QByteArray("0\r\n5\r\n3\r\n4\r\n"));
    // An EEPROM read without its address is one byte short; after a pause
    // the pedal forgets it and takes the next command.
    rig.send(hex("0C00000000"));
    rig.wait(4000);
    QCOMPARE(rig.ask(hex("0600")), QByteArray("0\r\n5\r\n3\r\n4\r\n"));
    // A 44 that does not start the bootloader sequence is no command.
    QCOMPARE(rig.ask(hex("44550600")), QByteArray("0\r\n5\r\n3\r\n4\r\n"));
    QVERIFY(!rig.pedal().inBootloader());
}

void TestSimPedal::ownMessagesAreExactBytes_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("bank III") << "bank2" << QByteArray("02");
    QTest::newRow("effect 0x1A") << "effect26" << QByteArray("11A");
    QTest::newRow("knob 2 to 1023") << "knob" << hex("AA000203FF");
    QTest::newRow("footswitch on") << "switch" << hex("AA08050001");
    QTest::newRow("upload complete") << "upload" << QByteArray("Upload complete");
    QTest::newRow("raw noise") << "raw" << hex("00FF13");
}

void TestSimPedal::ownMessagesAreExactBytes()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, bytes);

    Rig rig(testImage, 16);
    rig.pedal().setStoredEffect(8);
    rig.wait(5);
    if (message == "bank2")
        rig.pedal().sendBankReport(2);
    else if (message == "effect26")
        rig.pedal().sendEffectReport(26);
    else if (message == "knob")
        rig.pedal().sendControlChange(0, 2, 1023);
    else if (message == "switch")
        rig.pedal().sendControlChange(8, 5, 1);
    else if (message == "upload")
        rig.pedal().sendUploadComplete();
    else if (message == "raw")
        rig.pedal().sendRaw(hex("00FF13"));
    // The bridge holds a short message for its latency timer.
    rig.wait(10);
    QCOMPARE(rig.readAll(), QByteArray());
    rig.wait(10);
    QCOMPARE(rig.readAll(), bytes);
}

void TestSimPedal::effectReportSwitchesEffect()
{
    Rig rig;
    rig.pedal().setStoredEffect(5);
    rig.pedal().sendEffectReport(26);
    rig.wait(5);
    QCOMPARE(rig.readAll(), QByteArray("11A"));
    QCOMPARE(rig.ask(hex("0600")), QByteArray("0\r\n26\r\n3\r\n4\r\n"));
    QCOMPARE(rig.pedal().parameterAddress(0), testAddresses(26)[0]);
    // Taken from the list, not stored: a power cycle brings back effect 5.
    rig.pedal().powerCycle();
    QCOMPARE(rig.ask(hex("0600")), QByteArray("0\r\n5\r\n3\r\n4\r\n"));
}

void TestSimPedal::controlChangeMovesParameter()
{
    Rig rig;
    rig.pedal().setStoredEffect(5);
    rig.pedal().sendControlChange(1, 0, 700);
    rig.pedal().sendControlChange(9, 1, 256); // a switch: anything but 0 is on
    rig.wait(5);
    QCOMPARE(rig.readAll(), hex("AA010002BC") + hex("AA09010100"));
    const QByteArray reply = rig.ask(hex("0202"));
    QVERIFY(reply.startsWith(wireNumbers(field(700 * 8192) + field(1024 * 8192))));
}

void TestSimPedal::entersBootloaderWithinHundredMs()
{
    Rig rig;
    rig.pedal().setStoredEffect(5);
    rig.send(hex("0D01"));
    rig.send(hex("4455389744503414"));
    rig.wait(100);
    QVERIFY(rig.pedal().inBootloader());
    rig.dev->setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_EVEN);
    QCOMPARE(rig.ask(hex("7F"), 5), hex("79"));
    // The firmware no longer answers: 06 00 is a bootloader command pair
    // with a wrong complement.
    QCOMPARE(rig.ask(hex("0600"), 5), hex("1F"));
}

void TestSimPedal::catalogueProviderGivesShippedImages()
{
    Rig rig(SimulatedPedal::ImageProvider {});
    rig.pedal().setStoredEffect(5);
    if (!rig.pedal().hasEffect() || rig.pedal().effectImage().size() <= 256)
        QSKIP("the embedded catalogue has no image for effect 5");
    const QByteArray image = rig.pedal().effectImage();
    QCOMPARE(quint8(image.at(126)), quint8(5));
    QCOMPARE(int(quint8(image.at(1)) << 8 | quint8(image.at(2))), int(image.size()));
    const QByteArray expected = "0\r\n5\r\n" + QByteArray::number(quint8(image.at(127))) + "\r\n4\r\n";
    QCOMPARE(rig.ask(hex("0600")), expected);
}

namespace {

// The state without what only reports on it (counters, the host's writes).
QJsonObject keptPart(QJsonObject state)
{
    for (const char *key : { "hostWrites", "imagesReceived" })
        state.remove(QLatin1String(key));
    QJsonObject bootloader = state.value("bootloader").toObject();
    for (const char *key : { "writeDataFrames", "nacksSent", "goCommands" })
        bootloader.remove(QLatin1String(key));
    state.insert("bootloader", bootloader);
    return state;
}

} // namespace

// Everything the pedal holds goes into its state and comes back from it: a
// pedal started from the state answers as the one it was taken from.
void TestSimPedal::wholeStateSavedAndRestored()
{
    Rig before;
    before.pedal().setStoredEffect(7);
    before.pedal().setFirmwareVersion(9);
    // A bank holds an effect, and the pedal runs another one with settings
    // that are not stored.
    QByteArray banked = SimulatedPedal::makeImage(12, 2, testAddresses(12), 600);
    banked[0] = char(0x0F);
    before.send(banked);
    before.wait(300);
    QCOMPARE(before.readAll(), QByteArray("Upload complete"));
    before.send(hex("01") + QByteArray::fromHex(QByteArray::number(0x1000 + 12 * 16 + 2, 16)) + hex("00300000"));
    before.send(hex("04") + hex("0001FFFFFFFFFFFFFFFFFFFFFFFFFF0B") + hex("02FFFFFF") + hex("0809"));
    before.send(hex("080103") + hex("0709") + hex("0A0100") + hex("0D01"));
    before.wait(10);
    before.pedal().bootloader().flash().replace(0, 4, hex("DEADBEEF"));
    before.pedal().bootloader().nackFrame(SimulatedBootloader::Frame::WriteData, 3);
    const QJsonObject state = before.backend.state();
    QCOMPARE(state.value("effectNumber").toInt(), 12);
    QCOMPARE(state.value("parameterFields").toArray().at(2).toInteger(), 0x00300000);

    Rig after;
    QString error;
    QVERIFY2(after.backend.restoreState(state, &error), qPrintable(error));
    QCOMPARE(after.pedal().settingsReply(16), before.pedal().settingsReply(16));
    QCOMPARE(after.pedal().effectImage(), before.pedal().effectImage());
    QCOMPARE(after.pedal().eeprom(0x50), before.pedal().eeprom(0x50));
    QCOMPARE(after.pedal().eeprom(0x51), before.pedal().eeprom(0x51));
    QCOMPARE(after.pedal().bootloader().flash(), before.pedal().bootloader().flash());
    QVERIFY(after.pedal().liveMode());
    QVERIFY(after.pedal().bypassed());
    QVERIFY(after.pedal().bankMode());
    QCOMPARE(after.pedal().bankOrPresetNumber(), 1);
    QCOMPARE(keptPart(after.backend.state()), keptPart(state));
    QCOMPARE(after.ask(hex("0600")), before.ask(hex("0600")));
    // What was not stored is lost at the next power-up, as it was before.
    after.pedal().powerCycle();
    before.pedal().powerCycle();
    QCOMPARE(after.pedal().settingsReply(16), before.pedal().settingsReply(16));
}

void TestSimPedal::bootloaderStateSavedAndRestored()
{
    Rig before;
    before.dev->setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_EVEN);
    before.pedal().enterBootloaderNow();
    QCOMPARE(before.ask(hex("7F")), hex("79"));
    before.pedal().bootloader().nackFrame(SimulatedBootloader::Frame::Command, 2);
    const QJsonObject state = before.backend.state();
    QCOMPARE(state.value("mode").toString(), QStringLiteral("bootloader"));
    QCOMPARE(state.value("bootloader").toObject().value("nackFaults").toArray(),
        (QJsonArray { QJsonObject { { "frame", "command" }, { "occurrence", 2 } } }));

    Rig after;
    after.dev->setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_EVEN);
    QString error;
    QVERIFY2(after.backend.restoreState(state, &error), qPrintable(error));
    QVERIFY(after.pedal().inBootloader());
    // Synchronised still: 7F is an unknown command. The armed fault lets the
    // first command (Get) through and refuses the second (Get ID).
    QCOMPARE(after.ask(hex("7F")), hex("1F"));
    QCOMPARE(after.ask(hex("00FF")).left(1), hex("79"));
    QCOMPARE(after.ask(hex("02FD")), hex("1F"));
}

void TestSimPedal::malformedStateChangesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("short EEPROM") << "eeprom50" << QJsonValue(QString::fromLatin1(QByteArray(100, 'x').toBase64()))
                                  << "\"eeprom50\" is missing or malformed";
    QTest::newRow("no mode") << "mode" << QJsonValue() << "\"mode\" is missing or malformed";
    QTest::newRow("odd image") << "image" << QJsonValue("ABC") << "\"image\" is missing or malformed";
    QTest::newRow("address too large") << "values" << QJsonValue(QJsonObject { { "12345", 1 } })
                                       << "\"values\" is missing or malformed";
    QTest::newRow("code beyond a byte") << "leds" << QJsonValue(QJsonArray { 1, 2, 3, 256 })
                                        << "\"leds\" is missing or malformed";
    QTest::newRow("unknown fault")
        << "bootloader"
        << QJsonValue(QJsonObject { { "flash", QString::fromLatin1(QByteArray(128 * 1024, char(0xFF)).toBase64()) },
               { "nackFaults", QJsonArray { QJsonObject { { "frame", "go" }, { "occurrence", 1 } } } } })
        << "bootloader: unknown frame \"go\" in \"nackFaults\"";
    QTest::newRow("short flash") << "bootloader" << QJsonValue(QJsonObject { { "flash", "AAAA" } })
                                 << "bootloader: \"flash\" must hold 131072 bytes in base64";
}

void TestSimPedal::malformedStateChangesNothing()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    QFETCH(QString, error);
    Rig source;
    source.pedal().setStoredEffect(9);
    QJsonObject state = source.backend.state();
    if (value.isUndefined() || value.isNull())
        state.remove(field);
    else
        state.insert(field, value);

    Rig target;
    target.pedal().setStoredEffect(5);
    const QJsonObject before = keptPart(target.backend.state());
    QString why;
    QVERIFY(!target.backend.restoreState(state, &why));
    QCOMPARE(why, error);
    QCOMPARE(keptPart(target.backend.state()), before);
}

QTEST_GUILESS_MAIN(TestSimPedal)
#include "tst_simpedal.moc"
