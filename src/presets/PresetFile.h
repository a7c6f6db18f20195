#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The preset file: the settings of the effect stored on the pedal, one field
// per line. Written as UTF-8 with a byte-order mark, every line (the last one
// included) ended by a single CR:
//   effect number (4 hex digits), effect version (2), N (2),
//   N value fields (8 each, value x 8192), N assignment codes (2 each),
//   N reverse flags ("1" or "0"), R readback LED codes (2 each).
// R is not in the file: it is the readback count of the effect the file was
// saved for, so the reader is told it.
//
// Loading goes in two steps so that the user sees the header mismatches
// first: parseHeader() gives the effect number, version and N for the
// caller's checks against the stored effect; only when they match does the
// caller run parse(), which checks the whole file.
class PresetFile
{
public:
    static constexpr int MaxParameters = 16;

    struct PresetData
    {
        quint16 effectNumber = 0;
        quint8 effectVersion = 0;
        // The 32-bit value field of each parameter: value x 8192.
        QList<quint32> valueFields;
        // Assignment code of each parameter: 00..0B, FF = none.
        QList<int> assignments;
        QList<bool> reverse;
        // LED code of each readback (FF = none).
        QList<int> leds;
    };

    struct Header
    {
        quint16 effectNumber = 0;
        quint8 effectVersion = 0;
        int numParameters = 0;
        // The three header lines as they stand in the file, for the load's log.
        QString effectNumberText;
        QString effectVersionText;
        QString numParametersText;
    };

    struct HeaderResult
    {
        std::optional<Header> header;
        QString error;

        bool ok() const { return header.has_value(); }
    };

    struct Result
    {
        std::optional<PresetData> data;
        // The file's lines (without line ends), for the load's log of each
        // field as it stands in the file. Empty on failure.
        QStringList lines;
        QString error;

        bool ok() const { return data.has_value(); }
    };

    // The file's bytes: byte-order mark, then every field followed by CR.
    // N is the number of value fields; a shorter assignment or reverse list
    // is padded with "none" (FF) and off ("0").
    static QByteArray compose(const PresetData &data);

    // Checks and decodes the first three lines only. Fails, naming the line,
    // when one is missing or not exactly its width of hexadecimal digits.
    static HeaderResult parseHeader(const QByteArray &fileBytes);

    // Checks the whole file and decodes it; nothing is returned unless every
    // line is well formed. With or without byte-order mark; lines end in CR,
    // LF or CR LF, the last one optionally. Hex digits may be upper or lower
    // case. The file must have exactly 3 + 3N + expectedReadbacks lines
    // (empty lines after the last field are ignored). Errors read "Line 5:
    // expected 8 hexadecimal digits, found ...".
    static Result parse(const QByteArray &fileBytes, int expectedReadbacks);

    // The file's lines, each followed by CR LF: the text the load logs.
    static QString joinedText(const QByteArray &fileBytes);

    // Hexadecimal text to integer: surrounding spaces and control characters
    // are ignored and a leading "$" or "0x" is allowed. nullopt when the
    // rest is not a hexadecimal number that fits in 63 bits.
    static std::optional<qint64> HexToInt(const QString &hexStr);

    // value x 8192 and back (the field's low 13 bits are dropped).
    static quint32 valueField(int value) { return quint32(value) << 13; }
    static int valueFromField(quint32 field) { return int(field >> 13); }
};
