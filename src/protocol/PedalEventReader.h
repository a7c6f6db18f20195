#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// Splits what the pedal sends on its own into whole messages.
//
// The pedal's text messages ("0" and a bank number, "1" and an effect number
// in hexadecimal, "Upload complete") carry no terminator, so they are known
// only by where a read starts: the text runs from the start of a read up to
// the first AA or AB byte (bytes no text message holds). The byte messages
// have fixed lengths (a control change 5 bytes, an EEPROM dump 1 + 16,384),
// so every one of them in a read is taken, in order, and one cut off at the
// end of a read is kept and completed by the next reads.
//
// The reader never reads past what it is given and keeps at most one
// incomplete message (an EEPROM dump at most).
class PedalEventReader
{
public:
    static constexpr quint8 ControlChangeByte = 0xAA;
    static constexpr quint8 EepromDumpByte = 0xAB;
    static constexpr int ControlChangeSize = 5;
    static constexpr int EepromSize = 16384;
    static constexpr int EepromDumpSize = 1 + EepromSize;
    // A message still incomplete after this long without a byte is given up:
    // the pedal sends each message in one go (a dump takes about 1.5 s at
    // 115200 baud, with bytes arriving every few ms), so a longer gap means
    // the rest was lost, and whatever comes next must not be glued to it.
    static constexpr qint64 StaleAfterMs = 500;

    enum class Kind {
        BankReport, // number: the bank (any decimal number)
        EffectReport, // number: the effect number, low 16 bits
        UploadComplete, // the pedal has stored an uploaded effect
        ControlChange, // source, index, value; bytes: the 5 bytes
        EepromDump, // bytes: AB and the 16,384 bytes
        MalformedReport, // a bank or effect report whose number is not one; bytes: the text
        DroppedPartial, // an incomplete message given up; bytes: what had arrived
    };

    struct Event
    {
        Kind kind = Kind::BankReport;
        int number = 0;
        int source = 0;
        int index = 0;
        int value = 0; // byte 3 x 256 + byte 4
        QByteArray bytes;
    };

    // Takes the bytes of one read at time `nowMs` and returns the messages
    // completed by them, in the order they were sent.
    QList<Event> feed(QByteArrayView read, qint64 nowMs);

    // True while a byte message waits for the rest of its bytes.
    bool hasPartial() const { return !m_partial.isEmpty(); }
    qsizetype partialSize() const { return m_partial.size(); }
    // Forgets an incomplete message (the receive queue was purged).
    void reset() { m_partial.clear(); }

    // The number of a bank report: decimal digits only.
    static std::optional<int> parseBankNumber(QByteArrayView digits);
    // The number of an effect report: hexadecimal digits of a 32-bit number,
    // of which the low 16 bits count.
    static std::optional<int> parseEffectNumber(QByteArrayView digits);
    // True when every byte of the dump after the AB byte is FF.
    static bool isErasedDump(QByteArrayView dump);

private:
    static int messageSize(quint8 firstByte);
    static Event byteMessage(QByteArrayView message);
    // Recognises the text at the start of a read; false when it is no
    // message, so that the rest of the read is not looked at.
    static bool textMessage(QByteArrayView text, QList<Event> &events);
    void takeByteMessages(QByteArrayView rest, QList<Event> &events);

    QByteArray m_partial;
    qint64 m_lastFeedMs = 0;
};
