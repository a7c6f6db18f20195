/*
 * Builds the byte sequences the microcontroller's serial bootloader expects and reads its Read
 * Memory answers. All functions are stateless and static: commands come from fixed byte pairs;
 * address and data frames append an XOR checksum; the firmware record and the length frame are
 * built on top of these; and readMemoryAnswer classifies a growing receive buffer. Out-of-range
 * input gives an empty array instead of a frame.
 */
#include "firmware/BootloaderFrames.h"

namespace {

// Turns a brace list of byte values into a QByteArray. Each value is appended as one char, so 0xCE
// stays a single byte.
QByteArray bytes(std::initializer_list<quint8> list)
{
    QByteArray b;
    b.reserve(qsizetype(list.size()));
    for (quint8 v : list)
        b.append(char(v));
    return b;
}

} // namespace

QByteArray BootloaderFrames::writeMemoryCommand()
{
    return bytes({ 0x31, 0xCE });
}

QByteArray BootloaderFrames::eraseMemoryCommand()
{
    return bytes({ 0x43, 0xBC });
}

QByteArray BootloaderFrames::globalEraseRequest()
{
    return bytes({ 0xFF, 0x00 });
}

QByteArray BootloaderFrames::goCommand()
{
    return bytes({ 0x21, 0xDE });
}

QByteArray BootloaderFrames::readMemoryCommand()
{
    return bytes({ 0x11, 0xEE });
}

// XOR of the four address bytes, truncated to eight bits. For example, 0x08000100 gives 08 ^ 00 ^
// 01 ^ 00 = 09.
quint8 BootloaderFrames::addressChecksum(quint32 address)
{
    return quint8((address >> 24) ^ (address >> 16) ^ (address >> 8) ^ address);
}

QByteArray BootloaderFrames::addressFrame(quint32 address)
{
    return bytes({ quint8(address >> 24), quint8(address >> 16), quint8(address >> 8), quint8(address),
        addressChecksum(address) });
}

// The seed N-1 is part of the checksum. For example, data 12 34 gives 01 ^ 12 ^ 34 = 27.
quint8 BootloaderFrames::dataChecksum(const QByteArray &data)
{
    quint8 sum = quint8(data.size() - 1);
    for (char c : data)
        sum ^= quint8(c);
    return sum;
}

QByteArray BootloaderFrames::dataFrame(const QByteArray &data)
{
    // Rejecting N = 0 keeps N-1 from wrapping to 0xFF, and rejecting N > 256 keeps N-1 within one
    // byte.
    if (data.isEmpty() || data.size() > chunkSize)
        return {};
    QByteArray frame;
    frame.reserve(data.size() + 2);
    frame.append(char(data.size() - 1));
    frame.append(data);
    frame.append(char(dataChecksum(data)));
    return frame;
}

QByteArray BootloaderFrames::firmwareRecord(int n)
{
    if (n < 1 || n > 4)
        return {};
    // For n = 4 this gives 07, seven zero bytes, 04, 03.
    return dataFrame(QByteArray(7, '\0') + char(n));
}

QByteArray BootloaderFrames::readMemoryLengthFrame(int count)
{
    if (count < 1 || count > 256)
        return {};
    const quint8 n = quint8(count - 1);
    // For count 8 this gives 07 F8; for count 256 it gives FF 00.
    return bytes({ n, quint8(~n) });
}

BootloaderFrames::ReadMemoryAnswer BootloaderFrames::readMemoryAnswer(const QByteArray &received, int count)
{
    ReadMemoryAnswer answer;
    if (received.isEmpty())
        return answer;
    // The first byte decides refusal, however many bytes follow it.
    if (quint8(received.at(0)) != ack) {
        answer.state = ReadMemoryAnswer::State::Refused;
        return answer;
    }
    // The byte after the acknowledge starts the data. With count 8, a buffer of 79 plus five bytes
    // stays Incomplete until nine bytes are present; a negative count never completes.
    if (count >= 0 && received.size() >= qsizetype(count) + 1) {
        answer.state = ReadMemoryAnswer::State::Complete;
        answer.data = received.mid(1, count);
    }
    return answer;
}
