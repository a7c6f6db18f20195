#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

#include <functional>

// The microcontroller's system bootloader on its USART: synchronisation byte,
// command byte plus complement, acknowledge 79 / not-acknowledge 1F, XOR
// checksums on every frame. It owns the 128 KiB flash (1 KiB pages) that the
// editor and stm32flash program through it. Time is in nanoseconds of the
// simulation; answers go out through the transmitter at a given time.
class SimulatedBootloader
{
public:
    static constexpr quint32 FlashStart = 0x08000000;
    static constexpr quint32 FlashSize = 128 * 1024;
    static constexpr quint32 PageSize = 1024;
    // A medium-density part of the F1 family: 128 KiB flash, 1 KiB pages.
    static constexpr quint16 ProductId = 0x0410;
    static constexpr quint8 BootloaderVersion = 0x22;
    static constexpr quint8 Ack = 0x79;
    static constexpr quint8 Nack = 0x1F;
    // Where the editor writes which firmware image it flashed: 7 zero bytes
    // and the image's number.
    static constexpr quint32 FirmwareRecordAddress = 0x0801FC00;

    // Frames that a fault can answer with NACK.
    enum class Frame {
        Command, // command byte and complement
        Address, // address frame of Read, Write or Go
        WriteData, // N, data, checksum of Write Memory
        ReadCount, // N and complement of Read Memory
        EraseRequest, // global erase or page list
    };

    using Transmit = std::function<void(const QByteArray &bytes, qint64 atNs)>;
    using GoHandler = std::function<void(quint32 address, qint64 atNs)>;

    SimulatedBootloader();

    void setTransmitter(Transmit transmit) { m_transmit = std::move(transmit); }
    // Called after the ACK of a Go address frame.
    void setGoHandler(GoHandler handler) { m_go = std::move(handler); }

    // Back to "waiting for the synchronisation byte" (entry, reset); the
    // flash keeps its contents.
    void reset();
    bool isSynchronised() const { return m_state != State::WaitSync; }

    // One byte from the host. evenParityFrame tells whether the byte came as
    // an even-parity frame: the bootloader locks onto 7F only then.
    void receiveByte(quint8 byte, bool evenParityFrame, qint64 nowNs);

    QByteArray &flash() { return m_flash; }
    const QByteArray &flash() const { return m_flash; }
    QByteArray readFlash(quint32 address, int count) const;
    bool flashIsErasedAt(quint32 address, int count) const;
    // The firmware number from the record at FirmwareRecordAddress, or -1
    // when no valid record is there.
    int firmwareRecord() const;

    // Timings (nanoseconds of the simulation). The erase times are the
    // 128 KiB part's data-sheet figures: a page erase and a mass erase each
    // take about 20 ms, so erasing 41 pages one by one costs far more than
    // one mass erase.
    qint64 answerDelayNs = 20'000;
    qint64 writeFrameNs = 2'000'000;
    qint64 pageEraseNs = 20'000'000;
    qint64 massEraseNs = 20'000'000;
    // Whether Get lists the extended erase (44) instead of the erase (43).
    // Both are accepted either way.
    bool advertiseExtendedErase = false;

    // Faults: answer NACK to the occurrence-th frame of that kind (counted
    // from 1, from the moment the fault is set) instead of acting on it.
    void nackFrame(Frame frame, int occurrence);
    void clearFaults() { m_nackFaults.clear(); }

    // Counters for tests.
    int writeDataFrames() const { return m_writeDataFrames; }
    int nacksSent() const { return m_nacksSent; }
    // Go frames acknowledged (each one starts the firmware).
    int goCommands() const { return m_goCommands; }

    // What the bootloader keeps between two runs of a program that drives
    // it: the flash, whether it is synchronised, and the faults still armed;
    // the counters are reported too. restoreState() takes such an object
    // back (the counters start again from 0); false with the reason when a
    // field is missing or malformed, and nothing is changed then.
    QJsonObject saveState() const;
    bool restoreState(const QJsonObject &state, QString *error);

private:
    enum class State {
        WaitSync,
        WaitCommand,
        WaitComplement,
        WaitAddress,
        WaitReadCount,
        WaitWriteData,
        WaitEraseHead,
        WaitEraseGlobalTail,
        WaitErasePages,
        WaitExtEraseHead,
        WaitExtEraseTail,
    };

    struct NackFault
    {
        Frame frame;
        int remaining;
    };

    void send(const QByteArray &bytes, qint64 atNs);
    void ack(qint64 atNs) { send(QByteArray(1, char(Ack)), atNs); }
    void nack(qint64 atNs);
    bool faultFires(Frame frame);
    void runCommand(qint64 nowNs);
    void finishAddress(qint64 nowNs);
    void finishWrite(qint64 nowNs);
    void finishPageErase(qint64 nowNs);
    void finishExtendedErase(qint64 nowNs);
    void finishErase(qint64 atNs, bool checksumOk, const QList<int> &pages, bool mass);
    void erasePage(int page);
    bool addressInFlash(quint32 address, quint32 count) const;

    QByteArray m_flash;
    State m_state = State::WaitSync;
    quint8 m_command = 0;
    quint32 m_address = 0;
    QByteArray m_frame;
    int m_frameLength = 0;
    qint64 m_busyUntilNs = 0;
    Transmit m_transmit;
    GoHandler m_go;
    QList<NackFault> m_nackFaults;
    int m_writeDataFrames = 0;
    int m_nacksSent = 0;
    int m_goCommands = 0;
};
