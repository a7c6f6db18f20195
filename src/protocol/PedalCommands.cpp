/*
 * Builds every pedal command as a PedalCommand from typed arguments. Two local helpers package the
 * bytes with the purge flag and the pause. Most commands are fixed byte lists. The parameter
 * command packs big-endian fields. The EEPROM commands and the bank upload are composed as hex
 * text or codes and converted with HexText.
 */
#include "PedalCommands.h"

#include "HexText.h"

#include <QtEndian>

namespace {

PedalCommand command(QByteArray bytes, bool purgeBefore = false, int pauseAfterMs = 0)
{
    return PedalCommand { std::move(bytes), purgeBefore, pauseAfterMs };
}

// Each value becomes one byte in list order; nothing is added before or after.
QByteArray bytesOf(std::initializer_list<quint8> values)
{
    QByteArray out;
    out.reserve(qsizetype(values.size()));
    for (quint8 v : values)
        out.append(char(v));
    return out;
}

} // namespace

namespace PedalCommands {

PedalCommand live(bool on)
{
    return command(bytesOf({ 0x0A, quint8(on ? 0x01 : 0x00), 0x00 }));
}

PedalCommand midiChannel(int channel)
{
    return command(bytesOf({ 0x07, quint8(channel) }));
}

PedalCommand requestSettings(int parameters)
{
    return command(bytesOf({ 0x02, quint8(parameters) }), true, 200);
}

PedalCommand storeSettings(int parameters)
{
    return command(bytesOf({ 0x03, quint8(parameters) }), true, 100);
}

PedalCommand storedEffectQuery()
{
    return command(bytesOf({ 0x06, 0x00 }), true, 100);
}

// Byte 0 is 01, bytes 1-2 hold the address and bytes 3-6 hold the shifted value. Address 0x0123
// with value 512 gives 01 01 23 00 40 00 00, because 512 << 13 is 0x400000.
PedalCommand parameter(quint16 address, quint32 value, int pauseAfterMs)
{
    QByteArray bytes(7, '\0');
    bytes[0] = char(0x01);
    qToBigEndian(address, bytes.data() + 1);
    qToBigEndian(quint32(value << 13), bytes.data() + 3);
    return command(bytes, false, pauseAfterMs);
}

PedalCommand bypass(bool on)
{
    return command(bytesOf({ 0x0D, quint8(on ? 0x01 : 0x00) }));
}

PedalCommand reverse(int parameterIndex, bool on)
{
    // The state byte is 01 for on and FF for off, and the index byte follows it.
    return command(bytesOf({ 0x08, quint8(on ? 0x01 : 0xFF), quint8(parameterIndex) }));
}

PedalCommand assignment(const Assignments &codes)
{
    QByteArray bytes;
    // One command byte, 16 parameter codes, 4 LED codes and the two switch codes make 23 bytes.
    bytes.reserve(23);
    bytes.append(char(0x04));
    for (quint8 c : codes.parameters)
        bytes.append(char(c));
    for (quint8 c : codes.leds)
        bytes.append(char(c));
    bytes.append(char(codes.bypass));
    bytes.append(char(codes.preset));
    return command(bytes, false, 100);
}

PedalCommand eraseEeprom(const QString &i2cAddress)
{
    // The address is spliced into the text before conversion. An empty address gives 0B 00 00 00,
    // and a non-hex address ends the bytes at that point.
    return command(HexText::toBytes(QStringLiteral("0B") + i2cAddress + QStringLiteral("000000")), true, 100);
}

PedalCommand readEeprom(const QString &i2cAddress)
{
    return command(HexText::toBytes(QStringLiteral("0C") + i2cAddress + QStringLiteral("00000000")), false, 4000);
}

PedalCommand enterBootloader()
{
    return command(bytesOf({ 0x44, 0x55, 0x38, 0x97, 0x44, 0x50, 0x34, 0x14 }), false, 100);
}

PedalCommand bootloaderSync()
{
    return command(bytesOf({ 0x7F }));
}

QString bankCode(int bank)
{
    switch (bank) {
    case 0:
        return QStringLiteral("0E");
    case 1:
        return QStringLiteral("0F");
    case 2:
        return QStringLiteral("10");
    default:
        return {};
    }
}

std::optional<PedalCommand> upload(const QByteArray &image, std::optional<int> bank)
{
    QByteArray bytes = image;
    if (bank) {
        const QString code = bankCode(*bank);
        if (code.isEmpty())
            return std::nullopt;
        // Bank 1 gives "0F", which parses to 15, so the image's first byte becomes 0x0F. An empty
        // image is sent empty, and a bank outside 0..2 yields no command.
        if (!bytes.isEmpty())
            bytes[0] = char(code.toInt(nullptr, 16));
    }
    return command(bytes);
}

} // namespace PedalCommands
