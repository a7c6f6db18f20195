#pragma once

#include <QChar>

// The value of one hexadecimal digit (0-9, A-F, a-f), or -1 for any other
// character. Command texts, replies and preset files all use it.
constexpr int hexDigitValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr int hexDigitValue(char c)
{
    return hexDigitValue(char16_t(static_cast<unsigned char>(c)));
}

inline int hexDigitValue(QChar c)
{
    return hexDigitValue(c.unicode());
}
