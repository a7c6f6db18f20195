/*
 * Decodes the settings reply, a run of 0A-digits-0D fields, into numbers and counts how many have
 * arrived. Bytes outside a field are skipped. Each 0D appends one number, whether or not its field
 * held a usable value.
 */
#include "SettingsReply.h"

namespace SettingsReply {

int countNumbers(const QByteArray &bytes)
{
    return int(bytes.count('\r'));
}

std::optional<QList<quint8>> decode(const QByteArray &bytes)
{
    QList<quint8> numbers;
    int value = 0;
    QByteArray field;
    bool inField = false;
    for (char ch : bytes) {
        const quint8 b = quint8(ch);
        if (b == 0x0A) {
            field.clear();
            inField = true;
        } else if (b == 0x0D) {
            // An empty field, or one longer than three digits, leaves value unchanged, so the
            // previous number is repeated (0 before the first).
            if (field.size() >= 1 && field.size() <= 3) {
                int v = 0;
                for (char d : field) {
                    const int digit = quint8(d) & 0x0F;
                    if (digit > 9)
                        return std::nullopt;
                    v = v * 10 + digit;
                }
                value = v;
            }
            // "300" gives 300 % 256 = 44.
            numbers.append(quint8(value % 256));
            field.clear();
            inField = false;
        } else {
            if (!inField)
                continue;
            // The digit is later read from its low four bits, so '7' (0x37) and the raw byte 07
            // both count as 7.
            const bool digit = (b >= '0' && b <= '9') || b <= 9;
            if (!digit)
                return std::nullopt;
            field.append(ch);
        }
    }
    return numbers;
}

} // namespace SettingsReply
