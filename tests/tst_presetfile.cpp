/*
 * Unit tests for the preset text format. compose turns a PresetData into bytes. parse turns bytes,
 * plus a readback count given by the caller, into a Result that holds the data, the raw lines or
 * an error. parseHeader reads only the first three lines. A file is a UTF-8 byte-order mark
 * followed by one hexadecimal field per line, each ended by CR: effect number, version and
 * parameter count, then all parameter values, all assignments, all reverse flags, and one LED per
 * readback. The tables pin the accepted line-end variants and the exact, line-numbered error text
 * for each refused shape.
 */
#include "presets/PresetFile.h"

#include <QtTest>

using PresetData = PresetFile::PresetData;

namespace {

// Effect 5 version 3: three knobs at 512, 1023 and 0, assigned to KI, none
// and EXP, reverse on for the third, no readbacks.
PresetData workedExample()
{
    // leds is left as constructed, so the expected file has no LED lines after the reverse flags.
    PresetData d;
    d.effectNumber = 5;
    d.effectVersion = 3;
    // valueField packs a knob position into the 32-bit field that is written as 8 hex digits: 512
    // appears as 00400000 and 1023 as 007FE000, each being the position shifted left by 13.
    d.valueFields = { PresetFile::valueField(512), PresetFile::valueField(1023), PresetFile::valueField(0) };
    d.assignments = { 0x00, 0xFF, 0x0B };
    d.reverse = { false, false, true };
    return d;
}

// Twelve lines, 3 for the header plus 3 for each of the 3 parameters, and every one ends in CR,
// the last included.
const QByteArray workedExampleFile("\xEF\xBB\xBF"
                                   "0005\r03\r03\r00400000\r007FE000\r00000000\r00\rFF\r0B\r0\r0\r1\r");

// The worked example's lines without line ends or byte-order mark.
QList<QByteArray> workedExampleLines()
{
    // The text is split on single spaces, so no field may itself contain a space; these 12 lines
    // are reused to build both the line-end variants and the malformed files.
    return QByteArray("0005 03 03 00400000 007FE000 00000000 00 FF 0B 0 0 1").split(' ');
}

// Appends lineEnd after every line, the last one included; an empty list gives an empty array.
QByteArray joined(const QList<QByteArray> &lines, const QByteArray &lineEnd)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + lineEnd;
    return out;
}

// Compares field by field rather than in one comparison, so a failure names the list that differs.
void compareData(const PresetData &actual, const PresetData &expected)
{
    QCOMPARE(actual.effectNumber, expected.effectNumber);
    QCOMPARE(actual.effectVersion, expected.effectVersion);
    QCOMPARE(actual.valueFields, expected.valueFields);
    QCOMPARE(actual.assignments, expected.assignments);
    QCOMPARE(actual.reverse, expected.reverse);
    QCOMPARE(actual.leds, expected.leds);
}

} // namespace

class TestPresetFile : public QObject
{
    Q_OBJECT

private slots:
    void composesWorkedExample();
    void composesReadbackLeds();
    void roundTrip_data();
    void roundTrip();
    void acceptsLineEndVariants_data();
    void acceptsLineEndVariants();
    void acceptsLowerCaseHex();
    void refusesMalformedFiles_data();
    void refusesMalformedFiles();
    void headerReadsBeforeBodyChecks();
    void refusesMalformedHeader_data();
    void refusesMalformedHeader();
    void joinedTextForLog();
    void hexToInt_data();
    void hexToInt();
};

void TestPresetFile::composesWorkedExample()
{
    // compose writes the byte-order mark first and a CR after every line, including the last.
    QCOMPARE(PresetFile::compose(workedExample()), workedExampleFile);
}

void TestPresetFile::composesReadbackLeds()
{
    // One parameter and two readbacks: the LED lines follow the single reverse flag, 0x1A2 is
    // padded to four digits as 01A2, and position 1024 becomes 00800000.
    PresetData d;
    d.effectNumber = 0x1A2;
    d.effectVersion = 0x10;
    d.valueFields = { PresetFile::valueField(1024) };
    d.assignments = { 0x0A };
    d.reverse = { true };
    d.leds = { 0x03, 0xFF };
    QCOMPARE(PresetFile::compose(d),
        QByteArray("\xEF\xBB\xBF"
                   "01A2\r10\r01\r00800000\r0A\r1\r03\rFF\r"));
}

void TestPresetFile::roundTrip_data()
{
    // readbacks is passed to parse on its own, because the header holds only effect number,
    // version and parameter count.
    QTest::addColumn<int>("readbacks");
    QTest::addColumn<int>("parameters");

    QTest::newRow("3 parameters, no readback") << 0 << 3;
    QTest::newRow("1 parameter, 1 readback") << 1 << 1;
    QTest::newRow("16 parameters, 4 readbacks") << 4 << 16;
}

void TestPresetFile::roundTrip()
{
    QFETCH(int, readbacks);
    QFETCH(int, parameters);

    PresetData d;
    d.effectNumber = 0xBEEF;
    d.effectVersion = 0xA7;
    // (i * 97) % 1025 spreads positions over 0..1024. Every third assignment is 0xFF and the
    // others are i % 12, and odd parameters are reversed; the 16-parameter row reaches the limit
    // that parse enforces.
    for (int i = 0; i < parameters; ++i) {
        d.valueFields << PresetFile::valueField((i * 97) % 1025);
        d.assignments << (i % 3 == 0 ? 0xFF : i % 12);
        d.reverse << (i % 2 == 1);
    }
    for (int r = 0; r < readbacks; ++r)
        d.leds << (r == 3 ? 0xFF : r);

    const PresetFile::Result result = PresetFile::parse(PresetFile::compose(d), readbacks);
    QVERIFY2(result.ok(), qPrintable(result.error));
    compareData(*result.data, d);
    // lines holds one entry per logical line: for 16 parameters and 4 readbacks that is 3 + 48 + 4
    // = 55.
    QCOMPARE(result.lines.size(), 3 + 3 * parameters + readbacks);
}

void TestPresetFile::acceptsLineEndVariants_data()
{
    QTest::addColumn<QByteArray>("file");

    const QList<QByteArray> lines = workedExampleLines();
    // Every row must parse to the same data: CR, LF and CR LF endings, with or without the mark,
    // no final line end, and trailing blank lines.
    QTest::newRow("as written: BOM, CR") << workedExampleFile;
    QTest::newRow("LF") << "\xEF\xBB\xBF" + joined(lines, "\n");
    QTest::newRow("CR LF") << "\xEF\xBB\xBF" + joined(lines, "\r\n");
    QTest::newRow("no BOM, CR LF") << joined(lines, "\r\n");
    QTest::newRow("no BOM, no final line end") << joined(lines, "\n").chopped(1);
    QTest::newRow("blank lines after the last field") << joined(lines, "\r\n") + "\r\n\r\n";
}

void TestPresetFile::acceptsLineEndVariants()
{
    QFETCH(QByteArray, file);

    const PresetFile::Result result = PresetFile::parse(file, 0);
    QVERIFY2(result.ok(), qPrintable(result.error));
    compareData(*result.data, workedExample());
    // valueFromField reverses valueField, so 00400000 reads back as 512.
    QCOMPARE(PresetFile::valueFromField(result.data->valueFields.at(0)), 512);
    QCOMPARE(PresetFile::valueFromField(result.data->valueFields.at(1)), 1023);
}

void TestPresetFile::acceptsLowerCaseHex()
{
    // Lower-case hex throughout; with a readback count of 1, the seventh line, fe, becomes the
    // single LED.
    const PresetFile::Result result = PresetFile::parse("00ab\n0c\n01\n007fe000\nff\n0\nfe\n", 1);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.data->effectNumber, quint16(0xAB));
    QCOMPARE(result.data->effectVersion, quint8(0x0C));
    QCOMPARE(result.data->valueFields, QList<quint32> { 0x007FE000 });
    QCOMPARE(result.data->assignments, QList<int> { 0xFF });
    QCOMPARE(result.data->leds, QList<int> { 0xFE });
}

void TestPresetFile::refusesMalformedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("readbacks");
    QTest::addColumn<QString>("error");

    const QList<QByteArray> good = workedExampleLines();
    auto with = [&good](int index, const QByteArray &line) {
        QList<QByteArray> lines = good;
        lines[index] = line;
        return joined(lines, "\r");
    };

    // A trailing space used to shift every later field; now it is refused.
    QTest::newRow("trailing space on a value line") << with(
        4, "007FE000 ") << 0 << "Line 5 (value of parameter 2): expected 8 hexadecimal digits, found \"007FE000 \"";
    // Each message names the 1-based line, the field's role and which parameter it belongs to, and
    // quotes the offending text as found.
    QTest::newRow("short value field") << with(
        3, "0040000") << 0 << "Line 4 (value of parameter 1): expected 8 hexadecimal digits, found \"0040000\"";
    QTest::newRow("non-hex value") << with(
        5, "0000G000") << 0 << "Line 6 (value of parameter 3): expected 8 hexadecimal digits, found \"0000G000\"";
    QTest::newRow("non-ASCII in an assignment")
        << with(7, "\xC3\xA9") << 0
        << QString::fromUtf8("Line 8 (assignment of parameter 2): expected 2 hexadecimal digits, "
                             "found \"\xC3\xA9\"");
    // An empty line is reported as such rather than quoted, and it does not count as a line end to
    // be skipped.
    QTest::newRow("empty line inside") << with(
        6, "") << 0 << "Line 7 (assignment of parameter 1): expected 2 hexadecimal digits, found an empty line";
    QTest::newRow("reverse flag not 0 or 1")
        << with(10, "2") << 0 << "Line 11 (reverse flag of parameter 2): expected \"0\" or \"1\", found \"2\"";
    QTest::newRow("reverse flag with space")
        << with(11, "1 ") << 0 << "Line 12 (reverse flag of parameter 3): expected \"0\" or \"1\", found \"1 \"";
    // Only 11 lines, so the twelfth, the third reverse flag, is the first one missing.
    QTest::newRow("short file") << joined(good.mid(0, 11), "\r") << 0
                                << "Line 12 (reverse flag of parameter 3): missing, the file has only 11 lines";
    QTest::newRow("missing LED line") << workedExampleFile << 1
                                      << "Line 13 (LED of readback 1): missing, the file has only 12 lines";
    // A line beyond 3 + 3 * 3 + 0 = 12 is refused rather than ignored.
    QTest::newRow("too many lines") << workedExampleFile + "00\r" << 0
                                    << "Line 13: unexpected, 3 parameters and 0 readbacks make 12 lines";
    QTest::newRow("more parameters than the tables hold") << QByteArray(
        "0005\r03\r11\r") << 0 << "Line 3 (number of parameters): 17 parameters, at most 16 are supported";
    QTest::newRow("empty file") << QByteArray() << 0 << "Line 1 (effect number): missing, the file is empty";
    // The mark on its own counts as an empty file.
    QTest::newRow("BOM only") << QByteArray("\xEF\xBB\xBF") << 0
                              << "Line 1 (effect number): missing, the file is empty";
    QTest::newRow("bad effect number") << with(0, "0x05") << 0
                                       << "Line 1 (effect number): expected 4 hexadecimal digits, found \"0x05\"";
}

void TestPresetFile::refusesMalformedFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(int, readbacks);
    QFETCH(QString, error);

    const PresetFile::Result result = PresetFile::parse(file, readbacks);
    QVERIFY(!result.ok());
    // A refused file yields no lines at all, not even those before the bad line.
    QVERIFY(result.lines.isEmpty());
    QCOMPARE(result.error, error);
}

// The load compares effect number, version and count with the stored effect
// before it looks at the body, so a file of another effect reports the
// mismatch even when its body would not fit this effect.
void TestPresetFile::headerReadsBeforeBodyChecks()
{
    // The header promises 4 parameters, but the body is a single non-hex line, so only parseHeader
    // can succeed.
    const QByteArray file("\xEF\xBB\xBF"
                          "0105\r02\r04\rXYZ\r");
    const PresetFile::HeaderResult header = PresetFile::parseHeader(file);
    QVERIFY2(header.ok(), qPrintable(header.error));
    QCOMPARE(header.header->effectNumber, quint16(0x105));
    QCOMPARE(header.header->effectVersion, quint8(2));
    QCOMPARE(header.header->numParameters, 4);
    // The text fields keep the digits exactly as written, for use in logs and messages.
    QCOMPARE(header.header->effectNumberText, QStringLiteral("0105"));
    QCOMPARE(header.header->effectVersionText, QStringLiteral("02"));
    QCOMPARE(header.header->numParametersText, QStringLiteral("04"));
    QVERIFY(!PresetFile::parse(file, 0).ok());
}

void TestPresetFile::refusesMalformedHeader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << QByteArray() << "Line 1 (effect number): missing, the file is empty";
    QTest::newRow("two lines") << QByteArray("0005\n03\n")
                               << "Line 3 (number of parameters): missing, the file has only 2 lines";
    QTest::newRow("spaced version") << QByteArray("0005\n 3\n03\n")
                                    << "Line 2 (effect version): expected 2 hexadecimal digits, found \" 3\"";
    // Each header field has a fixed width, so five digits are refused even though the value fits.
    QTest::newRow("wide number") << QByteArray("00005\n03\n03\n")
                                 << "Line 1 (effect number): expected 4 hexadecimal digits, found \"00005\"";
}

void TestPresetFile::refusesMalformedHeader()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);

    const PresetFile::HeaderResult result = PresetFile::parseHeader(file);
    QVERIFY(!result.ok());
    QCOMPARE(result.error, error);
}

void TestPresetFile::joinedTextForLog()
{
    // joinedText drops the mark and turns every line end into CR LF, adding one after an
    // unterminated last line; empty input gives a null string.
    QCOMPARE(PresetFile::joinedText(workedExampleFile),
        QStringLiteral("0005\r\n03\r\n03\r\n00400000\r\n007FE000\r\n00000000\r\n00\r\nFF\r\n"
                       "0B\r\n0\r\n0\r\n1\r\n"));
    QCOMPARE(PresetFile::joinedText("0005\n03"), QStringLiteral("0005\r\n03\r\n"));
    QCOMPARE(PresetFile::joinedText(QByteArray()), QString());
}

void TestPresetFile::hexToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");

    QTest::newRow("plain") << "0005" << true << qint64(5);
    QTest::newRow("lower case") << "ff" << true << qint64(255);
    // HexToInt trims surrounding white space, control characters included, before reading; spaces
    // inside the text are refused.
    QTest::newRow("surrounding spaces and controls") << " \t0105\r\n" << true << qint64(0x105);
    QTest::newRow("dollar") << "$1F" << true << qint64(31);
    // Only a lower-case 0x or a dollar sign is accepted as a prefix, and at most one of them.
    QTest::newRow("0x") << "0x1f" << true << qint64(31);
    QTest::newRow("largest") << "7FFFFFFFFFFFFFFF" << true << std::numeric_limits<qint64>::max();
    // 2^63 does not fit in qint64, so it is refused instead of wrapping.
    QTest::newRow("too large") << "8000000000000000" << false << qint64(0);
    QTest::newRow("upper-case X") << "0X1F" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("spaces only") << "   " << false << qint64(0);
    QTest::newRow("prefix only") << "$" << false << qint64(0);
    QTest::newRow("not hex") << "12G" << false << qint64(0);
    QTest::newRow("inner space") << "1 2" << false << qint64(0);
    QTest::newRow("sign") << "-5" << false << qint64(0);
    QTest::newRow("two prefixes") << "$0x5" << false << qint64(0);
}

void TestPresetFile::hexToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, value);

    // An empty optional marks invalid text, so the value is compared only for valid rows.
    const std::optional<qint64> result = PresetFile::HexToInt(text);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
}

// No application object is created, since these tests only call static functions.
QTEST_APPLESS_MAIN(TestPresetFile)
#include "tst_presetfile.moc"
