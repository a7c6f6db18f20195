// The settings reply: 0A, digits, 0D per number, as collected from the wire.
#include "FuzzCheck.h"
#include "protocol/SettingsReply.h"

#include <QByteArray>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exactly sized copy, so that a read past the input is caught.
    const std::vector<char> copy(data, data + size);
    const QByteArray bytes = QByteArray::fromRawData(copy.data(), qsizetype(copy.size()));
    const int numbers = SettingsReply::countNumbers(bytes);
    FUZZ_CHECK(numbers >= 0 && qsizetype(numbers) <= bytes.size());

    const std::optional<QList<quint8>> decoded = SettingsReply::decode(bytes);
    if (!decoded)
        return 0;
    // Every 0D ends one number, so a decoded reply holds exactly as many
    // numbers as the collecting loop counted.
    FUZZ_CHECK(decoded->size() == numbers);

    // The numbers as the pedal sends them read back the same.
    QByteArray again;
    for (quint8 n : *decoded)
        again += '\n' + QByteArray::number(n) + '\r';
    const std::optional<QList<quint8>> reread = SettingsReply::decode(again);
    FUZZ_CHECK(reread && *reread == *decoded);
    return 0;
}
