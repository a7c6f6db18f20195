#pragma once

#include "SimulatedBootloader.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>

#include <array>
#include <functional>
#include <optional>

class Clock;

// The pedal on the far side of the USB bridge: its firmware (the command set
// the editor speaks, the settings it keeps, its two EEPROMs and the messages
// it sends on its own) and its microcontroller's system bootloader.
//
// The pedal is driven byte by byte by a bridge (SimulatedBridge) in
// simulation time (nanoseconds): receiveByte() for each byte that reaches its
// UART, runNextTimer() for the things it does later by itself. What it sends
// leaves through the transmitter with the line's parity at that moment.
//
// EEPROM 0x50 holds the pedal-wide settings, the settings of the effect in
// each slot (the preset slot and the three FX banks) and the preset effect's
// image; EEPROM 0x51 holds the images of the three FX banks. The firmware
// reads both at power-up and after an erase; an upload writes the image there
// at once, a store (03 N) writes the settings.
class SimulatedPedal
{
public:
    // The catalogue image of an effect number as bytes, if there is one.
    using ImageProvider = std::function<std::optional<QByteArray>(int effectNumber)>;
    using Transmit = std::function<void(const QByteArray &bytes, qint64 atNs, quint8 parity)>;

    static constexpr int EepromSize = 16384;
    static constexpr quint8 SettingsEeprom = 0x50;
    static constexpr quint8 BankEeprom = 0x51;
    static constexpr int BankImageCapacity = 5440;
    static constexpr int PresetImageOffset = 0x400;
    static constexpr int PresetImageCapacity = EepromSize - PresetImageOffset;
    static constexpr quint8 NoCode = 0xFF;

    // Without a provider the pedal takes its images from the embedded
    // catalogue.
    explicit SimulatedPedal(Clock &clock, ImageProvider provider = {});

    // --- wiring (the bridge) -------------------------------------------
    void setTransmitter(Transmit transmit) { m_transmit = std::move(transmit); }
    // Run before the pedal acts on an outside request (a test, the front
    // panel), so that the wire is brought up to the present first.
    void setSyncHook(std::function<void()> hook) { m_sync = std::move(hook); }
    // Called whenever the pedal sets itself something to do later.
    void setTimerHook(std::function<void()> hook) { m_timerHook = std::move(hook); }
    // A byte reaches the pedal's UART; framedWithParity tells which parity
    // the byte's frame had (FT_PARITY_NONE or FT_PARITY_EVEN).
    void receiveByte(quint8 byte, quint8 frameParity, qint64 atNs);
    // Earliest pending action, or a very large number when there is none.
    qint64 nextTimerNs() const;
    void runNextTimer();
    // The parity the pedal's UART runs: none in the firmware, even in the
    // bootloader.
    quint8 lineParity() const { return m_lineParity; }
    qint64 nowNs() const { return m_nowNs; }

    // --- state ---------------------------------------------------------
    bool inBootloader() const { return m_mode == Mode::Bootloader; }
    int firmwareVersion() const { return m_firmwareVersion; }
    void setFirmwareVersion(int version) { m_firmwareVersion = version; }
    // Makes `number` the effect stored in preset mode (image from the
    // provider, or a made-up image when the provider has none), with default
    // settings, as if it had been uploaded and the pedal restarted. A version
    // >= 0 replaces the image's own. A negative number leaves no effect.
    void setStoredEffect(int number, int version = -1);
    bool hasEffect() const { return !m_image.isEmpty(); }
    int effectNumber() const; // 0xFFFF without effect
    int effectVersion() const; // 0xFF without effect
    QByteArray effectImage() const { return m_image; }
    quint16 parameterAddress(int index) const;
    // The 32-bit value field (value x 8192) of parameter `index` of the
    // current effect, or of a raw DSP address.
    quint32 parameterField(int index) const { return addressField(parameterAddress(index)); }
    quint32 addressField(quint16 address) const { return m_values.value(address, 0); }
    quint8 assignment(int index) const { return m_assign.at(index); }
    quint8 bypassAssignment() const { return m_bypassAssign; }
    quint8 presetAssignment() const { return m_presetAssign; }
    quint8 ledCode(int readback) const { return m_leds.at(readback); }
    quint8 reverseFlag(int index) const { return m_reverse.at(index); }
    bool bankMode() const { return m_bankMode; }
    int bankOrPresetNumber() const { return m_number; }
    quint8 midiChannel() const { return m_midiChannel; }
    bool liveMode() const { return m_live; }
    bool bypassed() const { return m_bypassed; }
    // The pedal's own bypass switch (a footswitch assigned to bypass): the
    // firmware toggles it without telling the host.
    void setBypassed(bool on);
    // The numbers of the answer to 02 N, in order (4N + 41 of them).
    QList<quint8> settingsNumbers(int n) const;
    // The bytes of that answer on the wire.
    QByteArray settingsReply(int n) const;

    QByteArray eeprom(quint8 busAddress) const;
    void setEeprom(quint8 busAddress, const QByteArray &bytes);
    SimulatedBootloader &bootloader() { return m_bootloader; }

    // Power off and on: the firmware starts (leaving the bootloader) and
    // reads its EEPROMs; whatever was not stored is gone.
    void powerCycle();
    // Starts in the system bootloader (B2 held at power-up).
    void enterBootloaderNow();

    // --- messages of its own (tests, front panel) ----------------------
    // "0" and the bank digit; the pedal switches to that FX bank.
    void sendBankReport(int bank);
    // "1" and the effect number in hexadecimal; the pedal takes that effect.
    void sendEffectReport(int effectNumber);
    // AA, source, parameter index, value high, value low; the pedal's own
    // control moved, so the parameter takes the value (switches: 0 = off).
    void sendControlChange(int source, int parameterIndex, int value);
    void sendUploadComplete();
    void sendEepromDump(quint8 busAddress);
    // Any bytes, e.g. line noise.
    void sendRaw(const QByteArray &bytes);

    // --- faults ----------------------------------------------------------
    // The pedal still acts on commands but answers nothing.
    void setSilent(bool silent) { m_silent = silent; }
    // Every answer leaves this much later.
    void setExtraReplyDelayMs(int ms) { m_extraReplyDelayNs = qint64(qMax(0, ms)) * 1'000'000; }
    // Every answer of the firmware goes out in `parts` pieces with a pause
    // between them.
    void setReplySplit(int parts, int gapMs);

    // --- timings (nanoseconds) -------------------------------------------
    qint64 replyDelayNs = 500'000;
    qint64 uploadStoreNs = 30'000'000;
    qint64 bootloaderEntryNs = 20'000'000;
    qint64 firmwareStartNs = 5'000'000;
    qint64 eepromReadDelayNs = 2'000'000;
    // A command left incomplete for this long is dropped.
    qint64 interByteTimeoutNs = 100'000'000;

    // Builds an effect image of `length` bytes (at least 128): destination
    // 00, length, the sixteen addresses, number and version, filler.
    static QByteArray makeImage(
        int effectNumber, int version, const std::array<quint16, 16> &addresses, int length = 256);

    // Counters for tests.
    int imagesReceived() const { return m_imagesReceived; }

    // --- the state as a whole ------------------------------------------
    // Everything the pedal holds, in memory and in its EEPROMs, and its
    // bootloader's flash, so that a program can stop the simulated pedal
    // and start it again where it was (as a real pedal stays powered
    // between two commands), and a test can read it from another process.
    // Derived figures (effect number and version, the value field of each
    // parameter, the image stored in each slot, counters) are reported
    // beside it and ignored when the state is taken back.
    QJsonObject saveState() const;
    // Takes a saved state back, pending actions and half-received commands
    // dropped. False with the reason, and nothing changed, when a field is
    // missing or malformed.
    bool restoreState(const QJsonObject &state, QString *error);

private:
    enum class Mode { Firmware, Bootloader, Transition };

    struct Timer
    {
        qint64 atNs;
        quint64 sequence;
        std::function<void()> action;
    };

    void at(qint64 atNs, std::function<void()> action);
    qint64 actionTimeNs();
    void transmitAt(const QByteArray &bytes, qint64 atNs);
    void reply(const QByteArray &bytes, qint64 atNs);
    void firmwareByte(quint8 byte, qint64 atNs);
    int frameLength() const;
    void execute(qint64 atNs);
    void takeImage(const QByteArray &image, qint64 atNs);
    void startFirmware();
    void loadFromStore();
    void storeSettings();
    void resetEffectSettings();
    void loadSlotRecord(int slot);
    void writeSlotRecord(int slot);
    void clearSlotRecord(int slot);
    void writeHeader(bool withMidi);
    int currentSlot() const { return m_bankMode ? 1 + qBound(0, m_number, 2) : 0; }
    QByteArray storedImage(int slot) const;
    bool storeImage(int slot, const QByteArray &image);
    void switchToEffectNumber(int number);
    QByteArray &eepromRef(quint8 busAddress);

    Clock &m_clock;
    ImageProvider m_provider;
    Transmit m_transmit;
    std::function<void()> m_sync;
    SimulatedBootloader m_bootloader;

    Mode m_mode = Mode::Firmware;
    quint8 m_lineParity = 0;
    qint64 m_nowNs = 0;
    QList<Timer> m_timers;
    std::function<void()> m_timerHook;
    quint64 m_timerSequence = 0;

    QByteArray m_frame;
    qint64 m_lastByteNs = 0;

    int m_firmwareVersion = 4;
    QByteArray m_image;
    QHash<quint16, quint32> m_values;
    std::array<quint8, 16> m_assign {};
    quint8 m_bypassAssign = NoCode;
    quint8 m_presetAssign = NoCode;
    std::array<quint8, 4> m_leds {};
    std::array<quint8, 16> m_reverse {};
    bool m_bankMode = false;
    int m_number = 0;
    quint8 m_midiChannel = 0;
    bool m_live = false;
    bool m_bypassed = false;

    QByteArray m_eeprom50;
    QByteArray m_eeprom51;

    bool m_silent = false;
    qint64 m_extraReplyDelayNs = 0;
    int m_splitParts = 1;
    qint64 m_splitGapNs = 0;
    int m_imagesReceived = 0;
};
