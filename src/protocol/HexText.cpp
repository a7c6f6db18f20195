/*
 * Turns hex text into bytes pair by pair and checks that a text is whole digit pairs; both use
 * hexDigitValue, so either letter case is accepted.
 */
#include "HexText.h"

#include "HexDigits.h"

namespace HexText {

QByteArray toBytes(QStringView text, qsizetype maxBytes)
{
    QByteArray out;
    out.reserve(text.size() / 2);
    // With "0A1B2" the loop yields 0A 1B and never reads the lone 2.
    for (qsizetype i = 0; i + 1 < text.size() && (maxBytes < 0 || out.size() < maxBytes); i += 2) {
        const int hi = hexDigitValue(text[i]);
        const int lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        out.append(char(hi * 16 + lo));
    }
    return out;
}

bool isComplete(QStringView text)
{
    if (text.size() % 2 != 0)
        return false;
    for (QChar c : text)
        if (hexDigitValue(c) < 0)
            return false;
    return true;
}

} // namespace HexText
