// What the pedal sends on its own, cut into reads anywhere.
#include "FuzzCheck.h"
#include "protocol/PedalEventReader.h"

#include <cstring>
#include <vector>

namespace {

using Kind = PedalEventReader::Kind;

bool startsByteMessage(char c)
{
    return quint8(c) == PedalEventReader::ControlChangeByte || quint8(c) == PedalEventReader::EepromDumpByte;
}

void checkEvent(const PedalEventReader::Event &e)
{
    switch (e.kind) {
    case Kind::BankReport:
        FUZZ_CHECK(e.bytes.startsWith('0') && e.number >= 0);
        break;
    case Kind::EffectReport:
        FUZZ_CHECK(e.bytes.startsWith('1') && e.number >= 0 && e.number <= 0xFFFF);
        break;
    case Kind::MalformedReport:
        FUZZ_CHECK(e.bytes.startsWith('0') || e.bytes.startsWith('1'));
        break;
    case Kind::UploadComplete:
        FUZZ_CHECK(e.bytes == "Upload complete");
        break;
    case Kind::ControlChange:
        FUZZ_CHECK(e.bytes.size() == PedalEventReader::ControlChangeSize);
        FUZZ_CHECK(quint8(e.bytes[0]) == PedalEventReader::ControlChangeByte);
        FUZZ_CHECK(e.source == quint8(e.bytes[1]) && e.index == quint8(e.bytes[2]));
        FUZZ_CHECK(e.value == quint8(e.bytes[3]) * 256 + quint8(e.bytes[4]));
        break;
    case Kind::EepromDump:
        FUZZ_CHECK(e.bytes.size() == PedalEventReader::EepromDumpSize);
        FUZZ_CHECK(quint8(e.bytes[0]) == PedalEventReader::EepromDumpByte);
        break;
    case Kind::DroppedPartial:
        FUZZ_CHECK(!e.bytes.isEmpty() && startsByteMessage(e.bytes[0]));
        FUZZ_CHECK(e.bytes.size() < (quint8(e.bytes[0]) == PedalEventReader::ControlChangeByte
                           ? PedalEventReader::ControlChangeSize
                           : PedalEventReader::EepromDumpSize));
        break;
    }
}

void checkReader(const PedalEventReader &reader)
{
    FUZZ_CHECK(reader.hasPartial() == (reader.partialSize() > 0));
    FUZZ_CHECK(reader.partialSize() < PedalEventReader::EepromDumpSize);
}

bool sameEvent(const PedalEventReader::Event &a, const PedalEventReader::Event &b)
{
    return a.kind == b.kind && a.number == b.number && a.source == b.source && a.index == b.index && a.value == b.value
        && a.bytes == b.bytes;
}

// Where the reads are cut and how much time passes between them: a small
// generator seeded by the input's first four bytes, so that the stream after
// them stays readable and the fuzzer still varies the cuts.
class Cuts
{
public:
    explicit Cuts(quint32 seed)
        : m_state(seed | 1u)
    {
    }

    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    qsizetype length()
    {
        static const quint32 ranges[] = { 4, 16, 300, 20000 };
        return 1 + qsizetype(next() % ranges[next() % 4]);
    }

    qint64 pause()
    {
        // Mostly back to back, sometimes long enough to give up a message.
        return next() % 4 == 0 ? qint64(next() % (2 * PedalEventReader::StaleAfterMs)) : qint64(next() % 20);
    }

private:
    quint32 m_state;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    quint32 seed = 0;
    std::memcpy(&seed, data, sizeof seed);
    const std::vector<char> whole(data + 4, data + size);
    if (whole.empty())
        return 0;

    // Reads of any length at any pace; the clock only goes forward.
    Cuts cuts(seed);
    PedalEventReader reader;
    qint64 now = 0;
    for (qsizetype pos = 0; pos < qsizetype(whole.size());) {
        now += cuts.pause();
        const qsizetype length = qMin(cuts.length(), qsizetype(whole.size()) - pos);
        // An exactly sized copy, so that a read past it is caught.
        const std::vector<char> read(whole.begin() + pos, whole.begin() + pos + length);
        pos += length;
        const QList<PedalEventReader::Event> events
            = reader.feed(QByteArrayView(read.data(), qsizetype(read.size())), now);
        for (const PedalEventReader::Event &e : events)
            checkEvent(e);
        checkReader(reader);
    }

    // The same bytes as one read, and as reads cut only inside byte messages:
    // a message cut off at the end of a read is completed by the next one, so
    // both give the same messages (the cut one may stop early, giving a prefix).
    PedalEventReader one;
    const QList<PedalEventReader::Event> expected = one.feed(QByteArrayView(whole.data(), qsizetype(whole.size())), 0);
    checkReader(one);

    qsizetype textEnd = 0;
    while (textEnd < qsizetype(whole.size()) && !startsByteMessage(whole[size_t(textEnd)]))
        ++textEnd;
    PedalEventReader cut;
    QList<PedalEventReader::Event> got;
    qsizetype pos = 0;
    while (pos < qsizetype(whole.size())) {
        // The first read holds the whole text; a later one starts only while a
        // message waits for its rest.
        qsizetype length = cuts.length();
        if (pos == 0)
            length = qMax(length, textEnd);
        length = qMin(length, qsizetype(whole.size()) - pos);
        const std::vector<char> read(whole.begin() + pos, whole.begin() + pos + length);
        got += cut.feed(QByteArrayView(read.data(), qsizetype(read.size())), 0);
        checkReader(cut);
        pos += length;
        if (!cut.hasPartial())
            break;
    }
    FUZZ_CHECK(got.size() <= expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        FUZZ_CHECK(sameEvent(got[i], expected[i]));
    if (pos == qsizetype(whole.size())) {
        FUZZ_CHECK(got.size() == expected.size());
        FUZZ_CHECK(cut.partialSize() == one.partialSize());
    }
    return 0;
}
