// The pedal's answer to 06 00: four decimal lines.
#include "FuzzCheck.h"
#include "protocol/StoredEffectAnswer.h"

#include <QByteArray>

// Each input is taken whole as the pedal's answer. After a successful parse, lines[1] to lines[3]
// are read without a size check, so a parse that succeeds has to give at least four lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const StoredEffectAnswer::ParseResult result = StoredEffectAnswer::parse(bytes);
    // Success and an empty error message go together, so a refused parse always carries a reason.
    FUZZ_CHECK(result.ok() == result.error.isEmpty());
    if (!result.ok())
        return 0;

    const StoredEffectAnswer &a = *result.answer;
    qsizetype total = 0;
    for (const QByteArray &line : a.lines) {
        FUZZ_CHECK(!line.contains('\r'));
        total += line.size();
    }
    // Lines are cut from the input without adding bytes, so their lengths sum to at most the
    // input's size.
    FUZZ_CHECK(total <= bytes.size());
    // The three numbers are the lines read back, and every one fits.
    FUZZ_CHECK(StoredEffectAnswer::decimal(a.lines[1]) == a.number);
    FUZZ_CHECK(StoredEffectAnswer::decimal(a.lines[2]) == a.version);
    FUZZ_CHECK(StoredEffectAnswer::decimal(a.lines[3]) == a.firmware);
    FUZZ_CHECK(a.number <= 999999999u && a.version <= 999999999u && a.firmware <= 999999999u);
    return 0;
}
