#pragma once

#include <QByteArray>
#include <QtGlobal>

// The frames of the microcontroller's serial bootloader, as raw bytes. Every
// command is its code followed by the code's complement; addresses go most
// significant byte first with an XOR checksum; a data frame is N-1, the N
// bytes and an XOR checksum over all of them.
class BootloaderFrames
{
public:
    static constexpr quint8 ack = 0x79;
    static constexpr quint8 nack = 0x1F;

    static constexpr quint32 flashStart = 0x08000000;
    // The last 1 KiB page of the 128 KiB flash holds the firmware-number record.
    static constexpr quint32 firmwareNumberAddress = 0x0801FC00;
    static constexpr int chunkSize = 256;
    static constexpr int maxChunks = 512;
    static constexpr qsizetype maxImageSize = 131072; // maxChunks × chunkSize
    // Bytes an image may take before it would run into the record's page.
    static constexpr qsizetype maxImageSizeBeforeRecord = firmwareNumberAddress - flashStart;

    static QByteArray writeMemoryCommand(); // 31 CE
    static QByteArray eraseMemoryCommand(); // 43 BC
    static QByteArray globalEraseRequest(); // FF 00
    static QByteArray goCommand(); // 21 DE
    static QByteArray readMemoryCommand(); // 11 EE

    // A3 A2 A1 A0 and their XOR (0x08000000 → 08, 0x0801FC00 → F5).
    static quint8 addressChecksum(quint32 address);
    static QByteArray addressFrame(quint32 address);

    // (N-1) XOR every data byte, N = data.size().
    static quint8 dataChecksum(const QByteArray &data);
    // N-1, the data, the checksum; empty unless 1 <= N <= 256.
    static QByteArray dataFrame(const QByteArray &data);

    // The data frame that writes firmware number n (1..4) to the record:
    // 07, seven zero bytes, n, 07 XOR n. Empty for any other n.
    static QByteArray firmwareRecord(int n);

    // count-1 and its complement, for Read Memory of 1..256 bytes; empty otherwise.
    static QByteArray readMemoryLengthFrame(int count);

    // What has come back for a Read Memory of `count` bytes: the acknowledge
    // of the length frame, then the bytes, in one stream.
    struct ReadMemoryAnswer
    {
        enum class State { Incomplete, Complete, Refused };
        State state = State::Incomplete;
        QByteArray data; // the `count` bytes once complete
    };
    // Anything but 79 first is a NACK or noise, after which no data follows;
    // bytes beyond `count` are noise and left out.
    static ReadMemoryAnswer readMemoryAnswer(const QByteArray &received, int count);
};
