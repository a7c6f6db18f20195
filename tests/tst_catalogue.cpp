// Loads every embedded catalogue resource and firmware image and checks the
// shape the editor relies on, then the catalogue access itself.

#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "core/DiagnosticLog.h"
#include "support/CoreFixture.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QSet>
#include <QtEndian>
#include <QtTest>

namespace {

// Category resource names in category order; index c matches Catalogue::categoryResourceName(c)
// and categoryNames().at(c).
const QStringList kCategoryResources
    = { "GAIN", "MODULATION", "SYNTHESIS", "FILTER", "DYNAMIC", "IMPULSE_RESPONSE", "OTHER" };

// Switch-section lines without ":" that the catalogue is known to carry.
const QStringList kSwitchesWithoutColon = { "Split", "Kill" };

// A missing embedded resource aborts the whole run with the store's error message, because every
// later check depends on the data.
QByteArray mustLoad(const QString &name)
{
    QString error;
    const std::optional<QByteArray> data = ResourceStore::load(name, &error);
    if (!data)
        qFatal("%s", qPrintable(error));
    return *data;
}

// Only upper-case hex is accepted, so an image or header written with lower-case letters fails the
// checks.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Every line break in `data` is CR LF.
bool onlyCrLf(const QByteArray &data)
{
    // Checks both neighbours: a lone LF or a lone CR fails, including one at the very start or
    // end. For example, "a\r\nb\n" fails at its final LF.
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data.at(i) == '\n' && (i == 0 || data.at(i - 1) != '\r'))
            return false;
        if (data.at(i) == '\r' && (i + 1 == data.size() || data.at(i + 1) != '\n'))
            return false;
    }
    return true;
}

// Parsed form of an effect's _ctrls resource: each header digit gives the count of one kind of
// line that follows the header.
struct Descriptor
{
    QString header;
    int pots = 0;
    int switches = 0;
    int multiSwitches = 0;
    int readbacks = 0;
    QStringList lines; // after the header
    // Parameters are the pots, switches and multi-switches; readback lines follow them and are not
    // counted here.
    int parameters() const { return pots + switches + multiSwitches; }
};

// Accepts a header of three or four upper-case hex digits. "3211" gives 3 pots, 2 switches, 1
// multi-switch and 1 readback, and a three-digit header has no readbacks. On failure it returns
// nullopt and writes the reason into why, which must not be null.
std::optional<Descriptor> parseHeader(const QStringList &lines, QString *why)
{
    if (lines.isEmpty()) {
        *why = "empty descriptor";
        return std::nullopt;
    }
    Descriptor d;
    d.header = lines.first();
    if (d.header.size() != 3 && d.header.size() != 4) {
        *why = "header length " + QString::number(d.header.size());
        return std::nullopt;
    }
    for (QChar c : d.header) {
        if (!isHexDigit(c)) {
            *why = "header digit " + QString(c);
            return std::nullopt;
        }
    }
    // Each digit is read on its own as one hex value, so "A" means ten controls of that kind.
    auto digit = [&](int i) { return d.header.mid(i, 1).toInt(nullptr, 16); };
    d.pots = digit(0);
    d.switches = digit(1);
    d.multiSwitches = digit(2);
    d.readbacks = d.header.size() == 4 ? digit(3) : 0;
    d.lines = lines.mid(1);
    return d;
}

} // namespace

// Checks the embedded data itself first, then the Catalogue class and the free helpers against
// that data.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void effectList();
    void categoryLists();
    void categoryLineEnds_data();
    void categoryLineEnds();
    void lookupIgnoresCase();

    void effectImages();
    void impulseResponseBlocks_data();
    void impulseResponseBlocks();

    void descriptors();
    void descriptorExamples_data();
    void descriptorExamples();

    void firmwareImages_data();
    void firmwareImages();

    void namingRule_data();
    void namingRule();
    void splitLines_data();
    void splitLines();

    void bankLimit();
    void sizeProbeLeavesResourceLinesAlone();
    void loadFailureKeepsList();
    void effectNameForNumber();
    void categories();

private:
    // The index is the effect number, taken from EFFECT_LIST by dropping everything up to the
    // first colon.
    QStringList m_effects; // display names by effect number (0 = "empty")
    QHash<QString, QStringList> m_category; // category resource -> names
    // Image resources are named by format_resource_name; descriptor resources add "_ctrls" to that
    // name.
    QString resourceOf(const QString &display) const { return format_resource_name(display); }
};

// Loads the effect list and all category lists once, and every test reads these instead of parsing
// them again.
void TestCatalogue::initTestCase()
{
    const QStringList lines = splitResourceLines(mustLoad("EFFECT_LIST"));
    // Entry 0 is kept, so a position in m_effects equals the effect number.
    for (const QString &line : lines)
        m_effects.append(line.mid(line.indexOf(':') + 1));
    for (const QString &res : kCategoryResources)
        m_category.insert(res, splitResourceLines(mustLoad(res)));
}

void TestCatalogue::effectList()
{
    const QByteArray raw = mustLoad("EFFECT_LIST");
    QVERIFY(onlyCrLf(raw));
    const QStringList lines = splitResourceLines(raw);
    // 63 lines: entry 0 plus effects 1 to 62.
    QCOMPARE(lines.size(), 63);
    QCOMPARE(lines.first(), QString("0:empty"));

    static const QRegularExpression allowed("^[A-Za-z0-9 +-]{1,23}$");
    QSet<QString> seen;
    QSet<QString> resources;
    for (int n = 1; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        const QString prefix = line.left(line.indexOf(':'));
        QCOMPARE(prefix, QString::number(n, 16).toUpper()); // no leading zeros
        const QString name = m_effects.at(n);
        QVERIFY2(allowed.match(name).hasMatch(), qPrintable(name));
        QVERIFY2(!seen.contains(name), qPrintable(name));
        seen.insert(name);
        // Two names must never share a resource, nor collide with a list or a descriptor.
        const QString res = resourceOf(name).toUpper();
        // Compared upper-cased because resource lookup ignores case (see lookupIgnoresCase), so
        // names differing only in case would collide.
        QVERIFY2(!resources.contains(res) && !kCategoryResources.contains(res) && res != "EFFECT_LIST"
                && !res.endsWith("_CTRLS"),
            qPrintable(name));
        resources.insert(res);
    }
    for (const char *ir : { "Basic IR Loader", "IR Loader + EQ", "Mirrow + IR Loader", "Zarp + IR Loader" })
        QVERIFY2(seen.contains(ir), ir);

    // The naming rule's cases all occur in real names.
    auto any = [&](const QRegularExpression &re) {
        return std::any_of(seen.cbegin(), seen.cend(), [&](const QString &s) { return re.match(s).hasMatch(); });
    };
    // Each pattern hits one branch of format_resource_name checked in namingRule, so the rule's
    // cases occur in real data and not only in the test rows.
    QVERIFY(any(QRegularExpression("X")));
    QVERIFY(any(QRegularExpression(" \\+ ")));
    QVERIFY(any(QRegularExpression("[A-Za-z]\\+[A-Za-z]")));
    QVERIFY(any(QRegularExpression("-")));
    QVERIFY(any(QRegularExpression("x")));
}

void TestCatalogue::categoryLists()
{
    const QList<int> expected = { 16, 15, 7, 4, 2, 4, 7 };
    QHash<QString, QString> categoryOf;
    for (int c = 0; c < kCategoryResources.size(); ++c) {
        const QString res = kCategoryResources.at(c);
        const QStringList names = m_category.value(res);
        QCOMPARE(names.size(), expected.at(c));
        for (const QString &name : names) {
            // indexOf > 0 requires the name to be in EFFECT_LIST and not to be the "empty" entry
            // 0.
            QVERIFY2(m_effects.indexOf(name) > 0, qPrintable(res + ": " + name)); // listed, not "empty"
            QVERIFY2(!categoryOf.contains(name), qPrintable(name + " in two categories"));
            categoryOf.insert(name, res);
        }
    }
    QCOMPARE(categoryOf.size(), 55);
    // The 55 categorised effects plus 7 uncategorised ones make the 62 numbered effects.
    QCOMPARE(m_effects.size() - 1 - int(categoryOf.size()), 7);
    QCOMPARE(QSet<QString>(m_category.value("IMPULSE_RESPONSE").cbegin(), m_category.value("IMPULSE_RESPONSE").cend()),
        QSet<QString>({ "Basic IR Loader", "IR Loader + EQ", "Mirrow + IR Loader", "Zarp + IR Loader" }));
}

void TestCatalogue::categoryLineEnds_data()
{
    QTest::addColumn<QString>("resource");
    // Only GAIN and SYNTHESIS end with a line break; the other lists stop right after their last
    // name.
    QTest::addColumn<bool>("finalBreak");
    for (const QString &res : kCategoryResources)
        QTest::newRow(qPrintable(res)) << res << (res == "GAIN" || res == "SYNTHESIS");
}

void TestCatalogue::categoryLineEnds()
{
    QFETCH(QString, resource);
    QFETCH(bool, finalBreak);
    const QByteArray raw = mustLoad(resource);
    QVERIFY(onlyCrLf(raw));
    QCOMPARE(raw.endsWith("\r\n"), finalBreak);
    // Whatever the ending, the last entry is a name, not an empty line.
    const QStringList lines = splitResourceLines(raw);
    QVERIFY(!lines.isEmpty());
    QVERIFY(!lines.last().isEmpty());
    // The line count equals the number of breaks when the last line is terminated, and is one more
    // otherwise; GAIN's 16 names need 16 breaks.
    QCOMPARE(int(lines.size()), int(raw.count("\r\n")) + (finalBreak ? 0 : 1));
}

void TestCatalogue::lookupIgnoresCase()
{
    DiagnosticLog log;
    RecordedLog recorded(log);
    RecordingDialogs dialogs;
    Catalogue catalogue(log, dialogs);
    // Names are matched without regard to case: "gain", "GAIN" and "Impulse_Response" all load,
    // and lower-case names also pass exists().
    QVERIFY(catalogue.read_file_from_stream("gain"));
    const QStringList lower = catalogue.resourceLines;
    QVERIFY(catalogue.read_file_from_stream("GAIN"));
    QCOMPARE(lower, catalogue.resourceLines);
    QCOMPARE(lower.size(), 16);
    QVERIFY(catalogue.read_file_from_stream("Impulse_Response"));
    QCOMPARE(catalogue.resourceLines.size(), 4);
    QVERIFY(ResourceStore::exists("effect_list"));
    QVERIFY(ResourceStore::exists("Firmware_4"));
    QVERIFY(!ResourceStore::exists("no_such_resource"));
    QVERIFY(!ResourceStore::exists(""));
    QVERIFY(dialogs.shown.isEmpty());
}

void TestCatalogue::effectImages()
{
    QList<int> sizes;
    QSet<int> versions;
    for (int n = 1; n < m_effects.size(); ++n) {
        const QString name = m_effects.at(n);
        const QByteArray raw = mustLoad(resourceOf(name));
        const QString text = QString::fromLatin1(raw);
        // An image is a single line of hex text with an even number of upper-case digits.
        QVERIFY2(!raw.contains('\n') && !raw.contains('\r'), qPrintable(name));
        QVERIFY2(text.size() % 2 == 0, qPrintable(name));
        QVERIFY2(std::all_of(text.cbegin(), text.cend(), isHexDigit), qPrintable(name));

        // The decoded layout checked below: byte 0 is zero, bytes 1–2 hold the total size
        // big-endian, 16 distinct big-endian words start at byte 3, the effect number is at
        // 125–126 and the version at 127.
        const QByteArray image = QByteArray::fromHex(raw);
        const auto *bytes = reinterpret_cast<const uchar *>(image.constData());
        const int size = int(image.size());
        QVERIFY2(size >= 128, qPrintable(name));
        sizes.append(size);
        QCOMPARE(bytes[0], uchar(0));
        QCOMPARE(int(qFromBigEndian<quint16>(bytes + 1)), size);

        QSet<quint16> addresses;
        for (int i = 0; i < 16; ++i) {
            // The editor reads the addresses as text at characters 7 + 4i (1-based).
            QCOMPARE(text.mid(6 + 4 * i, 4).toUInt(nullptr, 16), uint(qFromBigEndian<quint16>(bytes + 3 + 2 * i)));
            addresses.insert(qFromBigEndian<quint16>(bytes + 3 + 2 * i));
        }
        QVERIFY2(addresses.size() == 16, qPrintable(name));

        // Each image carries its own effect number, so image n must belong to line n of
        // EFFECT_LIST.
        QCOMPARE(int(qFromBigEndian<quint16>(bytes + 125)), n);
        const int version = bytes[127];
        QVERIFY2(version >= 1 && version <= 9, qPrintable(name));
        versions.insert(version);
    }
    // Smallest and largest images in bytes; twelve exceed the bank limit and exactly one sits on
    // it, which bankLimit checks through the catalogue as well.
    QCOMPARE(*std::min_element(sizes.cbegin(), sizes.cend()), 1216);
    QCOMPARE(*std::max_element(sizes.cbegin(), sizes.cend()), 9472);
    QCOMPARE(int(std::count_if(sizes.cbegin(), sizes.cend(), Catalogue::exceedsBankLimit)), 12);
    QCOMPARE(int(sizes.count(Catalogue::bankSizeLimit)), 1);
    QVERIFY(versions.size() > 1);
}

void TestCatalogue::impulseResponseBlocks_data()
{
    // Character positions of the merge: the block is characters
    // prefixLength + 1 .. suffixStart - 1 (1-based) of the image text.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("prefixLength");
    QTest::addColumn<int>("suffixStart");
    QTest::addColumn<int>("firstByte");
    // Each row ties the numbers together. For basic: 7757 − 1 − 460 = 7296 = 912 × 8, and the
    // block begins at byte 460 / 2 = 230.
    QTest::newRow("basic") << "Basic IR Loader" << 912 << 460 << 7757 << 230;
    QTest::newRow("eq") << "IR Loader + EQ" << 882 << 460 << 7517 << 230;
    QTest::newRow("mirrow") << "Mirrow + IR Loader" << 703 << 724 << 6349 << 362;
    QTest::newRow("zarp") << "Zarp + IR Loader" << 703 << 740 << 6365 << 370;
}

void TestCatalogue::impulseResponseBlocks()
{
    QFETCH(QString, name);
    QFETCH(int, taps);
    QFETCH(int, prefixLength);
    QFETCH(int, suffixStart);
    QFETCH(int, firstByte);
    // Each tap takes eight hex characters; the prefix is counted in characters, so the byte offset
    // is half of it.
    QCOMPARE(suffixStart - 1 - prefixLength, taps * 8);
    QCOMPARE(prefixLength / 2, firstByte);

    const QString image = QString::fromLatin1(mustLoad(resourceOf(name)));
    // Every IR loader is too large for bank mode.
    QVERIFY(Catalogue::exceedsBankLimit(int(image.size() / 2)));
    QVERIFY(image.size() >= suffixStart - 1);
    const QString block = image.mid(prefixLength, taps * 8);
    // The built-in block is one leading tap word followed only by zeros.
    QCOMPARE(block, QString("FF800000") + QString(taps * 8 - 8, '0'));
}

void TestCatalogue::descriptors()
{
    QSet<QString> headers;
    QStringList switchesWithoutColon;
    bool crlf = false, lf = false, withBreak = false, withoutBreak = false, shortWithExtra = false;
    int faulty = 0;
    for (int n = 1; n < m_effects.size(); ++n) {
        const QString name = m_effects.at(n);
        const QByteArray raw = mustLoad(resourceOf(name) + "_ctrls");
        // A file counts as CR LF if it holds any CR LF, and then every break must be CR LF;
        // otherwise no CR may appear at all.
        const bool usesCrLf = raw.contains("\r\n");
        (usesCrLf ? crlf : lf) = true;
        QVERIFY2(usesCrLf ? onlyCrLf(raw) : !raw.contains('\r'), qPrintable(name)); // one style per file
        (raw.endsWith('\n') ? withBreak : withoutBreak) = true;

        QString why;
        const std::optional<Descriptor> d = parseHeader(splitResourceLines(raw), &why);
        QVERIFY2(d, qPrintable(name + ": " + why));
        headers.insert(d->header);
        QVERIFY2(d->pots >= 1, qPrintable(name));
        // The number of lines the header promises: every parameter plus the readbacks.
        const int declared = d->parameters() + d->readbacks;

        // More than 16 parameters marks the one faulty descriptor, AC21: 10 + 12 + 2 = 24
        // parameters plus 1 readback declare 25 lines, yet 24 are present. Its other checks are
        // skipped.
        if (d->parameters() > 16) {
            // The one faulty descriptor: too many controls, readback line missing.
            ++faulty;
            QCOMPARE(d->header, QString("AC21"));
            QCOMPARE(int(d->lines.size()), declared - 1);
            continue;
        }
        QVERIFY2(d->readbacks <= 4, qPrintable(name));
        // Three-digit headers may carry extra lines after the declared ones, and at least one
        // does; four-digit headers must match exactly.
        if (d->header.size() == 3) {
            QVERIFY2(d->lines.size() >= declared, qPrintable(name));
            shortWithExtra = shortWithExtra || d->lines.size() > declared;
        } else {
            QVERIFY2(d->lines.size() == declared, qPrintable(name + ": " + d->header));
        }

        // Line kinds follow position. Pots have no separators, switches have two colons and may
        // end in '@', multi-switches have 1 to 1024 semicolons, and readbacks have neither colons
        // nor semicolons.
        for (int i = 0; i < declared; ++i) {
            const QString &line = d->lines.at(i);
            QVERIFY2(!line.isEmpty(), qPrintable(name));
            if (i < d->pots) {
                QVERIFY2(!line.contains(':') && !line.contains(';') && !line.contains('@'), qPrintable(line));
            } else if (i < d->pots + d->switches) {
                if (!line.contains(':'))
                    switchesWithoutColon.append(line);
                else
                    QVERIFY2(line.count(':') == 2, qPrintable(line));
                if (line.contains('@'))
                    QVERIFY2(line.endsWith('@'), qPrintable(line));
            } else if (i < d->parameters()) {
                QVERIFY2(line.count(';') >= 1 && line.count(';') <= 1024, qPrintable(line));
            } else {
                QVERIFY2(!line.contains(':') && !line.contains(';'), qPrintable(line));
            }
        }
    }
    QCOMPARE(faulty, 1);
    for (const char *h : { "3000", "3211", "9521", "AC21" })
        QVERIFY2(headers.contains(h), h);
    QVERIFY(shortWithExtra);
    // Only two switch lines lack a colon, and Split is one of them.
    QCOMPARE(switchesWithoutColon.size(), 2);
    QVERIFY(switchesWithoutColon.contains("Split"));
    // Both break styles and both endings occur, so the line splitting is used on each.
    QVERIFY(crlf && lf && withBreak && withoutBreak);
}

void TestCatalogue::descriptorExamples_data()
{
    QTest::addColumn<QStringList>("expected");
    // "*" matches any line; an empty list, as for AC21, accepts any descriptor with that header,
    // whatever its length.
    QTest::newRow("3000") << QStringList { "3000", "Level", "High Cut", "Low Cut" };
    QTest::newRow("3211") << QStringList { "3211", "*", "*", "*", "Wave:Sine:PWM", "Tap:OFF:ON@",
        "Subdivision;OFF;2;4;8", "LFO" };
    QTest::newRow("9521") << QStringList { "9521", "*", "*", "*", "*", "*", "*", "*", "*", "*", "Pitch Hold:OFF:ON",
        "*", "*", "*", "*", "Sine Range;I;II;III;IV;V", "PWM Range;I;II;III;IV;V", "LFO" };
    QTest::newRow("AC21") << QStringList();
}

// The examples other parts of the editor are tested with exist, and each sits
// in a category so that it can be picked in the editor.
void TestCatalogue::descriptorExamples()
{
    QFETCH(QStringList, expected);
    // The data tag is the header to look for.
    const QString header = QTest::currentDataTag();
    QString found;
    QStringList lines;
    // Scans effects in number order and stops at the first match.
    for (int n = 1; n < m_effects.size() && found.isEmpty(); ++n) {
        lines = splitResourceLines(mustLoad(resourceOf(m_effects.at(n)) + "_CTRLS"));
        if (lines.value(0) != header)
            continue;
        if (!expected.isEmpty() && lines.size() != expected.size())
            continue;
        bool same = true;
        for (int i = 0; i < expected.size(); ++i)
            same = same && (expected.at(i) == "*" || expected.at(i) == lines.at(i));
        if (same)
            found = m_effects.at(n);
    }
    QVERIFY2(!found.isEmpty(), "no descriptor matches the example");
    bool inCategory = false;
    // The matching effect must appear in some category list.
    for (const QStringList &names : std::as_const(m_category))
        inCategory = inCategory || names.contains(found);
    QVERIFY2(inCategory, qPrintable(found));
}

void TestCatalogue::firmwareImages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow("1") << "Firmware_1" << 41252;
    QTest::newRow("2") << "Firmware_2" << 41396;
    QTest::newRow("3") << "Firmware_3" << 41420;
    QTest::newRow("4") << "Firmware_4" << 41356;
}

void TestCatalogue::firmwareImages()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    const QByteArray image = mustLoad(name);
    QCOMPARE(int(image.size()), size);
    // The firmware image is raw binary, read as little-endian 32-bit words from its start.
    const auto word = [&](int i) { return qFromLittleEndian<quint32>(image.constData() + 4 * i); };
    const quint32 flash = 0x08000000;
    const quint32 stack = word(0);
    QVERIFY(stack > 0x20000000 && stack <= 0x20020000 && stack % 8 == 0);
    QVERIFY((word(1) & 1) && (word(1) & ~0xFFu) == 0x08000100);
    // Core exception vectors: Thumb handlers inside the image, or 0 where reserved.
    for (int v = 2; v < 16; ++v) {
        const quint32 w = word(v);
        // Entries 7–10 and 13 must be zero; every other entry needs its low bit set and must lie
        // strictly between flash and flash + size.
        const bool reserved = (v >= 7 && v <= 10) || v == 13;
        if (reserved)
            QCOMPARE(w, 0u);
        else
            QVERIFY2((w & 1) && w > flash && w < flash + quint32(size), qPrintable(QString::number(v)));
    }
}

void TestCatalogue::namingRule_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("resource");
    // The rows cover every step of the rule. " + " becomes "_plus_", a bare "+" becomes "plus",
    // each capital X becomes "mult", and "-" and spaces become "_". So "Tape-X Delay" gives
    // "Tape_mult_Delay".
    QTest::newRow("plus between spaces") << "Twin Echo + Shimmer"
                                         << "Twin_Echo_plus_Shimmer";
    QTest::newRow("plus between letters") << "Octo+Sub"
                                          << "OctoplusSub";
    QTest::newRow("dash and capital X") << "Tape-X Delay"
                                        << "Tape_mult_Delay";
    QTest::newRow("category") << "Impulse Response"
                              << "Impulse_Response";
    QTest::newRow("small x stays") << "Flux Drive"
                                   << "Flux_Drive";
    QTest::newRow("capital X inside a word") << "MaXim"
                                             << "Mamultim";
    QTest::newRow("untouched") << "Ensemble 12"
                               << "Ensemble_12";
    // An empty name maps to an empty resource name.
    QTest::newRow("empty") << ""
                           << "";
}

void TestCatalogue::namingRule()
{
    QFETCH(QString, display);
    QFETCH(QString, resource);
    QCOMPARE(format_resource_name(display), resource);
}

void TestCatalogue::splitLines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("lines");
    // Either break style, or a mix, splits lines. A trailing break adds no empty line, an inner
    // empty line is kept, and a lone break yields one empty line.
    QTest::newRow("crlf, no final break") << QByteArray("a\r\nb") << QStringList { "a", "b" };
    QTest::newRow("crlf, final break") << QByteArray("a\r\nb\r\n") << QStringList { "a", "b" };
    QTest::newRow("lf, final break") << QByteArray("a\nb\n") << QStringList { "a", "b" };
    QTest::newRow("mixed") << QByteArray("a\nb\r\nc") << QStringList { "a", "b", "c" };
    QTest::newRow("empty line inside") << QByteArray("a\r\n\r\nb") << QStringList { "a", "", "b" };
    QTest::newRow("only a break") << QByteArray("\r\n") << QStringList { "" };
    QTest::newRow("nothing") << QByteArray() << QStringList();
}

void TestCatalogue::splitLines()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, lines);
    QCOMPARE(splitResourceLines(data), lines);
}

void TestCatalogue::bankLimit()
{
    // The limit is inclusive: 5440 bytes fits and 5441 does not.
    QVERIFY(!Catalogue::exceedsBankLimit(5440));
    QVERIFY(Catalogue::exceedsBankLimit(5441));

    DiagnosticLog log;
    RecordedLog recorded(log);
    RecordingDialogs dialogs;
    Catalogue catalogue(log, dialogs);
    int atLimit = 0;
    QStringList tooLarge;
    for (int n = 1; n < m_effects.size(); ++n) {
        const QString name = m_effects.at(n);
        // Each probe logs the formatted resource name and returns the decoded byte count, which is
        // half the hex text's length.
        const int size = catalogue.get_effect_size(name);
        QCOMPARE(recorded.lines().constLast(), "resource name: " + format_resource_name(name));
        QCOMPARE(size, int(mustLoad(resourceOf(name)).size() / 2));
        atLimit += size == Catalogue::bankSizeLimit;
        if (Catalogue::exceedsBankLimit(size))
            tooLarge.append(name);
    }
    QCOMPARE(atLimit, 1);
    QCOMPARE(tooLarge.size(), 12);
    // All four IR loaders are among the twelve oversized effects.
    for (const QString &ir : m_category.value("IMPULSE_RESPONSE"))
        QVERIFY2(tooLarge.contains(ir), qPrintable(ir));
    QVERIFY(dialogs.shown.isEmpty());
}

void TestCatalogue::sizeProbeLeavesResourceLinesAlone()
{
    // The size probe runs while a category list is being walked.
    DiagnosticLog log;
    RecordedLog recorded(log);
    RecordingDialogs dialogs;
    Catalogue catalogue(log, dialogs);
    // Probing every modulation effect must leave resourceLines as loaded; afterwards imageLines
    // holds only the last probed image, as one line.
    QVERIFY(catalogue.read_file_from_stream("modulation"));
    const QStringList category = catalogue.resourceLines;
    for (const QString &name : category)
        QVERIFY(catalogue.get_effect_size(name) > 0);
    QCOMPARE(catalogue.resourceLines, category);
    QCOMPARE(catalogue.imageLines.size(), 1);
    QCOMPARE(catalogue.imageLines.first(), QString::fromLatin1(mustLoad(resourceOf(category.last()))));
}

void TestCatalogue::loadFailureKeepsList()
{
    DiagnosticLog log;
    RecordedLog recorded(log);
    RecordingDialogs dialogs;
    Catalogue catalogue(log, dialogs);
    QVERIFY(catalogue.read_file_from_stream("gain"));
    QVERIFY(catalogue.read_file_from_stream2("velvet_boost"));
    const QStringList gain = catalogue.resourceLines;
    const QStringList image = catalogue.imageLines;

    // A failed load shows one information dialog naming the resource upper-cased, and leaves both
    // loaded lists unchanged.
    QVERIFY(!catalogue.read_file_from_stream("no_such_list"));
    QCOMPARE(dialogs.informations, QStringList { "Error loading resource: Resource NO_SUCH_LIST not found" });
    QCOMPARE(catalogue.resourceLines, gain);
    QCOMPARE(catalogue.imageLines, image);

    dialogs.reset();
    QVERIFY(!catalogue.read_file_from_stream2("no_such_image"));
    QCOMPARE(dialogs.informations, QStringList { "Error loading resource: Resource NO_SUCH_IMAGE not found" });
    QCOMPARE(catalogue.imageLines, image);

    // A missing image must not report the size of the image loaded before it.
    dialogs.reset();
    // The probe logs the formatted name first, then fails with -1 and the same kind of dialog.
    QCOMPARE(catalogue.get_effect_size("No Such Effect"), -1);
    QCOMPARE(dialogs.informations, QStringList { "Error loading resource: Resource NO_SUCH_EFFECT not found" });
    QCOMPARE(recorded.lines().constLast(), QString("resource name: No_Such_Effect"));
    QCOMPARE(catalogue.imageLines, image);
    QCOMPARE(catalogue.resourceLines, gain);

    // Names that would address the resource tree rather than a resource.
    dialogs.reset();
    // Empty, path-like and ".." names are all refused, with one dialog each, and the list is kept.
    QVERIFY(!catalogue.read_file_from_stream(""));
    QVERIFY(!catalogue.read_file_from_stream("catalogue/GAIN"));
    QVERIFY(!catalogue.read_file_from_stream(".."));
    QCOMPARE(dialogs.informations.size(), 3);
    QCOMPARE(catalogue.resourceLines, gain);
}

void TestCatalogue::effectNameForNumber()
{
    DiagnosticLog log;
    RecordedLog recorded(log);
    RecordingDialogs dialogs;
    Catalogue catalogue(log, dialogs);
    QVERIFY(catalogue.read_file_from_stream("synthesis"));
    const QStringList synthesis = catalogue.resourceLines;

    // Numbers 0 to 62 map to EFFECT_LIST entries, with 0 giving "empty"; 63, 255 and -1 give no
    // value. The lookup leaves the loaded category list untouched.
    QCOMPARE(catalogue.effectNameForNumber(0).value_or("?"), QString("empty"));
    for (int n = 1; n <= 62; ++n)
        QCOMPARE(catalogue.effectNameForNumber(n).value_or("?"), m_effects.at(n));
    QVERIFY(!catalogue.effectNameForNumber(63));
    QVERIFY(!catalogue.effectNameForNumber(255));
    QVERIFY(!catalogue.effectNameForNumber(-1));
    QCOMPARE(catalogue.resourceLines, synthesis);
    QVERIFY(dialogs.shown.isEmpty());
}

void TestCatalogue::categories()
{
    QCOMPARE(Catalogue::categoryNames(),
        (QStringList { "Gain", "Modulation", "Synthesis", "Filter", "Dynamic", "Impulse Response", "Other" }));
    const QStringList asked = { "gain", "modulation", "synthesis", "filter", "dynamic", "impulse_response", "other" };
    for (int c = 0; c < asked.size(); ++c) {
        // Each index gives its lower-case resource name, which loads the same list as the
        // upper-case name; indexes outside 0–6 give an empty string.
        QCOMPARE(Catalogue::categoryResourceName(c), asked.at(c));
        QCOMPARE(splitResourceLines(mustLoad(asked.at(c))), m_category.value(kCategoryResources.at(c)));
    }
    QCOMPARE(Catalogue::categoryResourceName(-1), QString());
    QCOMPARE(Catalogue::categoryResourceName(7), QString());
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
