#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct PedalCommand;

class Clock;
class D2XXUnit;
class DiagnosticLog;
struct RunState;

// The send path of every pedal command and the two blocking receivers.
// Commands are composed as upper-case hexadecimal text, converted into the
// transport's send buffer and written with one write call.
class Communication
{
public:
    Communication(D2XXUnit &transport, DiagnosticLog &log, Clock &clock, RunState &state);

    // Conversion rule: two characters at a time from the start; each pair of
    // hexadecimal digits gives one byte; stops after `count` bytes or at the
    // first pair that is not hexadecimal. Returns the number of bytes made.
    static int convertHex(const QString &text, int count, char *dest);
    static QByteArray Hex2String(const QString &Buffer);
    // True when the whole text is pairs of hexadecimal digits.
    static bool isCompleteHex(const QString &text);

    // Converts the first `count` digit pairs into sendBuffer and writes
    // `count` bytes; optionally purges the transmit queue before and pauses
    // (blocking) after. Returns the number of bytes converted.
    int WriteHexCommand(const QString &text, int count, bool purgeBefore = false, int pauseMs = 0);
    // Writes a command's bytes in one write, with its purge before and its
    // pause after.
    void send(const PedalCommand &command);
    // Same for a text composed to its full length.
    int WriteHexCommand(const QString &text) { return WriteHexCommand(text, int(text.size() / 2)); }

    enum class ReplyStatus { Ok, TimedOut, DeviceFailed, Undecodable, Short };

    struct TextReply
    {
        ReplyStatus status = ReplyStatus::Ok;
        QByteArray text; // the answer; in firmware-upgrade mode the first byte as two hex digits
    };

    // Waits for an answer (window messages are processed meanwhile), then
    // collects every byte of the exchange until the line is quiet.
    TextReply ReceiveTextReply(int limitMs);

    // Waits for the settings reply and decodes it into receivedBytes.
    // `expectedNumbers` is 4N + 41; collecting stops as soon as that many
    // numbers have arrived, or when the limit runs out.
    ReplyStatus ReceiveSettingsReply(int expectedNumbers, int limitMs);

    // Decodes exactly these bytes (0A, digits, 0D per number) into
    // receivedBytes and logs the result. Nothing is changed when a field
    // holds a character that is not a digit.
    bool DecodeSettingsReply(const QByteArray &bytes);
    // The decoder itself: numbers modulo 256, or nullopt for a non-digit field.
    static std::optional<QList<quint8>> decodeSettingsBytes(const QByteArray &bytes);
    static int countNumbers(const QByteArray &bytes);

    QList<quint8> receivedBytes;

private:
    bool waitForFirstBytes(int limitMs, ReplyStatus &status);
    QByteArray takeReceived(quint32 n) const;

    D2XXUnit &m_transport;
    DiagnosticLog &m_log;
    Clock &m_clock;
    RunState &m_state;
};
