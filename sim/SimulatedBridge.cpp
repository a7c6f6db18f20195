#include "SimulatedBridge.h"

#include "SimulatedPedal.h"
#include "core/Clock.h"

#include <QtGlobal>

#include <bit>
#include <cstring>
#include <limits>

SimulatedBridge::SimulatedBridge(Clock &clock, SimulatedPedal &pedal)
    : m_clock(clock)
    , m_pedal(pedal)
{
    m_nowNs = clock.nowUs() * 1000;
    m_pedal.setTransmitter(
        [this](const QByteArray &bytes, qint64 atNs, quint8 parity) { pedalTransmit(bytes, atNs, parity); });
    m_pedal.setSyncHook([this] { advance(); });
    m_pedal.setTimerHook([this] { scheduleWakeUp(); });
}

SimulatedBridge::~SimulatedBridge()
{
    m_clock.cancel(m_wakeUpId);
    m_pedal.setTransmitter({});
    m_pedal.setSyncHook({});
    m_pedal.setTimerHook({});
}

void SimulatedBridge::setHostListener(std::function<void(HostEvent)> listener)
{
    m_hostListener = std::move(listener);
    m_bytesArrived = false;
    m_unplugPending = false;
    if (!m_hostListener) {
        m_clock.cancel(m_wakeUpId);
        m_wakeUpId = 0;
        return;
    }
    scheduleWakeUp();
}

qint64 SimulatedBridge::nextActivityNs() const
{
    qint64 next = std::numeric_limits<qint64>::max();
    if (!m_toPedal.empty())
        next = qMin(next, m_toPedal.front().atNs);
    next = qMin(next, m_pedal.nextTimerNs());
    if (!m_toBridge.empty())
        next = qMin(next, m_toBridge.front().atNs);
    if (!m_bridgeBuffer.isEmpty())
        next = qMin(next, m_batchStartNs + (m_wireTiming ? m_latencyNs : 0));
    if (m_plugged && m_unplugAtUs >= 0)
        next = qMin(next, m_unplugAtUs * 1000);
    return next;
}

void SimulatedBridge::scheduleWakeUp()
{
    if (!m_hostListener)
        return;
    m_clock.cancel(m_wakeUpId);
    m_wakeUpId = 0;
    qint64 delayUs = -1;
    if (m_bytesArrived || m_unplugPending) {
        delayUs = 0;
    } else {
        const qint64 next = nextActivityNs();
        if (next == std::numeric_limits<qint64>::max())
            return;
        // Rounded up to the clock's microseconds: woken early, nothing would
        // be due yet.
        delayUs = qMax<qint64>((next + 999) / 1000 - m_clock.nowUs(), 0);
    }
    m_wakeUpId = m_clock.callAfterUs(delayUs, [this] {
        m_wakeUpId = 0;
        wakeUp();
    });
}

void SimulatedBridge::wakeUp()
{
    isPlugged(); // a cable due to come out now comes out
    if (m_plugged)
        advance();
    const bool arrived = std::exchange(m_bytesArrived, false) && !m_hostQueue.isEmpty();
    const bool unplugged = std::exchange(m_unplugPending, false);
    // Told from the event loop; the listener may call back into the bridge.
    const auto listener = m_hostListener;
    if (listener && arrived)
        listener(HostEvent::BytesArrived);
    if (listener && unplugged)
        listener(HostEvent::Unplugged);
    if (m_plugged)
        scheduleWakeUp();
}

void SimulatedBridge::resetHostSide()
{
    advance();
    m_baud = 9600;
    m_parity = FT_PARITY_NONE;
    m_wordLength = FT_BITS_8;
    m_latencyNs = 16'000'000;
    m_bridgeBuffer.clear();
    m_hostQueue.clear();
}

qint64 SimulatedBridge::byteNs(quint32 baud, quint8 parity) const
{
    if (!m_wireTiming || baud == 0)
        return 0;
    const qint64 bits = parity == FT_PARITY_NONE ? 10 : 11;
    return (bits * 1'000'000'000LL + baud / 2) / baud;
}

bool SimulatedBridge::baudMatches() const
{
    // UARTs tolerate a few per cent; anything further off is noise.
    const qint64 diff = qAbs(qint64(m_baud) - qint64(PedalBaud));
    return diff * 100 <= qint64(PedalBaud) * 3 && m_wordLength == FT_BITS_8;
}

bool SimulatedBridge::survives(quint8 byte, quint8 frameParity, quint8 receiverParity) const
{
    if (m_parityTransparent || frameParity == receiverParity)
        return true;
    // One side sends a parity bit the other does not expect (or the other
    // way round): the receiver takes the parity bit for the stop bit, or the
    // stop bit for the parity bit. That bit is 1, so the byte gets through
    // only when its even-parity bit would be 1, i.e. when it has an odd
    // number of ones; otherwise a framing or parity error drops it.
    return std::popcount(unsigned(byte)) % 2 == 1;
}

void SimulatedBridge::pedalTransmit(const QByteArray &bytes, qint64 atNs, quint8 parity)
{
    const qint64 step = byteNs(PedalBaud, parity);
    qint64 t = qMax(m_toHostFreeNs, atNs);
    for (char c : bytes) {
        t += step;
        m_toBridge.push_back({ t, quint8(c), parity });
    }
    m_toHostFreeNs = t;
    scheduleWakeUp();
}

void SimulatedBridge::flushBridge()
{
    if (!m_bridgeBuffer.isEmpty())
        m_bytesArrived = true;
    m_hostQueue += m_bridgeBuffer;
    m_hostReceived += m_bridgeBuffer;
    m_bridgeBuffer.clear();
}

void SimulatedBridge::advance()
{
    advanceToNs(m_clock.nowUs() * 1000);
}

void SimulatedBridge::advanceToNs(qint64 target)
{
    target = qMax(target, m_nowNs);
    const quint8 hostParity = m_parity;

    // Host to pedal, and what the pedal does by itself, in time order. The
    // pedal's answers only ever go the other way, so they can be handled
    // after.
    for (;;) {
        const qint64 nextByte = m_toPedal.empty() ? std::numeric_limits<qint64>::max() : m_toPedal.front().atNs;
        const qint64 nextTimer = m_pedal.nextTimerNs();
        const qint64 next = qMin(nextByte, nextTimer);
        if (next > target)
            break;
        m_nowNs = qMax(m_nowNs, next);
        if (nextTimer <= nextByte) {
            m_pedal.runNextTimer();
            continue;
        }
        const WireByte w = m_toPedal.front();
        m_toPedal.pop_front();
        const quint8 pedalParity = m_pedal.lineParity();
        if (!baudMatches() || !survives(w.byte, w.parity, pedalParity)) {
            ++m_droppedToPedal;
            continue;
        }
        // Over a pseudo-terminal the frame is whatever the pedal expects.
        m_pedal.receiveByte(w.byte, m_parityTransparent ? pedalParity : w.parity, w.atNs);
    }

    // Pedal to bridge to host: the bridge forwards a USB packet when it is
    // full or when its latency timer runs out.
    const qint64 latency = m_wireTiming ? m_latencyNs : 0;
    while (!m_toBridge.empty() && m_toBridge.front().atNs <= target) {
        const WireByte w = m_toBridge.front();
        m_toBridge.pop_front();
        if (!m_bridgeBuffer.isEmpty() && m_batchStartNs + latency <= w.atNs)
            flushBridge();
        if (!baudMatches() || !survives(w.byte, w.parity, hostParity)) {
            ++m_droppedToHost;
            continue;
        }
        if (m_bridgeBuffer.isEmpty())
            m_batchStartNs = w.atNs;
        m_bridgeBuffer.append(char(w.byte));
        if (m_bridgeBuffer.size() >= PacketPayload || latency == 0)
            flushBridge();
    }
    if (!m_bridgeBuffer.isEmpty() && m_batchStartNs + latency <= target)
        flushBridge();
    m_nowNs = target;
}

bool SimulatedBridge::isPlugged()
{
    if (m_plugged && m_unplugAtUs >= 0 && m_clock.nowUs() >= m_unplugAtUs)
        unplug();
    return m_plugged;
}

void SimulatedBridge::unplug()
{
    advance();
    m_plugged = false;
    m_unplugAtUs = -1;
    m_unplugAfterBytes = -1;
    // Whatever was in the bridge or on its way to it is gone with the cable.
    m_toBridge.clear();
    m_toPedal.clear();
    m_bridgeBuffer.clear();
    m_hostQueue.clear();
    m_unplugPending = true;
    scheduleWakeUp();
}

void SimulatedBridge::replug()
{
    m_plugged = true;
    resetHostSide();
}

FtStatus SimulatedBridge::hostCall()
{
    if (!isPlugged())
        return FT_IO_ERROR;
    advance();
    return FT_OK;
}

FtStatus SimulatedBridge::queueStatus(quint32 &bytes)
{
    bytes = 0;
    if (const FtStatus s = hostCall(); s != FT_OK)
        return s;
    bytes = quint32(m_hostQueue.size());
    scheduleWakeUp();
    return FT_OK;
}

FtStatus SimulatedBridge::read(char *dst, quint32 want, quint32 &got)
{
    got = 0;
    if (const FtStatus s = hostCall(); s != FT_OK)
        return s;
    got = qMin<quint32>(want, quint32(m_hostQueue.size()));
    if (got > 0) {
        std::memcpy(dst, m_hostQueue.constData(), got);
        m_hostQueue.remove(0, int(got));
    }
    scheduleWakeUp();
    return FT_OK;
}

FtStatus SimulatedBridge::write(const char *src, quint32 count, quint32 &written)
{
    written = 0;
    if (const FtStatus s = hostCall(); s != FT_OK)
        return s;
    quint32 accepted = count;
    bool pullOut = false;
    if (m_unplugAfterBytes >= 0 && qint64(count) >= m_unplugAfterBytes) {
        accepted = quint32(m_unplugAfterBytes);
        pullOut = true;
    } else if (m_unplugAfterBytes >= 0) {
        m_unplugAfterBytes -= count;
    }

    WriteCall call;
    call.atUs = m_clock.nowUs();
    call.bytes = QByteArray(src, int(count));
    call.parity = m_parity;
    call.baud = m_baud;
    m_writeCalls.append(call);

    const qint64 step = byteNs(m_baud, m_parity);
    qint64 t = qMax(m_toPedalFreeNs, m_nowNs);
    for (quint32 i = 0; i < accepted; ++i) {
        t += step;
        m_toPedal.push_back({ t, quint8(src[i]), m_parity });
    }
    m_toPedalFreeNs = t;
    written = accepted;

    if (pullOut) {
        // The bytes already in the bridge still go out before the cable goes.
        advanceToNs(m_toPedalFreeNs);
        m_plugged = false;
        m_unplugAfterBytes = -1;
        m_toBridge.clear();
        m_bridgeBuffer.clear();
        m_hostQueue.clear();
        m_unplugPending = true;
        scheduleWakeUp();
        return FT_IO_ERROR;
    }
    // The bytes wait in the driver's buffer and go out at the line's speed;
    // the call itself returns at once.
    scheduleWakeUp();
    return FT_OK;
}

FtStatus SimulatedBridge::setBaudRate(quint32 baud)
{
    if (const FtStatus s = hostCall(); s != FT_OK)
        return s;
    if (baud == 0)
        return FT_INVALID_BAUD_RATE;
    m_baud = baud;
    scheduleWakeUp();
    return FT_OK;
}

FtStatus SimulatedBridge::setDataCharacteristics(quint8 wordLength, quint8 stopBits, quint8 parity)
{
    Q_UNUSED(stopBits);
    if (const FtStatus s = hostCall(); s != FT_OK)
        return s;
    if (wordLength != 7 && wordLength != 8)
        return FT_INVALID_PARAMETER;
    if (parity > 4)
        return FT_INVALID_PARAMETER;
    m_wordLength = wordLength;
    m_parity = parity;
    scheduleWakeUp();
    return FT_OK;
}

FtStatus SimulatedBridge::purge(quint32 mask)
{
    if (const FtStatus s = hostCall(); s != FT_OK)
        return s;
    if (mask & FT_PURGE_RX) {
        m_hostQueue.clear();
        m_bridgeBuffer.clear();
    }
    // Transmit purge: the bridge sends every byte at once, so there is never
    // anything left to drop.
    scheduleWakeUp();
    return FT_OK;
}

FtStatus SimulatedBridge::setLatencyTimer(quint8 ms)
{
    if (const FtStatus s = hostCall(); s != FT_OK)
        return s;
    m_latencyNs = qint64(ms) * 1'000'000;
    scheduleWakeUp();
    return FT_OK;
}

FtStatus SimulatedBridge::getLatencyTimer(quint8 &ms)
{
    if (const FtStatus s = hostCall(); s != FT_OK)
        return s;
    ms = quint8(m_latencyNs / 1'000'000);
    return FT_OK;
}

FtStatus SimulatedBridge::close()
{
    if (!isPlugged())
        return FT_IO_ERROR;
    advance();
    return FT_OK;
}

QByteArray SimulatedBridge::hostWrites() const
{
    QByteArray all;
    for (const WriteCall &call : m_writeCalls)
        all += call.bytes;
    return all;
}
