/*
 * Simulates the pedal's microcontroller. In firmware mode it collects host bytes into commands
 * framed by their first byte and runs them against an effect image, parameter values and settings
 * mirrored in two EEPROM byte arrays. In bootloader mode it hands each byte to the embedded
 * SimulatedBootloader. Time is in simulation nanoseconds: output due later waits in a time-sorted
 * timer list that the owner drains through nextTimerNs() and runNextTimer(), and the timer hook
 * reports each new timer. loadFromStore() rebuilds the RAM state from the EEPROMs on construction,
 * firmware start and erase, and saveState() and restoreState() carry the whole state through JSON.
 */
#include "SimulatedPedal.h"

#include "CatalogueImages.h"

#include "core/Clock.h"
#include "transport/UsbBackend.h"

#include <QJsonArray>

#include <limits>

namespace {

// Layout of EEPROM 0x50.
constexpr int HeaderMagic0 = 0; // 'S'
constexpr int HeaderMagic1 = 1; // 'X'
constexpr int HeaderLayout = 2; // 1
constexpr int HeaderMode = 3; // 1 bank, 0 preset
constexpr int HeaderNumber = 4; // bank or preset number
constexpr int HeaderMidi = 5; // MIDI channel
// Slot s occupies 0x80 bytes from 0x40 + s * 0x80; slot 3, for example, spans 0x1C0 up to 0x240.
constexpr int SlotRecordsOffset = 0x40;
constexpr int SlotRecordSize = 0x80; // slot 0 preset, 1..3 FX banks I..III
// Within a slot record.
constexpr int RecordUsed = 0; // 01 when the record holds settings
// Each parameter field is stored big-endian in bytes 1 to 64, so the assignments at 65 follow
// directly.
constexpr int RecordValues = 1; // 16 x 4 bytes
constexpr int RecordAssign = 65; // 16
constexpr int RecordBypass = 81;
constexpr int RecordPreset = 82;
constexpr int RecordLeds = 83; // 4
// The reverse flags end at byte 102; the rest of the 128-byte record stays 0xFF.
constexpr int RecordReverse = 87; // 16

// A reverse flag is either 0x01 or this value; execute() takes no other. An erased byte therefore
// also reads as off.
constexpr quint8 ReverseOff = 0xFF;

// Command 0x44 acts only when this whole sequence arrives; frameLength() uses its size as the
// frame length.
const QByteArray EnterBootloader = QByteArray::fromHex("4455389744503414");

// Addresses 0x0010 to 0x001F, used for a built image when no real one is available.
std::array<quint16, 16> madeUpAddresses()
{
    std::array<quint16, 16> addresses {};
    for (int i = 0; i < 16; ++i)
        addresses[i] = quint16(0x0010 + i);
    return addresses;
}

// Four bytes from at, most significant first; for example 00 00 20 00 gives 0x2000.
quint32 readBigEndian32(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes.at(at))) << 24 | quint32(quint8(bytes.at(at + 1))) << 16
        | quint32(quint8(bytes.at(at + 2))) << 8 | quint32(quint8(bytes.at(at + 3)));
}

} // namespace

SimulatedPedal::SimulatedPedal(Clock &clock, ImageProvider provider)
    : m_clock(clock)
    , m_provider(provider ? std::move(provider) : catalogueImageProvider())
    , m_eeprom50(EepromSize, char(0xFF))
    , m_eeprom51(EepromSize, char(0xFF))
{
    // Bootloader answers go through the same silence and extra delay as replies, but they are
    // never split.
    m_bootloader.setTransmitter([this](const QByteArray &bytes, qint64 atNs) {
        if (m_silent)
            return;
        transmitAt(bytes, atNs + m_extraReplyDelayNs);
    });
    // After the bootloader acknowledges Go, input is ignored for firmwareStartNs and then the
    // firmware starts; the Go address is not used.
    m_bootloader.setGoHandler([this](quint32, qint64 atNs) {
        m_mode = Mode::Transition;
        at(atNs + firmwareStartNs, [this] { startFirmware(); });
    });
    // The EEPROMs start at 0xFF, so the first load finds no valid header: preset mode, number 0
    // and MIDI channel 0.
    loadFromStore();
}

// Byte 0 holds the destination (0 for the preset), bytes 1-2 the big-endian length, 3-34 the
// sixteen parameter addresses, and 125-127 the effect number and version. These are the offsets
// that effectNumber(), effectVersion() and parameterAddress() read.
QByteArray SimulatedPedal::makeImage(
    int effectNumber, int version, const std::array<quint16, 16> &addresses, int length)
{
    // At least 128 bytes so that bytes 125-127 exist, and at most 0xFFFF so the length fits in
    // bytes 1-2.
    length = qBound(128, length, 0xFFFF);
    QByteArray image(length, char(0));
    image[1] = char(length >> 8);
    image[2] = char(length & 0xFF);
    for (int i = 0; i < 16; ++i) {
        image[3 + 2 * i] = char(addresses[i] >> 8);
        image[4 + 2 * i] = char(addresses[i] & 0xFF);
    }
    // The filler depends on the effect number; for effect 5, byte 35 is (35 * 37 + 5) & 0xFF =
    // 1300 & 0xFF = 0x14.
    for (int i = 35; i < length; ++i)
        image[i] = char((i * 37 + effectNumber) & 0xFF);
    // Written after the filler, which would otherwise overwrite the number and version.
    image[125] = char((effectNumber >> 8) & 0xFF);
    image[126] = char(effectNumber & 0xFF);
    image[127] = char(version & 0xFF);
    return image;
}

// --- time and output -----------------------------------------------------

void SimulatedPedal::at(qint64 atNs, std::function<void()> action)
{
    // Placed after every timer due at the same time or earlier, so timers with equal times run in
    // the order they were set. Scanning from the back is short when timers arrive in time order.
    Timer timer { atNs, m_timerSequence++, std::move(action) };
    int i = int(m_timers.size());
    while (i > 0 && m_timers.at(i - 1).atNs > atNs)
        --i;
    m_timers.insert(i, std::move(timer));
    // Lets the owner move its wake-up to the new earliest time.
    if (m_timerHook)
        m_timerHook();
}

qint64 SimulatedPedal::nextTimerNs() const
{
    return m_timers.isEmpty() ? std::numeric_limits<qint64>::max() : m_timers.first().atNs;
}

void SimulatedPedal::runNextTimer()
{
    if (m_timers.isEmpty())
        return;
    // Taken off the list before it runs, so the action may set new timers.
    Timer timer = m_timers.takeFirst();
    // Time moves to the timer's time first, so any output the action sends is stamped with that
    // time; time never goes back.
    m_nowNs = qMax(m_nowNs, timer.atNs);
    timer.action();
}

qint64 SimulatedPedal::actionTimeNs()
{
    // The sync hook lets the owner bring the wire up to the clock first (the bridge runs
    // advance()), so input already due is handled before this action.
    if (m_sync)
        m_sync();
    m_nowNs = qMax(m_nowNs, m_clock.nowUs() * 1000);
    return m_nowNs;
}

void SimulatedPedal::transmitAt(const QByteArray &bytes, qint64 atNs)
{
    if (bytes.isEmpty())
        return;
    // Later output waits in a timer, so that the wire always receives bytes
    // in the order of time.
    if (atNs > m_nowNs) {
        // The line parity is read when the timer runs, so a mode change in between changes the
        // parity of these bytes; at that point m_nowNs equals the timer's time.
        at(atNs, [this, bytes] {
            if (m_transmit)
                m_transmit(bytes, m_nowNs, m_lineParity);
        });
        return;
    }
    // Due now or already past: the bytes go out stamped with the present, never with an earlier
    // time.
    if (m_transmit)
        m_transmit(bytes, m_nowNs, m_lineParity);
}

void SimulatedPedal::reply(const QByteArray &bytes, qint64 atNs)
{
    if (m_silent)
        return;
    atNs += m_extraReplyDelayNs;
    // No more parts than bytes, so each part has at least one byte.
    const int parts = qMin(m_splitParts, int(bytes.size()));
    if (parts <= 1) {
        transmitAt(bytes, atNs);
        return;
    }
    // Parts are equal and the last one takes the rest. For example, 10 bytes in 3 parts give 3, 3
    // and 4 bytes, sent at atNs, atNs + gap and atNs + 2 * gap.
    const int base = int(bytes.size()) / parts;
    int from = 0;
    for (int p = 0; p < parts; ++p) {
        const int count = p == parts - 1 ? int(bytes.size()) - from : base;
        transmitAt(bytes.mid(from, count), atNs + p * m_splitGapNs);
        from += count;
    }
}

// A part count below 1 means no split, and a negative gap becomes 0.
void SimulatedPedal::setReplySplit(int parts, int gapMs)
{
    m_splitParts = qMax(1, parts);
    m_splitGapNs = qint64(qMax(0, gapMs)) * 1'000'000;
}

// --- input ---------------------------------------------------------------

void SimulatedPedal::receiveByte(quint8 byte, quint8 frameParity, qint64 atNs)
{
    m_nowNs = qMax(m_nowNs, atNs);
    switch (m_mode) {
    case Mode::Firmware:
        firmwareByte(byte, m_nowNs);
        return;
    case Mode::Bootloader:
        // The bootloader locks on only to an even-parity frame, so the parity the byte travelled
        // with is passed on.
        m_bootloader.receiveByte(byte, frameParity == FT_PARITY_EVEN, m_nowNs);
        return;
    case Mode::Transition:
        return; // restarting: nobody reads the UART
    }
}

// Gives the full frame length for the command in m_frame's first byte: -1 while the length is not
// yet known, or 0 for an unknown command.
int SimulatedPedal::frameLength() const
{
    const quint8 first = quint8(m_frame.at(0));
    switch (first) {
    case 0x00:
    case 0x0E:
    case 0x0F:
    case 0x10:
        // An effect image: its length is in bytes 1-2.
        if (m_frame.size() < 3)
            return -1;
        // An image states its own length, counting the destination byte; for example 10 00 80
        // gives 128. A stated length below 3 is raised to 3 so that the frame still ends after its
        // header.
        return qMax(3, int(quint8(m_frame.at(1))) << 8 | quint8(m_frame.at(2)));
    case 0x01:
        return 7;
    case 0x02:
        return 2;
    case 0x03:
        return 2;
    // Command 0x04 carries 16 assignments, 4 LED codes and the bypass and preset assignments,
    // which with the command byte makes 23.
    case 0x04:
        return 23;
    case 0x06:
        return 2;
    case 0x07:
        return 2;
    case 0x08:
        return 3;
    case 0x0A:
        return 3;
    case 0x0B:
        return 5;
    case 0x0C:
        return 6;
    case 0x0D:
        return 2;
    case 0x44:
        return int(EnterBootloader.size());
    default:
        return 0;
    }
}

void SimulatedPedal::firmwareByte(quint8 byte, qint64 atNs)
{
    // A command the host left unfinished is forgotten after a pause, so the
    // next command is not swallowed by it.
    if (!m_frame.isEmpty() && atNs - m_lastByteNs > interByteTimeoutNs)
        m_frame.clear();
    m_lastByteNs = atNs;
    m_frame.append(char(byte));

    // While the frame starts with 0x44, each new byte must continue EnterBootloader. On a mismatch
    // the frame is dropped and the byte is taken again as the start of a new command.
    if (quint8(m_frame.at(0)) == 0x44 && !EnterBootloader.startsWith(m_frame)) {
        // Not the bootloader sequence after all: start over at this byte.
        m_frame.clear();
        // A 0x44 that breaks the sequence becomes the first byte of a new sequence.
        if (byte != 0x44) {
            firmwareByte(byte, atNs);
            return;
        }
        m_frame.append(char(byte));
    }

    const int length = frameLength();
    if (length == 0) {
        m_frame.clear(); // unknown command byte
        return;
    }
    // -1 means the length bytes of an image have not arrived yet.
    if (length < 0 || m_frame.size() < length)
        return;
    execute(atNs);
}

void SimulatedPedal::execute(qint64 atNs)
{
    // Cleared before acting, so the next byte starts a new frame whatever this command does.
    const QByteArray f = m_frame;
    m_frame.clear();
    const auto b = [&f](int i) { return quint8(f.at(i)); };
    switch (b(0)) {
    case 0x00:
    case 0x0E:
    case 0x0F:
    case 0x10:
        takeImage(f, atNs);
        return;
    case 0x01:
        // Address from bytes 1-2 and a big-endian field from bytes 3-6. The value stays in RAM
        // until command 0x03 stores the settings.
        m_values.insert(quint16(b(1) << 8 | b(2)), readBigEndian32(f, 3));
        return;
    case 0x02:
        // The byte is the number of 4-byte parameter fields in the reply; see settingsNumbers().
        reply(settingsReply(b(1)), atNs + replyDelayNs);
        return;
    case 0x03:
        storeSettings();
        return;
    case 0x04:
        for (int i = 0; i < 16; ++i)
            m_assign[i] = b(1 + i);
        for (int r = 0; r < 4; ++r)
            m_leds[r] = b(17 + r);
        m_bypassAssign = b(21);
        m_presetAssign = b(22);
        return;
    case 0x06: {
        // The reply is four decimal lines, each ending in CR LF: effect number high byte, low
        // byte, effect version, firmware version. For example, effect 0x0102 version 3 with
        // firmware 7 gives 1, 2, 3, 7.
        const int number = effectNumber();
        const QByteArray text = QByteArray::number(number >> 8) + "\r\n" + QByteArray::number(number & 0xFF) + "\r\n"
            + QByteArray::number(effectVersion()) + "\r\n" + QByteArray::number(m_firmwareVersion) + "\r\n";
        reply(text, atNs + replyDelayNs);
        return;
    }
    case 0x07:
        m_midiChannel = b(1);
        return;
    case 0x08:
        // Only the flags 0x01 and ReverseOff for parameter indices 0 to 15 are taken; anything
        // else is ignored.
        if (b(2) < 16 && (b(1) == 0x01 || b(1) == ReverseOff))
            m_reverse[b(2)] = b(1);
        return;
    case 0x0A:
        m_live = b(1) == 0x01;
        return;
    case 0x0B:
        // Other bus addresses erase nothing.
        if (b(1) == SettingsEeprom || b(1) == BankEeprom) {
            eepromRef(b(1)).fill(char(0xFF));
            // The firmware reads its store again: an erased store means no
            // effect and factory settings.
            loadFromStore();
        }
        return;
    case 0x0C:
        // The dump is the marker 0xAB followed by the whole EEPROM, sent after eepromReadDelayNs.
        if (b(1) == SettingsEeprom || b(1) == BankEeprom)
            reply(QByteArray(1, char(0xAB)) + eepromRef(b(1)), atNs + eepromReadDelayNs);
        return;
    case 0x0D:
        m_bypassed = b(1) == 0x01;
        return;
    case 0x44:
        // In Transition incoming bytes are dropped until the bootloader is entered
        // bootloaderEntryNs later.
        m_mode = Mode::Transition;
        at(atNs + bootloaderEntryNs, [this] { enterBootloaderNow(); });
        return;
    default:
        return;
    }
}

// --- effects and settings ------------------------------------------------

int SimulatedPedal::effectNumber() const
{
    // With no image, or one shorter than 128 bytes, the number reads as 0xFFFF and the version as
    // 0xFF.
    if (m_image.size() < 128)
        return 0xFFFF;
    return quint8(m_image.at(125)) << 8 | quint8(m_image.at(126));
}

int SimulatedPedal::effectVersion() const
{
    return m_image.size() < 128 ? 0xFF : quint8(m_image.at(127));
}

quint16 SimulatedPedal::parameterAddress(int index) const
{
    // Bytes 3-34 hold the 16 addresses big-endian. An index outside 0..15 or an image too short
    // gives 0xFFFF.
    if (index < 0 || index >= 16 || m_image.size() < 35)
        return 0xFFFF;
    return quint16(quint8(m_image.at(3 + 2 * index)) << 8 | quint8(m_image.at(4 + 2 * index)));
}

// The numbers are: n fields of 4 big-endian bytes each (zero past index 15 or without an effect),
// then 16 assignments, the bypass and preset assignments, 4 LED codes, 16 reverse flags, mode,
// number and MIDI channel. That makes 4n + 41 numbers.
QList<quint8> SimulatedPedal::settingsNumbers(int n) const
{
    QList<quint8> numbers;
    numbers.reserve(4 * n + 41);
    for (int i = 0; i < n; ++i) {
        const quint32 field = i < 16 && hasEffect() ? parameterField(i) : 0;
        numbers << quint8(field >> 24) << quint8(field >> 16) << quint8(field >> 8) << quint8(field);
    }
    for (quint8 code : m_assign)
        numbers << code;
    numbers << m_bypassAssign << m_presetAssign;
    for (quint8 code : m_leds)
        numbers << code;
    for (quint8 flag : m_reverse)
        numbers << flag;
    numbers << quint8(m_bankMode ? 1 : 0) << quint8(m_number) << m_midiChannel;
    return numbers;
}

QByteArray SimulatedPedal::settingsReply(int n) const
{
    QByteArray bytes;
    // Each number is sent as decimal text between LF and CR; 12, for example, becomes LF "12" CR.
    for (quint8 number : settingsNumbers(n))
        bytes += '\n' + QByteArray::number(number) + '\r';
    return bytes;
}

// Everything tied to one effect goes back to unassigned: values cleared, codes NoCode, reverse
// off.
void SimulatedPedal::resetEffectSettings()
{
    m_values.clear();
    m_assign.fill(NoCode);
    m_bypassAssign = NoCode;
    m_presetAssign = NoCode;
    m_leds.fill(NoCode);
    m_reverse.fill(ReverseOff);
}

void SimulatedPedal::takeImage(const QByteArray &image, qint64 atNs)
{
    ++m_imagesReceived;
    // Destination 0x00 is the preset; 0x0E, 0x0F and 0x10 become bank numbers 0, 1 and 2.
    const quint8 destination = quint8(image.at(0));
    if (destination == 0x00) {
        m_bankMode = false;
        m_number = 0;
    } else {
        m_bankMode = true;
        m_number = destination - 0x0E;
    }
    m_image = image;
    resetEffectSettings();
    // currentSlot() is read after the mode and number come from the destination. A new image also
    // erases that slot's settings record. An image too big for the store still runs from RAM.
    const int slot = currentSlot();
    storeImage(slot, image);
    clearSlotRecord(slot);
    // Without the MIDI byte: a valid header keeps its stored channel.
    writeHeader(false);
    reply("Upload complete", atNs + uploadStoreNs);
}

void SimulatedPedal::switchToEffectNumber(int number)
{
    std::optional<QByteArray> image = m_provider ? m_provider(number) : std::nullopt;
    // Falls back to a built image of version 1 when the provider has none or gives fewer than 128
    // bytes. The effect stays in RAM only until storeSettings().
    if (!image || image->size() < 128)
        image = makeImage(number, 1, madeUpAddresses());
    m_image = *image;
    resetEffectSettings();
}

void SimulatedPedal::setStoredEffect(int number, int version)
{
    m_bankMode = false;
    m_number = 0;
    // A negative number erases the stored preset image's length bytes and its record, then reloads
    // from the store.
    if (number < 0) {
        storeImage(0, {});
        clearSlotRecord(0);
        writeHeader(false);
        loadFromStore();
        return;
    }
    switchToEffectNumber(number);
    // Destination byte 0 marks a preset image; a non-negative version replaces byte 127.
    m_image[0] = 0;
    if (version >= 0)
        m_image[127] = char(version & 0xFF);
    storeImage(0, m_image);
    clearSlotRecord(0);
    writeHeader(false);
    // Reloading makes the RAM state what a power-up would read from the store.
    loadFromStore();
}

// --- the store -----------------------------------------------------------

QByteArray &SimulatedPedal::eepromRef(quint8 busAddress)
{
    // Any address other than BankEeprom maps to the settings EEPROM, so callers check the address
    // first.
    return busAddress == BankEeprom ? m_eeprom51 : m_eeprom50;
}

// An unknown address gives an empty array, so sendEepromDump() then sends the marker alone.
QByteArray SimulatedPedal::eeprom(quint8 busAddress) const
{
    if (busAddress == SettingsEeprom)
        return m_eeprom50;
    if (busAddress == BankEeprom)
        return m_eeprom51;
    return {};
}

// Cut or padded with 0xFF to EepromSize, so a store always keeps its size; unknown addresses are
// ignored.
void SimulatedPedal::setEeprom(quint8 busAddress, const QByteArray &bytes)
{
    if (busAddress != SettingsEeprom && busAddress != BankEeprom)
        return;
    QByteArray &target = eepromRef(busAddress);
    target = bytes.left(EepromSize);
    if (target.size() < EepromSize)
        target.append(QByteArray(EepromSize - int(target.size()), char(0xFF)));
}

// Slot 0 lives at PresetImageOffset in the settings EEPROM. Slots 1 to 3 are consecutive
// BankImageCapacity areas of the bank EEPROM, with slot 1 at 0. A length outside 3..capacity reads
// as no image.
QByteArray SimulatedPedal::storedImage(int slot) const
{
    const QByteArray &store = slot == 0 ? m_eeprom50 : m_eeprom51;
    const int offset = slot == 0 ? PresetImageOffset : (slot - 1) * BankImageCapacity;
    const int capacity = slot == 0 ? PresetImageCapacity : BankImageCapacity;
    const int length = quint8(store.at(offset + 1)) << 8 | quint8(store.at(offset + 2));
    if (length < 3 || length > capacity)
        return {};
    return store.mid(offset, length);
}

bool SimulatedPedal::storeImage(int slot, const QByteArray &image)
{
    QByteArray &store = slot == 0 ? m_eeprom50 : m_eeprom51;
    const int offset = slot == 0 ? PresetImageOffset : (slot - 1) * BankImageCapacity;
    const int capacity = slot == 0 ? PresetImageCapacity : BankImageCapacity;
    if (image.isEmpty() || image.size() > capacity) {
        // Too big for the store: the pedal runs it but cannot keep it.
        store.replace(offset, 3, QByteArray(3, char(0xFF)));
        return false;
    }
    // Only the image's own bytes are overwritten; the rest of the area keeps its old contents.
    store.replace(offset, int(image.size()), image);
    return true;
}

void SimulatedPedal::writeHeader(bool withMidi)
{
    // Validity is checked before the magic is written. Without withMidi, a fresh header gets MIDI
    // 0 while a valid one keeps its channel.
    const bool valid
        = m_eeprom50.at(HeaderMagic0) == 'S' && m_eeprom50.at(HeaderMagic1) == 'X' && m_eeprom50.at(HeaderLayout) == 1;
    m_eeprom50[HeaderMagic0] = 'S';
    m_eeprom50[HeaderMagic1] = 'X';
    m_eeprom50[HeaderLayout] = 1;
    m_eeprom50[HeaderMode] = char(m_bankMode ? 1 : 0);
    m_eeprom50[HeaderNumber] = char(m_number);
    if (withMidi)
        m_eeprom50[HeaderMidi] = char(m_midiChannel);
    else if (!valid)
        m_eeprom50[HeaderMidi] = 0;
}

// Setting RecordUsed to 0xFF makes loadSlotRecord() treat the slot as unused.
void SimulatedPedal::clearSlotRecord(int slot)
{
    m_eeprom50.replace(
        SlotRecordsOffset + slot * SlotRecordSize, SlotRecordSize, QByteArray(SlotRecordSize, char(0xFF)));
}

// Fields are written most significant byte first, as loadSlotRecord() reads them back with
// readBigEndian32().
void SimulatedPedal::writeSlotRecord(int slot)
{
    QByteArray record(SlotRecordSize, char(0xFF));
    record[RecordUsed] = 1;
    for (int i = 0; i < 16; ++i) {
        const quint32 field = parameterField(i);
        for (int k = 0; k < 4; ++k)
            record[RecordValues + 4 * i + k] = char(field >> (24 - 8 * k));
        record[RecordAssign + i] = char(m_assign[i]);
        record[RecordReverse + i] = char(m_reverse[i]);
    }
    record[RecordBypass] = char(m_bypassAssign);
    record[RecordPreset] = char(m_presetAssign);
    for (int r = 0; r < 4; ++r)
        record[RecordLeds + r] = char(m_leds[r]);
    m_eeprom50.replace(SlotRecordsOffset + slot * SlotRecordSize, SlotRecordSize, record);
}

void SimulatedPedal::loadSlotRecord(int slot)
{
    resetEffectSettings();
    const QByteArray record = m_eeprom50.mid(SlotRecordsOffset + slot * SlotRecordSize, SlotRecordSize);
    // An unused record, or no image, leaves the defaults set by resetEffectSettings() just above.
    if (record.at(RecordUsed) != 1 || m_image.isEmpty())
        return;
    for (int i = 0; i < 16; ++i) {
        // Values are keyed by the current image's addresses, so the image must be loaded before
        // the record.
        m_values.insert(parameterAddress(i), readBigEndian32(record, RecordValues + 4 * i));
        m_assign[i] = quint8(record.at(RecordAssign + i));
        m_reverse[i] = quint8(record.at(RecordReverse + i));
    }
    m_bypassAssign = quint8(record.at(RecordBypass));
    m_presetAssign = quint8(record.at(RecordPreset));
    for (int r = 0; r < 4; ++r)
        m_leds[r] = quint8(record.at(RecordLeds + r));
}

void SimulatedPedal::loadFromStore()
{
    const bool valid
        = m_eeprom50.at(HeaderMagic0) == 'S' && m_eeprom50.at(HeaderMagic1) == 'X' && m_eeprom50.at(HeaderLayout) == 1;
    m_bankMode = valid && m_eeprom50.at(HeaderMode) == 1;
    m_number = valid ? quint8(m_eeprom50.at(HeaderNumber)) : 0;
    m_midiChannel = valid ? quint8(m_eeprom50.at(HeaderMidi)) : 0;
    // The image comes first because loadSlotRecord() needs its parameter addresses.
    m_image = storedImage(currentSlot());
    loadSlotRecord(currentSlot());
    // The live and bypass states are not stored, so every load clears them.
    m_live = false;
    m_bypassed = false;
}

void SimulatedPedal::storeSettings()
{
    const int slot = currentSlot();
    // An effect taken from the pedal's list lives only in RAM until stored.
    if (storedImage(slot) != m_image && !m_image.isEmpty()) {
        QByteArray image = m_image;
        // The destination byte is rewritten to match the slot: 0x00 for the preset, 0x0E + slot -
        // 1 for a bank.
        image[0] = char(m_bankMode ? 0x0E + slot - 1 : 0x00);
        storeImage(slot, image);
    }
    // With the MIDI byte, so command 0x07's channel is stored only here.
    writeHeader(true);
    writeSlotRecord(slot);
}

// --- power and modes -------------------------------------------------------

void SimulatedPedal::startFirmware()
{
    m_mode = Mode::Firmware;
    m_lineParity = FT_PARITY_NONE;
    m_frame.clear();
    m_bootloader.reset();
    // A firmware record in flash sets the version reported by command 0x06; without one the
    // previous version stays.
    const int record = m_bootloader.firmwareRecord();
    if (record >= 0)
        m_firmwareVersion = record;
    loadFromStore();
}

void SimulatedPedal::powerCycle()
{
    if (m_sync)
        m_sync();
    // After the sync, all pending timers are dropped, including unsent output and a pending mode
    // switch.
    m_timers.clear();
    startFirmware();
}

void SimulatedPedal::enterBootloaderNow()
{
    m_mode = Mode::Bootloader;
    // Even parity, as the bootloader's frames use it; after reset() it waits for the
    // synchronisation byte.
    m_lineParity = FT_PARITY_EVEN;
    m_frame.clear();
    m_bootloader.reset();
}

// --- messages of its own -------------------------------------------------

void SimulatedPedal::sendBankReport(int bank)
{
    const qint64 now = actionTimeNs();
    // Banks 0 to 2 switch the pedal to that bank's stored image and record; any other number is
    // only reported. Bank 1, for example, sends the text 01.
    if (bank >= 0 && bank <= 2) {
        m_bankMode = true;
        m_number = bank;
        m_image = storedImage(currentSlot());
        loadSlotRecord(currentSlot());
    }
    transmitAt("0" + QByteArray::number(bank), now);
}

void SimulatedPedal::sendEffectReport(int effectNumber)
{
    const qint64 now = actionTimeNs();
    switchToEffectNumber(effectNumber);
    // Upper-case hex after the digit 1; effect 0x2A, for example, sends 12A.
    transmitAt("1" + QByteArray::number(effectNumber, 16).toUpper(), now);
}

void SimulatedPedal::sendControlChange(int source, int parameterIndex, int value)
{
    const qint64 now = actionTimeNs();
    if (parameterIndex >= 0 && parameterIndex < 16 && hasEffect()) {
        // Sources 5 to 10 are switches, where any non-zero value means 1024. Other values are
        // clamped to 0..1024 and then scaled by 8192, so 512 is stored as 0x400000.
        const bool isSwitch = source >= 5 && source <= 10;
        const quint32 units = isSwitch ? (value != 0 ? 1024u : 0u) : quint32(qBound(0, value, 1024));
        m_values.insert(parameterAddress(parameterIndex), units * 8192u);
    }
    // Marker 0xAA, source, parameter index, then the unclamped value as two big-endian bytes.
    QByteArray message;
    message.append(char(0xAA));
    message.append(char(source));
    message.append(char(parameterIndex));
    message.append(char((value >> 8) & 0xFF));
    message.append(char(value & 0xFF));
    transmitAt(message, now);
}

void SimulatedPedal::setBypassed(bool on)
{
    // Called only to sync, so input due before the switch is handled with the old state.
    actionTimeNs();
    m_bypassed = on;
}

void SimulatedPedal::sendUploadComplete()
{
    transmitAt("Upload complete", actionTimeNs());
}

void SimulatedPedal::sendEepromDump(quint8 busAddress)
{
    const qint64 now = actionTimeNs();
    // Same format as the reply to command 0x0C, but sent at once.
    transmitAt(QByteArray(1, char(0xAB)) + eeprom(busAddress), now);
}

void SimulatedPedal::sendRaw(const QByteArray &bytes)
{
    transmitAt(bytes, actionTimeNs());
}

// --- the state as a whole --------------------------------------------------

namespace {

template <size_t N> QJsonArray codesToJson(const std::array<quint8, N> &codes)
{
    QJsonArray array;
    for (quint8 code : codes)
        array.append(int(code));
    return array;
}

// Needs exactly N entries, each in 0..255; a missing or non-numeric entry reads as -1 and fails.
// Entries are written as it goes, so callers pass locals.
template <size_t N> bool codesFromJson(const QJsonValue &value, std::array<quint8, N> &codes)
{
    const QJsonArray array = value.toArray();
    if (array.size() != qsizetype(N))
        return false;
    for (size_t i = 0; i < N; ++i) {
        const int code = array.at(qsizetype(i)).toInt(-1);
        if (code < 0 || code > 255)
            return false;
        codes[i] = quint8(code);
    }
    return true;
}

// A missing or non-numeric value reads as -1 and is rejected.
bool byteFromJson(const QJsonValue &value, quint8 &byte)
{
    const int v = value.toInt(-1);
    if (v < 0 || v > 255)
        return false;
    byte = quint8(v);
    return true;
}

} // namespace

QJsonObject SimulatedPedal::saveState() const
{
    QJsonObject values;
    // Keys are the address as four upper-case hex digits; 0x1A, for example, gives 001A.
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        values.insert(QStringLiteral("%1").arg(it.key(), 4, 16, QLatin1Char('0')).toUpper(), qint64(it.value()));
    QJsonArray fields;
    for (int i = 0; i < 16; ++i)
        fields.append(qint64(hasEffect() ? parameterField(i) : 0));
    QJsonArray stored;
    for (int slot = 0; slot < 4; ++slot)
        stored.append(QString::fromLatin1(storedImage(slot).toHex().toUpper()));
    // Transition is saved as "restarting".
    const char *mode = m_mode == Mode::Firmware ? "firmware" : m_mode == Mode::Bootloader ? "bootloader" : "restarting";
    return QJsonObject {
        { "firmwareVersion", m_firmwareVersion },
        { "mode", QLatin1String(mode) },
        { "image", QString::fromLatin1(m_image.toHex().toUpper()) },
        { "values", values },
        { "assignments", codesToJson(m_assign) },
        { "bypassAssignment", int(m_bypassAssign) },
        { "presetAssignment", int(m_presetAssign) },
        { "leds", codesToJson(m_leds) },
        { "reverse", codesToJson(m_reverse) },
        { "bankMode", m_bankMode },
        { "number", m_number },
        { "midiChannel", int(m_midiChannel) },
        { "live", m_live },
        { "bypassed", m_bypassed },
        { "eeprom50", QString::fromLatin1(m_eeprom50.toBase64()) },
        { "eeprom51", QString::fromLatin1(m_eeprom51.toBase64()) },
        { "bootloader", m_bootloader.saveState() },
        // Reported only.
        { "effectNumber", effectNumber() },
        { "effectVersion", effectVersion() },
        { "parameterFields", fields },
        { "storedImages", stored },
        { "imagesReceived", m_imagesReceived },
    };
}

bool SimulatedPedal::restoreState(const QJsonObject &state, QString *error)
{
    const auto fail = [error](const QString &field) {
        if (error)
            *error = QStringLiteral("\"%1\" is missing or malformed").arg(field);
        return false;
    };
    bool ok = false;
    // Every field is checked into locals before any member changes, so a failure leaves the pedal
    // as it was.
    const int firmware = state.value("firmwareVersion").toInt(-1);
    if (firmware < 0 || firmware > 255)
        return fail(QStringLiteral("firmwareVersion"));
    const QString mode = state.value("mode").toString();
    if (mode != QLatin1String("firmware") && mode != QLatin1String("bootloader") && mode != QLatin1String("restarting"))
        return fail(QStringLiteral("mode"));
    const QString imageHex = state.value("image").toString();
    const QByteArray image = QByteArray::fromHex(imageHex.toLatin1());
    // Rejected unless the decoded byte count is exactly half the text's length.
    if (image.size() * 2 != imageHex.size())
        return fail(QStringLiteral("image"));
    QHash<quint16, quint32> values;
    const QJsonObject valueObject = state.value("values").toObject();
    for (auto it = valueObject.constBegin(); it != valueObject.constEnd(); ++it) {
        // Keys are parsed as hex, and values must fit an unsigned 32 bits.
        const uint address = it.key().toUInt(&ok, 16);
        const qint64 field = it.value().toInteger(-1);
        if (!ok || address > 0xFFFF || field < 0 || field > 0xFFFFFFFFLL)
            return fail(QStringLiteral("values"));
        values.insert(quint16(address), quint32(field));
    }
    std::array<quint8, 16> assign {};
    std::array<quint8, 4> leds {};
    std::array<quint8, 16> reverse {};
    quint8 bypassAssign = 0;
    quint8 presetAssign = 0;
    quint8 midi = 0;
    if (!codesFromJson(state.value("assignments"), assign))
        return fail(QStringLiteral("assignments"));
    if (!codesFromJson(state.value("leds"), leds))
        return fail(QStringLiteral("leds"));
    if (!codesFromJson(state.value("reverse"), reverse))
        return fail(QStringLiteral("reverse"));
    if (!byteFromJson(state.value("bypassAssignment"), bypassAssign))
        return fail(QStringLiteral("bypassAssignment"));
    if (!byteFromJson(state.value("presetAssignment"), presetAssign))
        return fail(QStringLiteral("presetAssignment"));
    if (!byteFromJson(state.value("midiChannel"), midi))
        return fail(QStringLiteral("midiChannel"));
    const int number = state.value("number").toInt(-1);
    if (number < 0 || number > 255)
        return fail(QStringLiteral("number"));
    // fromBase64 reports no errors, so the decoded size is the check.
    const QByteArray eeprom50 = QByteArray::fromBase64(state.value("eeprom50").toString().toLatin1());
    const QByteArray eeprom51 = QByteArray::fromBase64(state.value("eeprom51").toString().toLatin1());
    if (eeprom50.size() != EepromSize)
        return fail(QStringLiteral("eeprom50"));
    if (eeprom51.size() != EepromSize)
        return fail(QStringLiteral("eeprom51"));
    // The bootloader checks its own part and changes nothing when it fails.
    if (!m_bootloader.restoreState(state.value("bootloader").toObject(), error))
        return false;

    // Pending timers and a half-received command are dropped, and the image counter starts again
    // from 0.
    m_timers.clear();
    m_frame.clear();
    m_firmwareVersion = firmware;
    m_image = image;
    m_values = values;
    m_assign = assign;
    m_bypassAssign = bypassAssign;
    m_presetAssign = presetAssign;
    m_leds = leds;
    m_reverse = reverse;
    // Read with toBool(), so a missing field means false; these fields are not checked.
    m_bankMode = state.value("bankMode").toBool();
    m_number = number;
    m_midiChannel = midi;
    m_live = state.value("live").toBool();
    m_bypassed = state.value("bypassed").toBool();
    m_eeprom50 = eeprom50;
    m_eeprom51 = eeprom51;
    m_imagesReceived = 0;
    // A saved "restarting" comes back as firmware, since the timers that would end the transition
    // are gone.
    if (mode == QLatin1String("bootloader")) {
        m_mode = Mode::Bootloader;
        m_lineParity = FT_PARITY_EVEN;
    } else {
        m_mode = Mode::Firmware;
        m_lineParity = FT_PARITY_NONE;
    }
    return true;
}
