// The settings reply: 0A, digits, 0D per number, as collected from the wire.
#include "FuzzCheck.h"
#include "protocol/Communication.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Raw data, so that a read past the input is caught.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const int numbers = Communication::countNumbers(bytes);
    FUZZ_CHECK(numbers >= 0 && qsizetype(numbers) <= bytes.size());

    const std::optional<QList<quint8>> decoded = Communication::decodeSettingsBytes(bytes);
    // Every 0D ends one number, so a decoded reply holds exactly as many
    // numbers as the collecting loop counted.
    if (decoded)
        FUZZ_CHECK(decoded->size() == numbers);
    return 0;
}
