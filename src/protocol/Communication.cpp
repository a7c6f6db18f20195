/*
 * Sends command bytes to the pedal through D2XXUnit's shared send buffer and collects replies from
 * its receive buffer. On the way out, WriteHexCommand converts hex text straight into the send
 * buffer and send() copies a prepared PedalCommand. Both may purge transmit first, then write and
 * pause through Clock. On the way in, waitForFirstBytes polls until data arrives or a deadline
 * passes. ReceiveTextReply then reads until a read comes back empty; ReceiveSettingsReply reads
 * until enough CR-ended numbers arrive and decodes them into receivedBytes. RunState's
 * firmwareUpgradeMode drops the pauses and changes how replies are logged and returned.
 */
#include "Communication.h"

#include "HexDigits.h"
#include "PedalCommands.h"

#include "link/Clock.h"
#include "link/D2XXUnit.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"

Communication::Communication(D2XXUnit &transport, DiagnosticLog &log, Clock &clock, RunState &state)
    : m_transport(transport), m_log(log), m_clock(clock), m_state(state)
{
}

int Communication::convertHex(const QString &text, int count, char *dest)
{
    int made = 0;
    // Reads pairs of characters and stops at the first pair with a non-hex digit or at a lone
    // trailing character. "1A2" with count 2 gives one byte, 0x1A, and returns 1.
    for (int i = 0; made < count && i + 1 < text.size(); i += 2) {
        const int hi = hexDigitValue(text[i]);
        const int lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        dest[made++] = char(hi * 16 + lo);
    }
    return made;
}

QByteArray Communication::Hex2String(const QString &Buffer)
{
    // One byte per full pair; with an odd length the last character is ignored.
    QByteArray out(Buffer.size() / 2, '\0');
    const int made = convertHex(Buffer, int(out.size()), out.data());
    Q_UNUSED(made); // bytes not converted stay zero
    return out;
}

bool Communication::isCompleteHex(const QString &text)
{
    // An empty string passes: its length is even and it has no characters to reject.
    if (text.size() % 2 != 0)
        return false;
    for (QChar c : text)
        if (hexDigitValue(c) < 0)
            return false;
    return true;
}

int Communication::WriteHexCommand(const QString &text, int count, bool purgeBefore, int pauseMs)
{
    // Clamped to the send buffer's size; the return value says how many bytes were actually
    // converted.
    count = qBound(0, count, D2XXUnit::BufferSize);
    const int made = convertHex(text, count, m_transport.sendBuffer.data());
    if (purgeBefore)
        m_transport.PurgeUsbTransmit();
    m_transport.WriteUsbDevice(quint32(count));
    if (pauseMs > 0)
        m_clock.sleepMs(pauseMs);
    return made;
}

void Communication::send(const PedalCommand &command)
{
    // Commands longer than the send buffer are cut to its size.
    const int count = int(qMin<qsizetype>(command.bytes.size(), D2XXUnit::BufferSize));
    std::copy_n(command.bytes.constData(), count, m_transport.sendBuffer.data());
    if (command.purgeBefore)
        m_transport.PurgeUsbTransmit();
    m_transport.WriteUsbDevice(quint32(count));
    if (command.pauseAfterMs > 0)
        m_clock.sleepMs(command.pauseAfterMs);
}

bool Communication::waitForFirstBytes(int limitMs, ReplyStatus &status)
{
    // One deadline for the whole wait. With limitMs 0 the queue is still polled once before
    // TimedOut.
    const qint64 deadline = m_clock.nowMs() + limitMs;
    for (;;) {
        m_clock.idle();
        if (m_transport.GetUsbQueueStatus() != FT_OK) {
            status = ReplyStatus::DeviceFailed;
            return false;
        }
        if (m_transport.queuedBytes > 0)
            return true;
        if (m_clock.nowMs() >= deadline) {
            status = ReplyStatus::TimedOut;
            return false;
        }
    }
}

QByteArray Communication::takeReceived(quint32 n) const
{
    // n is the byte count that ReadUsbDevice reported for the receive buffer.
    return QByteArray(m_transport.receiveBuffer.data(), int(n));
}

Communication::TextReply Communication::ReceiveTextReply(int limitMs)
{
    TextReply reply;
    if (!waitForFirstBytes(limitMs, reply.status)) {
        m_log.PrintLine(QStringLiteral("num of bytes received: 0"));
        m_log.PrintLine(QStringLiteral("stringa_totale: "));
        return reply;
    }

    // Collect until a read comes back empty: the pedal sends its answer in one
    // go, so a quiet line means the answer is complete. Bytes of every read
    // are kept, so an answer split over several reads arrives whole.
    QByteArray received;
    for (;;) {
        m_clock.idle();
        const quint32 n = m_transport.ReadUsbDevice();
        if (!m_state.firmwareUpgradeMode)
            m_clock.sleepMs(100);
        if (n == 0)
            break;
        received += takeReceived(n);
    }

    const QString shown = m_state.firmwareUpgradeMode ? QString::fromLatin1(received.toHex().toUpper())
                                                      : QString::fromUtf8(received);
    m_log.PrintLine(QStringLiteral("num of bytes received: %1").arg(received.size()));
    m_log.PrintLine(QStringLiteral("stringa_totale: ") + shown);
    m_transport.PurgeUsbReceive();

    // In upgrade mode the reply is only the first byte, as two upper-case hex digits; otherwise it
    // is the raw bytes.
    reply.text = m_state.firmwareUpgradeMode ? received.left(1).toHex().toUpper() : received;
    return reply;
}

int Communication::countNumbers(const QByteArray &bytes)
{
    // Counts every CR in the reply, including one outside a field.
    return int(bytes.count('\r'));
}

std::optional<QList<quint8>> Communication::decodeSettingsBytes(const QByteArray &bytes)
{
    // Each number is 0A, its digits (ASCII or raw 0..9, read by their low four
    // bits), 0D. Fields of more than three digits repeat the previous value,
    // as the pedal's own decoder always did.
    QList<quint8> numbers;
    int value = 0;
    QByteArray field;
    bool inField = false;
    for (char ch : bytes) {
        const quint8 b = quint8(ch);
        if (b == 0x0A) {
            field.clear();
            inField = true;
        } else if (b == 0x0D) {
            // An empty field (0A 0D) also repeats the previous value; before any digits that value
            // is 0.
            if (field.size() >= 1 && field.size() <= 3) {
                int v = 0;
                for (char d : field) {
                    const int digit = quint8(d) & 0x0F;
                    if (digit > 9)
                        return std::nullopt;
                    v = v * 10 + digit;
                }
                value = v;
            }
            // Three digits can exceed a byte: 300 is stored as 44.
            numbers.append(quint8(value % 256));
            field.clear();
            inField = false;
        } else {
            if (!inField)
                continue;
            // Only digits belong in a field: ASCII 0-9 or the raw values 0-9.
            const bool digit = (b >= '0' && b <= '9') || b <= 9;
            if (!digit)
                return std::nullopt;
            field.append(ch);
        }
    }
    return numbers;
}

bool Communication::DecodeSettingsReply(const QByteArray &bytes)
{
    const std::optional<QList<quint8>> numbers = decodeSettingsBytes(bytes);
    if (!numbers)
        return false;
    // An empty decode keeps the previous receivedBytes, which are then logged as they were.
    if (!numbers->isEmpty())
        receivedBytes = *numbers;
    m_log.PrintLine(QStringLiteral("num of bytes received: %1").arg(numbers->size()));
    m_log.PrintLine(QStringLiteral("receive array size: %1").arg(receivedBytes.size()));
    for (int i = 0; i < receivedBytes.size(); ++i)
        m_log.PrintLine(QStringLiteral("%1: %2").arg(i).arg(receivedBytes[i], 2, 16, QLatin1Char('0')).toUpper());
    return true;
}

Communication::ReplyStatus Communication::ReceiveSettingsReply(int expectedNumbers, int limitMs)
{
    // The deadline covers both waiting for the first bytes and gathering the rest.
    const qint64 deadline = m_clock.nowMs() + limitMs;
    ReplyStatus status = ReplyStatus::Ok;
    if (!waitForFirstBytes(limitMs, status))
        return status;
    m_transport.PurgeUsbTransmit();

    // Gather the reply until every expected number is in, however many reads
    // it takes; never decode what an earlier read left in the buffer.
    QByteArray received;
    for (;;) {
        m_clock.idle();
        const quint32 n = m_transport.ReadUsbDevice();
        if (n > 0)
            received += takeReceived(n);
        if (countNumbers(received) >= expectedNumbers)
            break;
        if (m_clock.nowMs() >= deadline)
            break;
        if (!m_state.firmwareUpgradeMode)
            m_clock.sleepMs(10);
    }
    m_transport.PurgeUsbReceive();

    // Decoding comes first, so a reply that is both short and malformed reports Undecodable. "0A
    // 31 32 0D 0A 35 0D" decodes to 12 and 5 and counts two numbers.
    if (!DecodeSettingsReply(received))
        return ReplyStatus::Undecodable;
    if (countNumbers(received) < expectedNumbers)
        return ReplyStatus::Short;
    return ReplyStatus::Ok;
}
