/*
 * Turns an effect's control descriptor text into counts and per-control texts, and refuses any
 * descriptor whose header, counts or lines do not fit. The QByteArray parse strips a UTF-8
 * byte-order mark, decodes the bytes and hands them to the QString parse. That parse splits the
 * lines and reads the 3 or 4 hex header digits as knob, switch, selector and readback counts. It
 * then checks those counts against the limits and walks the parameter lines in order, splitting
 * switch, button and selector lines with the static helpers. Failure yields a ParseResult holding
 * only an error text; success fills each per-control list, so kind(), loadLogLines() and
 * rowLogLines() can index them by control number.
 */
#include "editor/ControlDescriptor.h"

#include <QCoreApplication>

namespace {

// The result's descriptor stays empty, so ok() is false and only the error text is carried back.
ControlDescriptor::ParseResult failure(const QString &error)
{
    ControlDescriptor::ParseResult result;
    result.error = error;
    return result;
}

// Lines end in LF or CR LF; a line end after the last line does not start
// another line.
QStringList splitLines(const QString &text)
{
    // "a\r\nb\n" splits into "a\r", "b", "". Only the one empty piece after the final line end is
    // dropped, so "a\n\n" keeps "a" and one empty line.
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    // CR is stripped after splitting on LF, so CR LF and LF lines come out alike; a CR that is not
    // at a line's end stays in the text.
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

// A count of 1 gives "1 character"; any other count, 0 included, takes the plural, as in "0
// characters" or "3 characters".
QString plural(int count, const char *singular, const char *pluralForm)
{
    return QString::number(count) + u' ' + QLatin1StringView(count == 1 ? singular : pluralForm);
}

} // namespace

// The kind follows from the index alone. With 2 knobs, 3 switch-section controls and 1 selector,
// indices 0-1 are knobs, 2-4 are switches or buttons by isButton, and 5 is a selector.
// isButton.value() reads a missing entry as false.
ControlDescriptor::Kind ControlDescriptor::kind(int index) const
{
    if (index < numPots)
        return Kind::Knob;
    if (index < numPots + numSwitches)
        return isButton.value(index) ? Kind::Button : Kind::Switch;
    return Kind::Selector;
}

// The readback count line appears only for a 4-character header; every parameter line and then
// every readback line follows, each unchanged.
QStringList ControlDescriptor::loadLogLines() const
{
    QStringList lines;
    lines << QStringLiteral("num of pots: ") + QString::number(numPots)
          << QStringLiteral("num of switches: ") + QString::number(numSwitches)
          << QStringLiteral("num of multi switch: ") + QString::number(numMultiSwitches);
    if (hasReadbackCount)
        lines << QStringLiteral("num of readbacks: ") + QString::number(numReadbacks);
    lines << parameterLine << readbackName;
    return lines;
}

QStringList ControlDescriptor::rowLogLines(int index) const
{
    // An index outside 0..numParameters-1 logs nothing, and this check comes before any list is
    // read with at().
    if (index < 0 || index >= numParameters)
        return {};
    switch (kind(index)) {
    case Kind::Switch:
        return { switchOffText.at(index), switchOnText.at(index) };
    case Kind::Selector: {
        const QString &line = parameterLine.at(index);
        // For the line "Mode;A;B" the first logged line is "A;B", followed by "A" and "B" from the
        // position list.
        QStringList lines { line.mid(line.indexOf(u';') + 1) };
        lines << multiSwitchPositionTexts.at(index);
        return lines;
    }
    case Kind::Knob:
    case Kind::Button:
        break;
    }
    return {};
}

ControlDescriptor::ParseResult ControlDescriptor::parse(const QByteArray &text)
{
    // The byte-order mark is removed from a local copy, so the caller's bytes are left as they
    // were.
    QByteArray bytes = text;
    // A byte-order mark left by a text editor is not part of the header.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return parse(QString::fromUtf8(bytes));
}

ControlDescriptor::ParseResult ControlDescriptor::parse(const QString &text)
{
    const QStringList lines = splitLines(text);
    // Both an empty text and a text that is only one line end give no lines here.
    if (lines.isEmpty())
        return failure(QCoreApplication::translate("ControlDescriptor", "The control descriptor is empty"));

    ControlDescriptor d;
    d.header = lines.first();
    // The header's length alone decides whether a readback count is present: the 4th digit is the
    // readback count.
    if (d.header.size() != 3 && d.header.size() != 4) {
        return failure(QCoreApplication::translate("ControlDescriptor",
            "The control descriptor's header \"%1\" is %2 long; it must be "
            "3 or 4 characters")
                           .arg(d.header, plural(int(d.header.size()), "character", "characters")));
    }
    // Zero-initialised, so a 3-character header leaves the readback count at 0.
    int counts[4] = { 0, 0, 0, 0 };
    for (int i = 0; i < d.header.size(); ++i) {
        // Each character is one upper-case hex digit; "2A1" gives 2 knobs, 10 switch-section
        // controls and 1 selector. A lower-case "a" is refused.
        counts[i] = hexDigitValue(d.header.at(i));
        if (counts[i] < 0) {
            return failure(QCoreApplication::translate("ControlDescriptor",
                "The control descriptor's header \"%1\" holds \"%2\", which "
                "is not a hexadecimal digit 0-9 or A-F")
                               .arg(d.header, QString(d.header.at(i))));
        }
    }
    d.hasReadbackCount = d.header.size() == 4;
    d.numPots = counts[0];
    d.numSwitches = counts[1];
    d.numMultiSwitches = counts[2];
    d.numReadbacks = counts[3];
    // Readbacks are not controls: numParameters counts only knobs, switch-section controls and
    // selectors.
    d.numParameters = d.numPots + d.numSwitches + d.numMultiSwitches;

    if (d.numPots == 0)
        return failure(QCoreApplication::translate(
            "ControlDescriptor", "The control descriptor declares no knob; at least one is needed"));
    // Each digit can reach 15, so the sum can exceed the limit. For example "F21" declares 15 + 2
    // + 1 = 18 controls and is refused.
    if (d.numParameters > MaxControls) {
        return failure(QCoreApplication::translate("ControlDescriptor",
            "The control descriptor declares %1 controls; at most %2 are "
            "supported")
                           .arg(d.numParameters)
                           .arg(MaxControls));
    }
    // A single digit allows up to 15 readbacks, but only MaxReadbacks of them fit.
    if (d.numReadbacks > MaxReadbacks) {
        return failure(QCoreApplication::translate("ControlDescriptor",
            "The control descriptor declares %1 readbacks; at most %2 are "
            "supported")
                           .arg(d.numReadbacks)
                           .arg(MaxReadbacks));
    }
    // Header "2311" needs 2 + 3 + 1 = 6 control lines plus 1 readback line after the header. Any
    // lines beyond those are ignored.
    const int needed = d.numParameters + d.numReadbacks;
    const int available = int(lines.size()) - 1;
    if (available < needed) {
        return failure(QCoreApplication::translate("ControlDescriptor",
            "The control descriptor declares %1 and %2 but has only %3 "
            "after its header")
                           .arg(plural(d.numParameters, "control", "controls"),
                               plural(d.numReadbacks, "readback", "readbacks"), plural(available, "line", "lines")));
    }

    // Control lines directly follow the header, and the readback names follow the last control
    // line.
    d.parameterLine = lines.mid(1, d.numParameters);
    d.readbackName = lines.mid(1 + d.numParameters, d.numReadbacks);

    // Every control, whatever its kind, appends one entry to each per-control list, empty where
    // unused, so all the lists stay aligned by control index.
    for (int i = 0; i < d.numParameters; ++i) {
        const QString &line = d.parameterLine.at(i);
        QString name = line;
        bool button = false;
        QString offText;
        QString onText;
        QStringList positions;
        // Indices from numPots + numSwitches on are selectors, matching kind().
        if (i >= d.numPots + d.numSwitches) {
            if (!line.contains(u';')) {
                return failure(QCoreApplication::translate("ControlDescriptor",
                    "Line %1 of the control descriptor: the selector \"%2\" "
                    "has no position (no \";\")")
                                   .arg(QString::number(i + 2), line));
            }
            SelectorTexts selector = splitSelectorLine(line);
            if (selector.positions.size() > MaxSelectorPositions) {
                return failure(
                    QCoreApplication::translate("ControlDescriptor",
                        "Line %1 of the control descriptor: the selector \"%2\" "
                        "has %3 positions; at most %4 are supported")
                        .arg(QString::number(i + 2), selector.name, QString::number(selector.positions.size()),
                            QString::number(MaxSelectorPositions)));
            }
            name = selector.name;
            positions = selector.positions;
        } else if (i >= d.numPots) {
            if (line.contains(u'@')) {
                button = true;
                name = buttonName(line);
            } else {
                SwitchTexts sw = splitSwitchLine(line);
                name = sw.name;
                offText = sw.offText;
                onText = sw.onText;
            }
        }
        d.controlName << name;
        d.isButton << button;
        d.switchOffText << offText;
        d.switchOnText << onText;
        d.multiSwitchPositions << int(positions.size());
        d.multiSwitchPositionTexts << positions;
    }

    // The descriptor is moved into the result only after every check has passed, so ok() is true
    // only for a fully filled descriptor.
    ParseResult result;
    result.descriptor = std::move(d);
    return result;
}

int ControlDescriptor::hexDigitValue(QChar c)
{
    // The character is compared by its UTF-16 code unit: 'B' gives 'B' - 'A' + 10 = 11.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

ControlDescriptor::SwitchTexts ControlDescriptor::splitSwitchLine(const QString &line)
{
    // "Drive:Off:On" gives "Drive", "Off" and "On"; "Drive:Boost" gives "Drive" with "Boost"
    // twice; "Drive" gives "Drive" three times.
    const qsizetype first = line.indexOf(u':');
    if (first < 0)
        return { line, line, line };
    const qsizetype second = line.indexOf(u':', first + 1);
    if (second < 0) {
        const QString rest = line.mid(first + 1);
        return { line.left(first), rest, rest };
    }
    // Only the first two colons split the line, so "A:B:C:D" has the ON text "C:D".
    return { line.left(first), line.mid(first + 1, second - first - 1), line.mid(second + 1) };
}

QString ControlDescriptor::buttonName(const QString &line)
{
    const qsizetype first = line.indexOf(u':');
    return first < 0 ? line : line.left(first);
}

ControlDescriptor::SelectorTexts ControlDescriptor::splitSelectorLine(const QString &line)
{
    // "Mode;;Hi" gives the name "Mode" and the positions "" and "Hi". A trailing ";" adds one
    // empty position: "Mode;" has one position.
    const qsizetype first = line.indexOf(u';');
    if (first < 0)
        return { line, {} };
    return { line.left(first), line.mid(first + 1).split(u';') };
}
