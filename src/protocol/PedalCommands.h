#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One command for the pedal (or its bootloader), ready for the wire: its
// bytes, whether the bridge's transmit queue is emptied before it goes out,
// and how long the line is left alone after it. Nothing is added on the wire:
// no framing, length or checksum.
struct PedalCommand
{
    QByteArray bytes;
    bool purgeBefore = false;
    int pauseAfterMs = 0;

    // The bytes as the log shows them: two upper-case hex digits each.
    QString text() const { return QString::fromLatin1(bytes.toHex().toUpper()); }
};

// Every command the editor sends, built from typed arguments. This is the
// one place where command bytes are made.
namespace PedalCommands {

// The settings of the effect, the MIDI channel and the live switch.
PedalCommand live(bool on); // 0A 01 00 / 0A 00 00
PedalCommand midiChannel(int channel); // 07 c; 0 is OMNI
PedalCommand requestSettings(int parameters); // 02 N; purge, 200 ms for the answer to gather
PedalCommand storeSettings(int parameters); // 03 N; purge, 100 ms
PedalCommand storedEffectQuery(); // 06 00; purge, 100 ms

// One parameter of the effect: its 16-bit address from the effect image and
// a value 0..1024, sent as value x 8192 in 32 big-endian bits. A knob keeps
// the line 1 ms after each message, so that a drag's messages stay apart.
PedalCommand parameter(quint16 address, quint32 value, int pauseAfterMs = 0); // 01 aaaa vvvvvvvv
PedalCommand bypass(bool on); // 0D 01 / 0D 00
PedalCommand reverse(int parameterIndex, bool on); // 08 01 ii / 08 FF ii

// The assignment of each parameter (16 codes, 255 = none), the LED of each
// readback (4 codes) and the two footswitch functions.
struct Assignments
{
    quint8 parameters[16];
    quint8 leds[4];
    quint8 bypass = 255;
    quint8 preset = 255;
};
PedalCommand assignment(const Assignments &codes); // 04 + 22 codes; 100 ms

// The EEPROM tools; the address is the two hex digits the user picked (an
// empty choice leaves the address byte out, as it always did).
PedalCommand eraseEeprom(const QString &i2cAddress); // 0B aa 00 00 00; purge, 100 ms
PedalCommand readEeprom(const QString &i2cAddress); // 0C aa 00 00 00 00; 4000 ms for the dump

// Makes the pedal restart into its microcontroller's bootloader, which must
// be listening 100 ms later.
PedalCommand enterBootloader(); // 44 55 38 97 44 50 34 14; 100 ms
// The byte that lets the bootloader measure the line speed; it answers 79.
PedalCommand bootloaderSync(); // 7F

// An effect image as uploaded: the catalogue image with its first byte, the
// destination, replaced by the FX bank's code in bank mode (bank 0..2 gives
// 0E, 0F, 10). nullopt for a bank outside 0..2.
std::optional<PedalCommand> upload(const QByteArray &image, std::optional<int> bank = std::nullopt);
// The destination byte of an FX bank as two hex digits ("0E", "0F", "10").
QString bankCode(int bank);

} // namespace PedalCommands
