#pragma once

#include "transport/UsbBackend.h"

#include <QByteArray>
#include <QList>

#include <deque>
#include <functional>

class Clock;
class SimulatedPedal;

// The USB-to-serial bridge between the host and the simulated pedal, with the
// wire's timing: bytes travel at the line's speed (10 bits a byte without
// parity, 11 with), the pedal's bytes wait in the bridge until its latency
// timer runs out or a USB packet (62 bytes) is full, and a parity or speed
// mismatch between host and pedal loses bytes as a real UART would.
//
// Every call from the host first brings the simulation up to the clock's
// present (advance()), so with a virtual clock the whole exchange costs no
// real time. While somebody listens (setHostListener()), the bridge also asks
// the clock to wake it whenever something is due on the wire next, and says
// when bytes reach the host's queue or the cable comes out, as a driver's
// notification would.
class SimulatedBridge : public UsbDevice
{
public:
    static constexpr quint32 PedalBaud = 115200;
    static constexpr int PacketPayload = 62;
    static constexpr int TransmitBuffer = 512;

    struct WriteCall
    {
        qint64 atUs = 0;
        QByteArray bytes;
        quint8 parity = FT_PARITY_NONE;
        quint32 baud = 0;
    };

    SimulatedBridge(Clock &clock, SimulatedPedal &pedal);
    ~SimulatedBridge() override;

    // UsbDevice
    FtStatus queueStatus(quint32 &bytes) override;
    FtStatus read(char *dst, quint32 want, quint32 &got) override;
    FtStatus write(const char *src, quint32 count, quint32 &written) override;
    FtStatus setBaudRate(quint32 baud) override;
    FtStatus setDataCharacteristics(quint8 wordLength, quint8 stopBits, quint8 parity) override;
    FtStatus purge(quint32 mask) override;
    FtStatus setLatencyTimer(quint8 ms) override;
    FtStatus getLatencyTimer(quint8 &ms) override;
    FtStatus close() override;

    // Brings the wire and the pedal up to the clock's present.
    void advance();
    void advanceToNs(qint64 ns);

    // Fresh host side, as after opening the device: default line settings
    // (9600 baud, 8N1), empty queues, latency 16 ms.
    void resetHostSide();

    quint32 hostBaud() const { return m_baud; }
    quint8 hostParity() const { return m_parity; }
    // Host and pedal always agree (a pseudo-terminal keeps no parity flag).
    void setParityTransparent(bool on) { m_parityTransparent = on; }
    // Off: bytes travel in no time and the latency timer is ignored.
    void setWireTimingEnabled(bool on) { m_wireTiming = on; }
    // What the host is told: bytes arrived in its receive queue, or the
    // cable came out. An empty function stops the telling.
    enum class HostEvent { BytesArrived, Unplugged };
    void setHostListener(std::function<void(HostEvent)> listener);

    // Recording of everything the host wrote.
    QList<WriteCall> writeCalls() const { return m_writeCalls; }
    QByteArray hostWrites() const;
    void clearRecording() { m_writeCalls.clear(); }
    // Bytes that reached the host (after garbling), in order.
    QByteArray hostReceived() const { return m_hostReceived; }
    // Bytes lost on the wire to a parity or speed mismatch, each direction.
    int droppedToPedal() const { return m_droppedToPedal; }
    int droppedToHost() const { return m_droppedToHost; }

    // Faults: unplugging makes every call fail with FT_IO_ERROR.
    void unplug();
    void unplugAtUs(qint64 atUs) { m_unplugAtUs = atUs; }
    // The cable comes out after the host has written this many more bytes.
    void unplugAfterHostBytes(qint64 count) { m_unplugAfterBytes = count; }
    void replug();
    bool isPlugged();

private:
    struct WireByte
    {
        qint64 atNs;
        quint8 byte;
        quint8 parity;
    };

    qint64 byteNs(quint32 baud, quint8 parity) const;
    bool survives(quint8 byte, quint8 frameParity, quint8 receiverParity) const;
    bool baudMatches() const;
    void pedalTransmit(const QByteArray &bytes, qint64 atNs, quint8 parity);
    void flushBridge();
    FtStatus hostCall();
    // Asks the clock to wake the bridge when the wire next needs it, or at
    // once when the host is to be told something.
    void scheduleWakeUp();
    void wakeUp();
    qint64 nextActivityNs() const;

    Clock &m_clock;
    SimulatedPedal &m_pedal;

    quint32 m_baud = 9600;
    quint8 m_parity = FT_PARITY_NONE;
    quint8 m_wordLength = FT_BITS_8;
    qint64 m_latencyNs = 16'000'000;
    bool m_parityTransparent = false;
    bool m_wireTiming = true;

    qint64 m_nowNs = 0;
    std::deque<WireByte> m_toPedal;
    std::deque<WireByte> m_toBridge;
    qint64 m_toPedalFreeNs = 0;
    qint64 m_toHostFreeNs = 0;
    QByteArray m_bridgeBuffer;
    qint64 m_batchStartNs = 0;
    QByteArray m_hostQueue;
    QByteArray m_hostReceived;

    QList<WriteCall> m_writeCalls;
    int m_droppedToPedal = 0;
    int m_droppedToHost = 0;

    std::function<void(HostEvent)> m_hostListener;
    quint64 m_wakeUpId = 0;
    bool m_bytesArrived = false;
    bool m_unplugPending = false;

    bool m_plugged = true;
    qint64 m_unplugAtUs = -1;
    qint64 m_unplugAfterBytes = -1;
};
