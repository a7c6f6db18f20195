/*
 * Writes and reads preset files in a text format of one field per line, in fixed order. The order
 * is: effect number (4 hex digits), version (2), parameter count n (2), n 8-digit values, n
 * 2-digit assignments, n flags of 0 or 1, then 2-digit LED codes. compose writes a UTF-8 byte
 * order mark and ends every line with CR. The parsers accept CR, LF or CR LF and an optional mark.
 * LineReader reads fields by line index and, after its first failure, returns nothing more, so
 * callers can request every field and check for the recorded error once.
 */
#include "presets/PresetFile.h"

#include "protocol/HexDigits.h"

#include <QCoreApplication>
#include <limits>

namespace {

const QByteArray byteOrderMark("\xEF\xBB\xBF");

// Removes one leading byte order mark, so files with or without it parse alike.
QByteArray withoutByteOrderMark(const QByteArray &bytes)
{
    return bytes.startsWith(byteOrderMark) ? bytes.mid(byteOrderMark.size()) : bytes;
}

// Lines end in CR, LF or CR LF; a line end after the last line does not start
// another line.
QList<QByteArray> splitLines(const QByteArray &bytes)
{
    // "A\r\nB\n\nC" gives "A", "B", "" and "C". A CR LF pair is one line end, while two CRs in a
    // row are two.
    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype size = bytes.size();
    while (i < size) {
        const char c = bytes.at(i);
        if (c == '\r' || c == '\n') {
            lines << bytes.mid(start, i - start);
            // The index skips the LF after a CR, so the pair does not also end an empty line.
            if (c == '\r' && i + 1 < size && bytes.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // Text after the last line end forms a final line, and empty input yields no lines at all.
    if (start < size)
        lines << bytes.mid(start);
    return lines;
}

QByteArray hexField(quint32 value, int width)
{
    // Uppercase hex, left-padded with zeros to width, so (255, 4) gives 00FF. A value needing more
    // digits keeps them all, so (0x1FF, 2) gives 1FF.
    return QByteArray::number(value, 16).toUpper().rightJustified(width, '0');
}

QString foundText(const QByteArray &line)
{
    // Describes an offending line for an error message, cutting any text over 20 characters to its
    // first 20 plus ....
    if (line.isEmpty())
        return QCoreApplication::translate("PresetFile", "found an empty line");
    QString text = QString::fromUtf8(line);
    if (text.size() > 20)
        text = text.left(20) + QStringLiteral("...");
    return QCoreApplication::translate("PresetFile", "found \"%1\"").arg(text);
}

// Checks and reads the file's field lines one by one, keeping the first
// error, which names the line and the field it should hold.
class LineReader
{
public:
    explicit LineReader(const QList<QByteArray> &lines)
        : m_lines(lines)
    {
    }

    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    std::optional<quint32> hex(int index, int width, const QString &field)
    {
        const QByteArray *line = lineAt(index, field);
        if (!line)
            return std::nullopt;
        quint32 value = 0;
        // A field must have exactly width characters, each a hex digit, read most significant
        // first, so width 2 and 1F give 31. Widths of at most 8 always fit the 32-bit value.
        bool valid = line->size() == width;
        for (qsizetype i = 0; valid && i < line->size(); ++i) {
            const int digit = hexDigitValue(line->at(i));
            valid = digit >= 0;
            if (valid)
                value = (value << 4) | quint32(digit);
        }
        if (!valid) {
            fail(index, field,
                QCoreApplication::translate("PresetFile", "expected %1 hexadecimal digits, %2")
                    .arg(QString::number(width), foundText(*line)));
            return std::nullopt;
        }
        return value;
    }

    std::optional<bool> flag(int index, const QString &field)
    {
        const QByteArray *line = lineAt(index, field);
        if (!line)
            return std::nullopt;
        // Only the exact texts 0 and 1 are accepted; surrounding spaces or other digits fail.
        if (*line == "0" || *line == "1")
            return *line == "1";
        fail(index, field,
            QCoreApplication::translate("PresetFile", "expected \"0\" or \"1\", %1").arg(foundText(*line)));
        return std::nullopt;
    }

private:
    const QByteArray *lineAt(int index, const QString &field)
    {
        // After the first failure every read returns nothing. This is what keeps the first error,
        // because fail overwrites m_error.
        if (failed())
            return nullptr;
        if (index >= m_lines.size()) {
            if (m_lines.isEmpty()) {
                fail(index, field, QCoreApplication::translate("PresetFile", "missing, the file is empty"));
            } else {
                fail(index, field,
                    QCoreApplication::translate("PresetFile", "missing, the file has only %1 %2")
                        .arg(QString::number(m_lines.size()),
                            m_lines.size() == 1 ? QCoreApplication::translate("PresetFile", "line")
                                                : QCoreApplication::translate("PresetFile", "lines")));
            }
            return nullptr;
        }
        return &m_lines.at(index);
    }

    void fail(int index, const QString &field, const QString &what)
    {
        // Lines are reported counted from 1.
        m_error = QCoreApplication::translate("PresetFile", "Line %1 (%2): %3")
                      .arg(QString::number(index + 1), field, what);
    }

    // Held by reference, so the list must outlive the reader; in parse and parseHeader both are
    // locals of the same call.
    const QList<QByteArray> &m_lines;
    QString m_error;
};

struct RawHeader
{
    quint32 number = 0;
    quint32 version = 0;
    quint32 count = 0;
};

std::optional<RawHeader> readHeader(LineReader &reader)
{
    // All three fields are requested even when one fails, since later calls do nothing after a
    // failure. The single check afterwards then guarantees that every optional holds a value.
    const auto number = reader.hex(0, 4, QCoreApplication::translate("PresetFile", "effect number"));
    const auto version = reader.hex(1, 2, QCoreApplication::translate("PresetFile", "effect version"));
    const auto count = reader.hex(2, 2, QCoreApplication::translate("PresetFile", "number of parameters"));
    if (reader.failed())
        return std::nullopt;
    return RawHeader { *number, *version, *count };
}

} // namespace

QByteArray PresetFile::compose(const PresetData &data)
{
    const int n = int(data.valueFields.size());
    // Every file starts with the byte order mark, and every line, the last included, ends with CR.
    QByteArray out = byteOrderMark;
    auto item = [&out](const QByteArray &text) { out += text + '\r'; };
    item(hexField(data.effectNumber, 4));
    item(hexField(data.effectVersion, 2));
    // The parameter count is the number of value fields, and assignments and reverse flags are
    // written for that many parameters.
    item(hexField(quint32(n), 2));
    for (quint32 field : data.valueFields)
        item(hexField(field, 8));
    for (int i = 0; i < n; ++i)
        item(hexField(quint32(data.assignments.value(i, 0xFF) & 0xFF), 2));
    for (int i = 0; i < n; ++i)
        item(data.reverse.value(i, false) ? "1" : "0");
    // One line per LED entry, low byte only, so the number of readback lines equals the size of
    // data.leds.
    for (int led : data.leds)
        item(hexField(quint32(led & 0xFF), 2));
    return out;
}

PresetFile::HeaderResult PresetFile::parseHeader(const QByteArray &fileBytes)
{
    // Only the first three lines are checked, so a file that stops right after its header still
    // yields one. Trailing blank lines are not removed here.
    const QList<QByteArray> lines = splitLines(withoutByteOrderMark(fileBytes));
    LineReader reader(lines);
    HeaderResult result;
    const std::optional<RawHeader> raw = readHeader(reader);
    if (!raw) {
        result.error = reader.error();
        return result;
    }
    Header header;
    header.effectNumber = quint16(raw->number);
    header.effectVersion = quint8(raw->version);
    header.numParameters = int(raw->count);
    // The text fields keep each line exactly as read, next to the parsed numbers.
    header.effectNumberText = QString::fromLatin1(lines.at(0));
    header.effectVersionText = QString::fromLatin1(lines.at(1));
    header.numParametersText = QString::fromLatin1(lines.at(2));
    result.header = header;
    return result;
}

PresetFile::Result PresetFile::parse(const QByteArray &fileBytes, int expectedReadbacks)
{
    QList<QByteArray> lines = splitLines(withoutByteOrderMark(fileBytes));
    // Blank lines that an editor left at the end carry nothing.
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();

    Result result;
    LineReader reader(lines);
    const std::optional<RawHeader> raw = readHeader(reader);
    if (!raw) {
        result.error = reader.error();
        return result;
    }
    const int n = int(raw->count);
    // The count is checked before any value line is read, so an oversized count gives this message
    // rather than one about missing lines.
    if (n > MaxParameters) {
        result.error = QCoreApplication::translate("PresetFile",
            "Line 3 (number of parameters): %1 parameters, at most %2 are "
            "supported")
                           .arg(QString::number(n), QString::number(MaxParameters));
        return result;
    }
    // A negative readback count is treated as zero.
    const int r = qMax(0, expectedReadbacks);

    PresetData data;
    data.effectNumber = quint16(raw->number);
    data.effectVersion = quint8(raw->version);
    // Field lines start at index 3, after the header. index ends as the number of lines the file
    // must have: 2 parameters and 1 readback give 3 + 2 + 2 + 2 + 1 = 10.
    int index = 3;
    for (int i = 0; i < n; ++i) {
        // After a failure the reader returns nothing, so these loops only fill placeholders, and
        // the data is thrown away below once the reader has failed.
        const auto field
            = reader.hex(index++, 8, QCoreApplication::translate("PresetFile", "value of parameter %1").arg(i + 1));
        data.valueFields << field.value_or(0);
    }
    for (int i = 0; i < n; ++i) {
        const auto code = reader.hex(
            index++, 2, QCoreApplication::translate("PresetFile", "assignment of parameter %1").arg(i + 1));
        data.assignments << int(code.value_or(0));
    }
    for (int i = 0; i < n; ++i) {
        const auto on = reader.flag(
            index++, QCoreApplication::translate("PresetFile", "reverse flag of parameter %1").arg(i + 1));
        data.reverse << on.value_or(false);
    }
    // The count comes from the caller; stop at the first missing line rather
    // than walk (and allocate for) a count far larger than the file.
    for (int k = 0; k < r && !reader.failed(); ++k) {
        const auto code
            = reader.hex(index++, 2, QCoreApplication::translate("PresetFile", "LED of readback %1").arg(k + 1));
        data.leds << int(code.value_or(0));
    }
    if (reader.failed()) {
        result.error = reader.error();
        return result;
    }
    if (lines.size() > index) {
        result.error
            = QCoreApplication::translate("PresetFile",
                "Line %1: unexpected, %2 parameters and %3 readbacks make %4 "
                "lines")
                  .arg(QString::number(index + 1), QString::number(n), QString::number(r), QString::number(index));
        return result;
    }

    result.data = std::move(data);
    // The lines returned are the ones read, with trailing blank lines already removed, converted
    // as Latin-1.
    for (const QByteArray &line : std::as_const(lines))
        result.lines << QString::fromLatin1(line);
    return result;
}

QString PresetFile::joinedText(const QByteArray &fileBytes)
{
    // Rebuilds the text with each line decoded as UTF-8 and ended by CR LF, the last one included,
    // without checking any field.
    QString text;
    for (const QByteArray &line : splitLines(withoutByteOrderMark(fileBytes)))
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}

std::optional<qint64> PresetFile::HexToInt(const QString &hexStr)
{
    qsizetype begin = 0;
    qsizetype end = hexStr.size();
    // Characters at or below space, control characters included, are skipped at both ends; then
    // one $ or lowercase 0x prefix is dropped.
    while (begin < end && hexStr.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && hexStr.at(end - 1).unicode() <= u' ')
        --end;
    QStringView digits = QStringView(hexStr).mid(begin, end - begin);
    if (digits.startsWith(u'$'))
        digits = digits.mid(1);
    else if (digits.startsWith(u"0x"))
        digits = digits.mid(2);
    // Nothing left after the prefix is not a number, and no sign is accepted.
    if (digits.isEmpty())
        return std::nullopt;

    qint64 value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        // Non-ASCII characters are refused before narrowing to char, since a narrowed code unit
        // could otherwise turn into an ASCII hex digit.
        const int digit = u < 0x80 ? hexDigitValue(char(u)) : -1;
        if (digit < 0)
            return std::nullopt;
        // Refuse what does not fit rather than wrap around.
        if (value > (std::numeric_limits<qint64>::max() >> 4))
            return std::nullopt;
        // With max >> 4 as the bound, 7FFFFFFFFFFFFFFF is accepted, while 8000000000000000 is
        // refused before its sixteenth digit, because the value already exceeds the bound at that
        // point.
        value = (value << 4) | digit;
    }
    return value;
}
