#pragma once

#include <QByteArray>
#include <QStringView>

// Hexadecimal text as the catalogue's images and the EEPROM addresses come:
// two digits a byte, high nibble first, upper or lower case.
namespace HexText {

// Takes the text two characters at a time from its start; each pair of hex
// digits gives one byte. Stops after `maxBytes` (no limit when negative) or
// at the first pair that is not two hex digits; an odd last digit is left out.
QByteArray toBytes(QStringView text, qsizetype maxBytes = -1);

// True when the whole text is pairs of hex digits.
bool isComplete(QStringView text);

} // namespace HexText
