#include "protocol/StoredEffectAnswer.h"

std::optional<quint32> StoredEffectAnswer::decimal(const QByteArray &text)
{
    // Nine digits at most keep every value at or below 999,999,999, below 2^32.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    quint32 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + quint32(c - '0');
    }
    return value;
}

StoredEffectAnswer::ParseResult StoredEffectAnswer::parse(const QByteArray &answer)
{
    StoredEffectAnswer r;
    qsizetype pos = 0;
    for (int i = 0; i < 4; ++i) {
        const qsizetype cr = answer.indexOf('\r', pos);
        if (cr < 0)
            return { std::nullopt, QStringLiteral("the answer has %1 of its 4 lines").arg(i) };
        r.lines[size_t(i)] = answer.mid(pos, cr - pos);
        pos = cr + 1;
        // An LF after the CR is skipped when present, so both CR LF and bare CR end a line.
        if (pos < answer.size() && answer.at(pos) == '\n')
            ++pos;
    }
    static const char *const names[] = { "effect number", "effect version", "firmware version" };
    quint32 *const fields[] = { &r.number, &r.version, &r.firmware };
    // From "0\r\n12\r\n3\r\n105\r\n", number is 12, version 3 and firmware 105.
    for (int i = 0; i < 3; ++i) {
        const std::optional<quint32> v = decimal(r.lines[size_t(i + 1)]);
        if (!v)
            return { std::nullopt,
                QStringLiteral("the %1 \"%2\" is not a number")
                    .arg(QLatin1String(names[i]), QString::fromLatin1(r.lines[size_t(i + 1)])) };
        *fields[i] = *v;
    }
    return { r, {} };
}
