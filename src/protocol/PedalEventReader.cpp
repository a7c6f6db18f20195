/*
 * Splits unsolicited pedal input into events. feed looks for a text message only at the start of a
 * read with no partial pending. It then hands the remaining bytes to takeByteMessages, which cuts
 * fixed-size AA and AB messages. A message cut off at the end of a read stays in m_partial with
 * the time of the last read. The next feed either completes it or drops it as stale, before any
 * new bytes are looked at.
 */
#include "PedalEventReader.h"

#include "HexDigits.h"

#include <limits>

namespace {

const QByteArrayView UploadCompleteText("Upload complete");

bool startsByteMessage(char c)
{
    const quint8 b = quint8(c);
    return b == PedalEventReader::ControlChangeByte || b == PedalEventReader::EepromDumpByte;
}

} // namespace

int PedalEventReader::messageSize(quint8 firstByte)
{
    if (firstByte == ControlChangeByte)
        return ControlChangeSize;
    if (firstByte == EepromDumpByte)
        return EepromDumpSize;
    return 0;
}

std::optional<int> PedalEventReader::parseBankNumber(QByteArrayView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // The check runs after each digit, so a long run of digits is rejected before it can
        // overflow qint64.
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return int(value);
}

std::optional<int> PedalEventReader::parseEffectNumber(QByteArrayView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (char c : digits) {
        const int d = hexDigitValue(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + quint64(d);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    // Up to eight hex digits are accepted, and only the low 16 bits count: "12345" gives 0x12345,
    // of which 0x2345, 9029, is returned.
    return int(value & 0xFFFF);
}

bool PedalEventReader::isErasedDump(QByteArrayView dump)
{
    if (dump.size() != EepromDumpSize)
        return false;
    // Byte 0 is the AB marker and is not compared.
    for (qsizetype p = 1; p < dump.size(); ++p)
        if (quint8(dump[p]) != 0xFF)
            return false;
    return true;
}

PedalEventReader::Event PedalEventReader::byteMessage(QByteArrayView message)
{
    Event e;
    e.bytes = message.toByteArray();
    if (quint8(message[0]) == ControlChangeByte) {
        e.kind = Kind::ControlChange;
        e.source = quint8(message[1]);
        e.index = quint8(message[2]);
        // The value bytes 02 00 give 512.
        e.value = quint8(message[3]) * 256 + quint8(message[4]);
    } else {
        e.kind = Kind::EepromDump;
    }
    return e;
}

bool PedalEventReader::textMessage(QByteArrayView text, QList<Event> &events)
{
    Event e;
    // A report whose digits do not parse is still consumed, as MalformedReport, so the byte
    // messages after it are still taken.
    if (text.front() == '0' || text.front() == '1') {
        const QByteArrayView digits = text.sliced(1);
        const std::optional<int> number = text.front() == '0' ? parseBankNumber(digits) : parseEffectNumber(digits);
        if (number) {
            e.kind = text.front() == '0' ? Kind::BankReport : Kind::EffectReport;
            e.number = *number;
        } else {
            e.kind = Kind::MalformedReport;
        }
        e.bytes = text.toByteArray();
        events.append(e);
        return true;
    }
    if (text == UploadCompleteText) {
        e.kind = Kind::UploadComplete;
        e.bytes = text.toByteArray();
        events.append(e);
        return true;
    }
    // Text that is no known message yields false, and feed then ignores the rest of this read.
    return false;
}

void PedalEventReader::takeByteMessages(QByteArrayView rest, QList<Event> &events)
{
    qsizetype pos = 0;
    while (pos < rest.size()) {
        const int size = messageSize(quint8(rest[pos]));
        // Anything but the start of another byte message ends what is
        // understood of this read.
        if (size == 0)
            return;
        // A message cut off at the end of the read is stored, and only completed by the next feed.
        if (rest.size() - pos < size) {
            m_partial = rest.sliced(pos).toByteArray();
            return;
        }
        events.append(byteMessage(rest.sliced(pos, size)));
        pos += size;
    }
}

QList<PedalEventReader::Event> PedalEventReader::feed(QByteArrayView read, qint64 nowMs)
{
    QList<Event> events;
    if (read.isEmpty())
        return events;

    // The stale check compares against the previous read's time before that time is updated. So a
    // gap of more than 500 ms drops the partial, and the new bytes are parsed as a fresh read.
    if (!m_partial.isEmpty() && nowMs - m_lastFeedMs > StaleAfterMs) {
        Event dropped;
        dropped.kind = Kind::DroppedPartial;
        dropped.bytes = m_partial;
        events.append(dropped);
        m_partial.clear();
    }
    m_lastFeedMs = nowMs;

    if (!m_partial.isEmpty()) {
        const qsizetype wanted = messageSize(quint8(m_partial.front()));
        // With 3 of a 5-byte control change held and a 10-byte read, 2 bytes are taken here. The
        // other 8 go to takeByteMessages; text in them is not looked for.
        const qsizetype take = qMin(wanted - m_partial.size(), read.size());
        m_partial.append(read.first(take));
        if (m_partial.size() < wanted)
            return events;
        events.append(byteMessage(m_partial));
        m_partial.clear();
        takeByteMessages(read.sliced(take), events);
        return events;
    }

    qsizetype textEnd = 0;
    while (textEnd < read.size() && !startsByteMessage(read[textEnd]))
        ++textEnd;
    // Leading text that is no message ends the read here, so no byte message after it is taken.
    if (textEnd > 0 && !textMessage(read.first(textEnd), events))
        return events;
    takeByteMessages(read.sliced(textEnd), events);
    return events;
}
