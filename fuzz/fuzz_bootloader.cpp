// The bootloader's answer to a Read Memory: its acknowledge of the length
// frame, then the bytes, collected read by read as the flasher does.
#include "FuzzCheck.h"
#include "firmware/BootloaderFrames.h"

#include <cstring>
#include <vector>

namespace {

using Answer = BootloaderFrames::ReadMemoryAnswer;
using State = Answer::State;

// Read lengths from a small generator seeded by the input, so that the
// stream after the seed stays readable and the fuzzer still varies the cuts.
class Cuts
{
public:
    explicit Cuts(quint32 seed)
        : m_state(seed | 1u)
    {
    }

    qsizetype length()
    {
        static const quint32 ranges[] = { 1, 3, 40, 400 };
        return 1 + qsizetype(next() % ranges[next() % 4]);
    }

private:
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    quint32 m_state;
};

// What an answer must be for the bytes received so far.
void checkAnswer(const Answer &a, const QByteArray &received, int count)
{
    if (received.isEmpty()) {
        FUZZ_CHECK(a.state == State::Incomplete);
    } else if (quint8(received[0]) != BootloaderFrames::ack) {
        // A NACK or noise: no data follows, whatever comes after it.
        FUZZ_CHECK(a.state == State::Refused);
    } else {
        // Complete exactly when the bytes asked for are in.
        const bool in = count >= 0 && received.size() - 1 >= qsizetype(count);
        FUZZ_CHECK((a.state == State::Complete) == in);
        FUZZ_CHECK(a.state != State::Refused);
    }
    if (a.state == State::Complete) {
        // The bytes after the acknowledge, no more (noise beyond is left out).
        FUZZ_CHECK(a.data.size() == count);
        FUZZ_CHECK(a.data == received.mid(1, count));
    } else {
        FUZZ_CHECK(a.data.isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The count asked for (any int, the flasher's are 1..256), the seed of
    // the cuts, then what the bootloader sent.
    if (size < 8)
        return 0;
    qint32 count = 0;
    quint32 seed = 0;
    std::memcpy(&count, data, sizeof count);
    std::memcpy(&seed, data + 4, sizeof seed);
    const std::vector<char> stream(data + 8, data + size);

    const QByteArray whole(stream.data(), qsizetype(stream.size()));
    const Answer final = BootloaderFrames::readMemoryAnswer(whole, count);
    checkAnswer(final, whole, count);

    // Read by read until the answer is decided, as the flasher gathers it:
    // where the reads are cut changes nothing, and once decided, an answer
    // stays as it is however many bytes follow.
    Cuts cuts(seed);
    QByteArray received;
    Answer answer;
    for (qsizetype pos = 0; pos < qsizetype(stream.size());) {
        const qsizetype length = qMin(cuts.length(), qsizetype(stream.size()) - pos);
        received.append(stream.data() + pos, length);
        pos += length;
        answer = BootloaderFrames::readMemoryAnswer(received, count);
        checkAnswer(answer, received, count);
        if (answer.state != State::Incomplete)
            break;
    }
    FUZZ_CHECK(answer.state == final.state);
    FUZZ_CHECK(answer.data == final.data);

    // The frame that asked for `count` bytes, when there is one.
    const QByteArray length = BootloaderFrames::readMemoryLengthFrame(count);
    FUZZ_CHECK(length.isEmpty() == (count < 1 || count > 256));
    if (!length.isEmpty()) {
        FUZZ_CHECK(length.size() == 2 && quint8(length[0]) == count - 1);
        FUZZ_CHECK(quint8(length[0] ^ length[1]) == 0xFF);
    }
    return 0;
}
