/*
 * Checks that ControlDescriptor::parse turns a text descriptor into counts and per-control tables,
 * and that it refuses malformed text with an exact error message. The text is a header of
 * hexadecimal counts followed by one line per control and per readback. The helpers in the
 * anonymous namespace build input text and flatten a parsed descriptor into one string per
 * control, so one QCOMPARE can check a whole table row. Each data-driven slot pairs a _data table
 * with a body that fetches the columns by name. The remaining slots check that the tables line up
 * by control index, the selector position limit, the log output and hex digit decoding.
 */
#include "editor/ControlDescriptor.h"

#include <QtTest>

namespace {

// One line per control, so a table row can state a whole descriptor's
// meaning: "knob Level", "switch Wave [Sine|PWM]", "button Tap",
// "selector Subdivision (OFF,2,4,8)".
QStringList describe(const ControlDescriptor &d)
{
    // Loops up to numParameters and reads each list at index i, so it relies on every per-control
    // list having numParameters entries; a shorter list would make at() read past its end.
    QStringList out;
    for (int i = 0; i < d.numParameters; ++i) {
        // There is no default case, so a Kind value not listed here adds no line and the output
        // list comes out shorter than numParameters.
        switch (d.kind(i)) {
        case ControlDescriptor::Kind::Knob:
            out << QStringLiteral("knob ") + d.controlName.at(i);
            break;
        case ControlDescriptor::Kind::Switch:
            out << QStringLiteral("switch %1 [%2|%3]")
                       .arg(d.controlName.at(i), d.switchOffText.at(i), d.switchOnText.at(i));
            break;
        case ControlDescriptor::Kind::Button:
            out << QStringLiteral("button ") + d.controlName.at(i);
            break;
        case ControlDescriptor::Kind::Selector:
            out << QStringLiteral("selector %1 (%2)")
                       .arg(d.controlName.at(i), d.multiSwitchPositionTexts.at(i).join(u','));
            break;
        }
    }
    return out;
}

// Appends lineEnd after every entry, including the last one, so the text always ends with a line
// end; an empty list gives an empty array.
QByteArray lines(const QStringList &list, const char *lineEnd = "\n")
{
    QByteArray text;
    for (const QString &line : list)
        text += line.toUtf8() + lineEnd;
    return text;
}

// Builds prefix1 through prefixcount, for example numbered("K", 3) gives K1, K2, K3; a count of 0
// or less gives an empty list.
QStringList numbered(const QString &prefix, int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << prefix + QString::number(i);
    return list;
}

} // namespace

class TestDescriptor : public QObject
{
    Q_OBJECT

private slots:
    void parsesValidDescriptors_data();
    void parsesValidDescriptors();
    void refusesMalformedDescriptors_data();
    void refusesMalformedDescriptors();
    void tablesFollowControlIndex();
    void selectorPositionLimit();
    void loadLogLines();
    void rowLogLines();
    void hexDigitValue();
};

void TestDescriptor::parsesValidDescriptors_data()
{
    // Per the rows below, the four header digits give, in order, the pots, switches, selectors and
    // readbacks counts; controls holds describe() output and readbackNames the readback lines.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("pots");
    QTest::addColumn<int>("switches");
    QTest::addColumn<int>("selectors");
    QTest::addColumn<int>("readbacks");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QStringList>("readbackNames");

    // "3000" means three knobs and nothing else, so the three lines after the header become knob
    // names taken verbatim, spaces included.
    QTest::newRow("three knobs, LF") << lines({ "3000", "Level", "High Cut", "Low Cut" }) << 3 << 0 << 0 << 0
                                     << QStringList { "knob Level", "knob High Cut", "knob Low Cut" } << QStringList {};

    // CR LF line ends, the last line without a line end.
    QTest::newRow("switch, button, selector, readback; CR LF")
        << QByteArray("3211\r\nRate\r\nDepth\r\nMix\r\nWave:Sine:PWM\r\nTap:OFF:ON@\r\n"
                      "Subdivision;OFF;2;4;8\r\nLFO")
        << 3 << 2 << 1 << 1
        << QStringList { "knob Rate", "knob Depth", "knob Mix", "switch Wave [Sine|PWM]", "button Tap",
               "selector Subdivision (OFF,2,4,8)" }
        << QStringList { "LFO" };

    // A 3-character header has no readback digit, so "LFO" and "LFO B" after the two knobs and one
    // switch are not read; the switch line has no colon, so its name also serves as both texts.
    QTest::newRow("3-character header ignores the lines that follow")
        << lines({ "210", "Drive", "Tone", "Split", "LFO", "LFO B" }) << 2 << 1 << 0 << 0
        << QStringList { "knob Drive", "knob Tone", "switch Split [Split|Split]" } << QStringList {};

    // A switch line splits at colons: the name comes before the first, the off text after it, and
    // the on text is the rest, so "A:B:C:D" gives off "B" and on "C:D"; one colon makes both texts
    // "Fast".
    QTest::newRow("switch lines with 0, 1 and 3 colons")
        << lines({ "1300", "Gain", "Split", "Mode:Fast", "A:B:C:D" }) << 1 << 3 << 0 << 0
        << QStringList { "knob Gain", "switch Split [Split|Split]", "switch Mode [Fast|Fast]", "switch A [B|C:D]" }
        << QStringList {};

    // A trailing @ makes a button; without a colon the name keeps the @ ("Hold@"), while
    // "Freeze:OFF:ON@" gives the name Freeze.
    QTest::newRow("button without colon keeps the whole line as its name")
        << lines({ "1200", "Gain", "Hold@", "Freeze:OFF:ON@" }) << 1 << 2 << 0 << 0
        << QStringList { "knob Gain", "button Hold@", "button Freeze" } << QStringList {};

    // Positions are the texts between and after the semicolons, empty ones included: "Range;;x;"
    // gives three ("", "x", "") and "Only;" gives one empty position.
    QTest::newRow("selector with empty positions")
        << lines({ "1020", "Gain", "Range;;x;", "Only;" }) << 1 << 0 << 2 << 0
        << QStringList { "knob Gain", "selector Range (,x,)", "selector Only ()" } << QStringList {};

    QStringList tenKnobs = numbered("K", 10);
    // The header digit A counts 10 knobs, so the eleventh line is read as the switch.
    QTest::newRow("A100 is ten knobs and a switch")
        << lines(QStringList { "A100" } + tenKnobs + QStringList { "On:Off:On" }) << 10 << 1 << 0 << 0 <<
        [&] {
            QStringList c;
            for (const QString &k : tenKnobs)
                c << QStringLiteral("knob ") + k;
            return c << QStringLiteral("switch On [Off|On]");
        }()
        << QStringList {};

    QStringList nine = numbered("P", 9);
    QStringList five = numbered("S", 5);
    QStringList expected16;
    for (const QString &k : nine)
        expected16 << QStringLiteral("knob ") + k;
    for (const QString &s : five)
        expected16 << QStringLiteral("switch %1 [%1|%1]").arg(s);
    expected16 << QStringLiteral("selector Sine Range (I,II,III,IV,V)")
               << QStringLiteral("selector PWM Range (I,II,III,IV,V)");
    // 9 + 5 + 2 = 16 controls, the most accepted (17 is refused below); this row also uses CR LF
    // line ends and has one readback.
    QTest::newRow("9521 fills all 16 controls") << lines(QStringList { "9521" } + nine + five
            + QStringList { "Sine Range;I;II;III;IV;V", "PWM Range;I;II;III;IV;V", "LFO" },
        "\r\n") << 9 << 5 << 2 << 1 << expected16
                                                << QStringList { "LFO" };

    // Readback names are kept verbatim, so "LFO A" keeps its space.
    QTest::newRow("four readbacks") << lines({ "1004", "Gain", "LFO A", "LFO B", "Env", "Clip" }) << 1 << 0 << 0 << 4
                                    << QStringList { "knob Gain" } << QStringList { "LFO A", "LFO B", "Env", "Clip" };

    // The three byte-order-mark bytes must not count toward the header, or "1000" would fail the
    // 3-or-4-character length check.
    QTest::newRow("byte-order mark before the header")
        << QByteArray("\xEF\xBB\xBF"
                      "1000\nGain\n")
        << 1 << 0 << 0 << 0 << QStringList { "knob Gain" } << QStringList {};
}

void TestDescriptor::parsesValidDescriptors()
{
    QFETCH(QByteArray, text);
    QFETCH(int, pots);
    QFETCH(int, switches);
    QFETCH(int, selectors);
    QFETCH(int, readbacks);
    QFETCH(QStringList, controls);
    QFETCH(QStringList, readbackNames);

    const ControlDescriptor::ParseResult result = ControlDescriptor::parse(text);
    // QVERIFY2 returns from the test on failure, so the descriptor is dereferenced only after ok()
    // has held.
    QVERIFY2(result.ok(), qPrintable(result.error));
    const ControlDescriptor &d = *result.descriptor;
    QCOMPARE(d.numPots, pots);
    QCOMPARE(d.numSwitches, switches);
    QCOMPARE(d.numMultiSwitches, selectors);
    // numParameters covers only the three control kinds; readbacks are not counted in it.
    QCOMPARE(d.numParameters, pots + switches + selectors);
    QCOMPARE(d.numReadbacks, readbacks);
    QCOMPARE(describe(d), controls);
    QCOMPARE(d.readbackName, readbackNames);
}

void TestDescriptor::refusesMalformedDescriptors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    // Messages are compared exactly, so any change in wording, quoting or number formatting breaks
    // these rows.
    QTest::newRow("empty") << QByteArray() << "The control descriptor is empty";
    QTest::newRow("header too short") << lines({ "30", "A", "B", "C" })
                                      << "The control descriptor's header \"30\" is 2 characters "
                                         "long; it must be 3 or 4 characters";
    QTest::newRow("header too long")
        << lines({ "30000", "A", "B", "C" })
        << "The control descriptor's header \"30000\" is 5 characters long; it must be 3 or 4 "
           "characters";
    // Trailing space is not trimmed: it counts toward the length and is named as the first non-hex
    // character.
    QTest::newRow("header with trailing space")
        << lines({ "300 ", "A", "B", "C" })
        << "The control descriptor's header \"300 \" holds \" \", which is not a hexadecimal digit "
           "0-9 or A-F";
    // Only upper-case A-F are accepted, matching hexDigitValue below.
    QTest::newRow("lower-case header digit") << lines({ "a00", "A" })
                                             << "The control descriptor's header \"a00\" holds "
                                                "\"a\", which is not a hexadecimal digit 0-9 "
                                                "or A-F";
    QTest::newRow("non-hex header digit") << lines({ "3G0", "A" })
                                          << "The control descriptor's header \"3G0\" holds \"G\", "
                                             "which is not a hexadecimal digit 0-9 "
                                             "or A-F";
    // Zero pots is refused even though a switch is present.
    QTest::newRow("no knob") << lines({ "0100", "Tap:OFF:ON@" })
                             << "The control descriptor declares no knob; at least one is needed";

    // The catalogue's one oversized descriptor: 10 + 12 + 2 controls and a
    // missing readback line.
    QTest::newRow("AC21 declares 24 controls")
        << lines(QStringList { "AC21" } + numbered("K", 10) + numbered("S", 12) + QStringList { "M1;a;b", "M2;a;b" })
        << "The control descriptor declares 24 controls; at most 16 are supported";
    // 9 + 8 = 17 controls, one over the limit; the message reports the total, not the separate
    // counts.
    QTest::newRow("17 controls") << lines(QStringList { "9800" } + numbered("K", 9) + numbered("S", 8))
                                 << "The control descriptor declares 17 controls; at most 16 are supported";
    // "1005" declares five readbacks against a limit of four.
    QTest::newRow("5 readbacks") << lines(QStringList { "1005", "Gain" } + numbered("L", 5))
                                 << "The control descriptor declares 5 readbacks; at most 4 are supported";
    // Required lines are controls plus readbacks, here 3 + 0, against 2 present.
    QTest::newRow("missing control line")
        << lines({ "3000", "Level", "High Cut" })
        << "The control descriptor declares 3 controls and 0 readbacks but has only 2 lines after "
           "its header";
    QTest::newRow("missing readback line")
        << lines({ "1011", "Gain", "Sub;1;2" })
        << "The control descriptor declares 2 controls and 1 readback but has only 2 lines after "
           "its header";
    // The final CR LF does not add an empty line, so 0 lines follow the header; singular forms "1
    // control" and "1 readback" appear in these messages.
    QTest::newRow("header only") << QByteArray("1000\r\n")
                                 << "The control descriptor declares 1 control and 0 readbacks but "
                                    "has only 0 lines after its header";
    QTest::newRow("selector without semicolon")
        << lines({ "1110", "Gain", "Mode:A:B", "Subdivision" })
        << "Line 4 of the control descriptor: the selector \"Subdivision\" has no position (no "
           "\";\")";
    // "Huge" followed by 1025 semicolons gives 1025 positions, one past the limit;
    // selectorPositionLimit checks that 1024 is accepted.
    QTest::newRow("selector with 1025 positions")
        << lines({ "1010", "Gain", "Huge" + QString(1025, u';') })
        << "Line 3 of the control descriptor: the selector \"Huge\" has 1025 positions; at most "
           "1024 are supported";
}

void TestDescriptor::refusesMalformedDescriptors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);

    const ControlDescriptor::ParseResult result = ControlDescriptor::parse(text);
    // Only ok() and the message are checked; the descriptor is not touched on failure.
    QVERIFY(!result.ok());
    QCOMPARE(result.error, error);
}

// Every per-control list has one entry per control, so the window can index
// them by control index without reading past them.
void TestDescriptor::tablesFollowControlIndex()
{
    const auto result = ControlDescriptor::parse(
        lines({ "2211", "Rate", "Depth", "Wave:Sine:PWM", "Tap:OFF:ON@", "Sub;OFF;2;4;8", "LFO" }));
    QVERIFY2(result.ok(), qPrintable(result.error));
    const ControlDescriptor &d = *result.descriptor;
    // parameterLine keeps each control line verbatim, readback excluded.
    QCOMPARE(d.parameterLine, (QStringList { "Rate", "Depth", "Wave:Sine:PWM", "Tap:OFF:ON@", "Sub;OFF;2;4;8" }));
    QCOMPARE(d.isButton, (QList<bool> { false, false, false, true, false }));
    // Entries for controls that are not switches hold empty strings, so every list stays aligned
    // by index.
    QCOMPARE(d.switchOffText, (QStringList { "", "", "Sine", "", "" }));
    QCOMPARE(d.switchOnText, (QStringList { "", "", "PWM", "", "" }));
    // Only the selector has a non-zero count: "Sub;OFF;2;4;8" gives 4 positions.
    QCOMPARE(d.multiSwitchPositions, (QList<int> { 0, 0, 0, 0, 4 }));
    QCOMPARE(d.controlName, (QStringList { "Rate", "Depth", "Wave", "Tap", "Sub" }));
    QCOMPARE(d.kind(3), ControlDescriptor::Kind::Button);
    QCOMPARE(d.kind(4), ControlDescriptor::Kind::Selector);
}

void TestDescriptor::selectorPositionLimit()
{
    const auto result = ControlDescriptor::parse(lines({ "1010", "Gain", "Big" + QString(1024, u';') }));
    QVERIFY2(result.ok(), qPrintable(result.error));
    // Index 1 because "Gain" is control 0; 1024 semicolons give exactly 1024 positions, the
    // highest count accepted.
    QCOMPARE(result.descriptor->multiSwitchPositions.at(1), 1024);
    QCOMPARE(result.descriptor->multiSwitchPositionTexts.at(1).size(), 1024);
}

void TestDescriptor::loadLogLines()
{
    auto result = ControlDescriptor::parse(
        lines({ "3211", "Rate", "Depth", "Mix", "Wave:Sine:PWM", "Tap:OFF:ON@", "Sub;OFF;2;4;8", "LFO" }));
    QVERIFY2(result.ok(), qPrintable(result.error));
    // Four count lines come first, then each line after the header verbatim, the readback line
    // included.
    QCOMPARE(result.descriptor->loadLogLines(),
        (QStringList { "num of pots: 3", "num of switches: 2", "num of multi switch: 1", "num of readbacks: 1", "Rate",
            "Depth", "Mix", "Wave:Sine:PWM", "Tap:OFF:ON@", "Sub;OFF;2;4;8", "LFO" }));

    // A 3-character header logs no readback count.
    result = ControlDescriptor::parse(lines({ "110", "Gain", "Split", "LFO" }));
    QVERIFY2(result.ok(), qPrintable(result.error));
    // With a 3-character header the readback count line is left out, and "LFO" beyond the two
    // controls is not logged.
    QCOMPARE(result.descriptor->loadLogLines(),
        (QStringList { "num of pots: 1", "num of switches: 1", "num of multi switch: 0", "Gain", "Split" }));
}

void TestDescriptor::rowLogLines()
{
    const auto result
        = ControlDescriptor::parse(lines({ "1210", "Gain", "Wave:Sine:PWM", "Tap:OFF:ON@", "Sub;OFF;;8" }));
    QVERIFY2(result.ok(), qPrintable(result.error));
    const ControlDescriptor &d = *result.descriptor;
    // Knobs, buttons and out-of-range indices (4 and -1) give no lines; a switch gives its off and
    // on texts, and a selector gives the text after its name and then each position, empty ones
    // kept.
    QCOMPARE(d.rowLogLines(0), QStringList {});
    QCOMPARE(d.rowLogLines(1), (QStringList { "Sine", "PWM" }));
    QCOMPARE(d.rowLogLines(2), QStringList {});
    QCOMPARE(d.rowLogLines(3), (QStringList { "OFF;;8", "OFF", "", "8" }));
    QCOMPARE(d.rowLogLines(4), QStringList {});
    QCOMPARE(d.rowLogLines(-1), QStringList {});
}

void TestDescriptor::hexDigitValue()
{
    // Maps 0-9 to 0-9 and A-F to 10-15; anything else gives -1.
    QCOMPARE(ControlDescriptor::hexDigitValue(u'0'), 0);
    QCOMPARE(ControlDescriptor::hexDigitValue(u'9'), 9);
    QCOMPARE(ControlDescriptor::hexDigitValue(u'A'), 10);
    QCOMPARE(ControlDescriptor::hexDigitValue(u'F'), 15);
    QCOMPARE(ControlDescriptor::hexDigitValue(u'a'), -1);
    QCOMPARE(ControlDescriptor::hexDigitValue(u'G'), -1);
    // '/' and ':' sit just below '0' and just above '9', so these check the range edges.
    QCOMPARE(ControlDescriptor::hexDigitValue(u'/'), -1);
    QCOMPARE(ControlDescriptor::hexDigitValue(u':'), -1);
    // A Unicode decimal digit outside ASCII must still give -1, so the conversion cannot accept
    // every character that counts as a digit.
    QCOMPARE(ControlDescriptor::hexDigitValue(QChar(0x0660)), -1); // Arabic-Indic zero
}

// Runs the slots without creating an application object; because the class is declared in this
// source file, the generated moc file must be included here.
QTEST_APPLESS_MAIN(TestDescriptor)
#include "tst_descriptor.moc"
