// A preset file as the user may hand it to the editor.
#include "FuzzCheck.h"
#include "presets/PresetFile.h"

#include <cstring>
#include <vector>

namespace {

bool sameData(const PresetFile::PresetData &a, const PresetFile::PresetData &b)
{
    return a.effectNumber == b.effectNumber && a.effectVersion == b.effectVersion && a.valueFields == b.valueFields
        && a.assignments == b.assignments && a.reverse == b.reverse && a.leds == b.leds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The readback count comes from the effect's descriptor: the first byte
    // gives a count of 0..7, or from F0 on, any int in the next four bytes,
    // to see that no count makes the reader misbehave. The rest is the file.
    if (size < 1)
        return 0;
    int readbacks = data[0] % 8;
    size_t skip = 1;
    if (data[0] >= 0xF0) {
        if (size < 5)
            return 0;
        std::memcpy(&readbacks, data + 1, sizeof readbacks);
        skip = 5;
    }
    // An exactly sized copy, so that a read past it is caught.
    const std::vector<char> file(data + skip, data + size);
    const QByteArray bytes = QByteArray::fromRawData(file.data(), qsizetype(file.size()));

    const PresetFile::HeaderResult header = PresetFile::parseHeader(bytes);
    FUZZ_CHECK(header.ok() == header.error.isEmpty());
    if (header.ok())
        FUZZ_CHECK(header.header->numParameters >= 0 && header.header->numParameters <= 0xFF);

    const PresetFile::Result result = PresetFile::parse(bytes, readbacks);
    FUZZ_CHECK(result.ok() == result.error.isEmpty());
    PresetFile::joinedText(bytes);
    if (result.ok()) {
        const PresetFile::PresetData &d = *result.data;
        // A whole file that reads has a header that reads, the same one.
        FUZZ_CHECK(header.ok());
        FUZZ_CHECK(header.header->effectNumber == d.effectNumber);
        FUZZ_CHECK(header.header->effectVersion == d.effectVersion);
        FUZZ_CHECK(header.header->numParameters == d.valueFields.size());
        const qsizetype n = d.valueFields.size();
        FUZZ_CHECK(n <= PresetFile::MaxParameters);
        FUZZ_CHECK(d.assignments.size() == n && d.reverse.size() == n);
        FUZZ_CHECK(d.leds.size() == qMax(0, readbacks));
        FUZZ_CHECK(result.lines.size() == 3 + 3 * n + d.leds.size());
        for (int code : d.assignments)
            FUZZ_CHECK(code >= 0 && code <= 0xFF);
        for (int code : d.leds)
            FUZZ_CHECK(code >= 0 && code <= 0xFF);

        // What is saved again reads back the same.
        const QByteArray again = PresetFile::compose(d);
        const PresetFile::Result reread = PresetFile::parse(again, readbacks);
        FUZZ_CHECK(reread.ok());
        FUZZ_CHECK(sameData(*reread.data, d));
        FUZZ_CHECK(PresetFile::compose(*reread.data) == again);
    }

    const std::optional<qint64> number = PresetFile::HexToInt(QString::fromUtf8(bytes));
    if (number)
        FUZZ_CHECK(*number >= 0);
    return 0;
}
