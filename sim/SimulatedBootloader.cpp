/*
 * Simulates a serial bootloader fed one byte at a time by receiveByte, together with the time the
 * byte arrived. A state machine waits for the sync byte, then a command and its complement. It
 * then collects the command's frame in m_frame until the frame's fixed or announced length is
 * reached. A finish method then checks the XOR checksum and the flash range, changes m_flash, and
 * answers through m_transmit at a future time. Writes and erases set m_busyUntilNs, and bytes
 * arriving before that moment are dropped. nackFrame arms countdowns that refuse a chosen
 * occurrence of a frame kind, and saveState/restoreState carry the flash, the sync state and the
 * armed countdowns as JSON.
 */
#include "SimulatedBootloader.h"

#include <QJsonArray>

namespace {

constexpr quint8 CmdGet = 0x00;
constexpr quint8 CmdGetVersion = 0x01;
constexpr quint8 CmdGetId = 0x02;
constexpr quint8 CmdReadMemory = 0x11;
constexpr quint8 CmdGo = 0x21;
constexpr quint8 CmdWriteMemory = 0x31;
constexpr quint8 CmdErase = 0x43;
constexpr quint8 CmdExtendedErase = 0x44;
constexpr quint8 Sync = 0x7F;

struct FrameName
{
    SimulatedBootloader::Frame frame;
    const char *name;
};

// Gives each frame kind its JSON name. saveState drops a countdown whose frame is missing here,
// and restoreState refuses a name that is not listed.
constexpr FrameName FrameNames[] = {
    { SimulatedBootloader::Frame::Command, "command" },
    { SimulatedBootloader::Frame::Address, "address" },
    { SimulatedBootloader::Frame::WriteData, "write-data" },
    { SimulatedBootloader::Frame::ReadCount, "read-count" },
    { SimulatedBootloader::Frame::EraseRequest, "erase" },
};

// XOR of count bytes starting at from. For example, 12 34 56 78 gives 0x08.
quint8 xorOf(const QByteArray &bytes, int from, int count)
{
    quint8 x = 0;
    for (int i = from; i < from + count; ++i)
        x ^= quint8(bytes.at(i));
    return x;
}

} // namespace

// The flash starts in the erased state, every byte 0xFF.
SimulatedBootloader::SimulatedBootloader()
    : m_flash(int(FlashSize), char(0xFF))
{
}

// Returns to the unsynchronised state and drops any half-received frame and busy time. The flash,
// the armed countdowns, the counters, m_command and m_address are kept.
void SimulatedBootloader::reset()
{
    m_state = State::WaitSync;
    m_frame.clear();
    m_frameLength = 0;
    m_busyUntilNs = 0;
}

// An occurrence of zero or less arms nothing. An occurrence of 2 refuses the second matching frame
// from now on.
void SimulatedBootloader::nackFrame(Frame frame, int occurrence)
{
    if (occurrence > 0)
        m_nackFaults.append({ frame, occurrence });
}

// Counts down the matching entries in order. The first entry to reach zero is removed and fires,
// and entries after it are not counted down on that call. With {Address,1} and {Address,2}, the
// first address frame fires the first entry and leaves the second at 2, so the second entry fires
// on the third address frame.
bool SimulatedBootloader::faultFires(Frame frame)
{
    for (int i = 0; i < m_nackFaults.size(); ++i) {
        if (m_nackFaults[i].frame != frame)
            continue;
        if (--m_nackFaults[i].remaining == 0) {
            m_nackFaults.removeAt(i);
            return true;
        }
    }
    return false;
}

void SimulatedBootloader::send(const QByteArray &bytes, qint64 atNs)
{
    if (m_transmit)
        m_transmit(bytes, atNs);
}

void SimulatedBootloader::nack(qint64 atNs)
{
    ++m_nacksSent;
    send(QByteArray(1, char(Nack)), atNs);
}

// Written so that nothing wraps. count is checked against FlashSize first, and then the offset
// against FlashSize - count. A count that ends past the last byte is refused.
bool SimulatedBootloader::addressInFlash(quint32 address, quint32 count) const
{
    return address >= FlashStart && count <= FlashSize && address - FlashStart <= FlashSize - count;
}

// Out-of-range requests and negative counts give an empty array. flashIsErasedAt tells them apart
// from real bytes by the size.
QByteArray SimulatedBootloader::readFlash(quint32 address, int count) const
{
    if (count < 0 || !addressInFlash(address, quint32(count)))
        return {};
    return m_flash.mid(int(address - FlashStart), count);
}

bool SimulatedBootloader::flashIsErasedAt(quint32 address, int count) const
{
    const QByteArray bytes = readFlash(address, count);
    if (bytes.size() != count)
        return false;
    for (char c : bytes) {
        if (quint8(c) != 0xFF)
            return false;
    }
    return true;
}

// The record is eight bytes: seven zeros, then the number. A non-zero leading byte gives -1, and
// so does an erased record, whose last byte is 0xFF. For example, 00 00 00 00 00 00 00 05 gives 5.
int SimulatedBootloader::firmwareRecord() const
{
    const QByteArray record = readFlash(FirmwareRecordAddress, 8);
    for (int i = 0; i < 7; ++i) {
        if (record.at(i) != 0)
            return -1;
    }
    const quint8 n = quint8(record.at(7));
    return n == 0xFF ? -1 : n;
}

// There is no range check here. finishErase checks every page against the page count before
// calling this.
void SimulatedBootloader::erasePage(int page)
{
    m_flash.replace(page * int(PageSize), int(PageSize), QByteArray(int(PageSize), char(0xFF)));
}

void SimulatedBootloader::receiveByte(quint8 byte, bool evenParityFrame, qint64 nowNs)
{
    // While it programs or erases, the bootloader does not read its USART:
    // bytes sent meanwhile are lost.
    if (nowNs < m_busyUntilNs)
        return;
    // Every answer goes out answerDelayNs after the byte that completed the request.
    const qint64 answerAt = nowNs + answerDelayNs;

    switch (m_state) {
    case State::WaitSync:
        // The bootloader measures the line on the 7F frame; a frame without
        // its parity bit is one bit short and does not lock it.
        if (byte == Sync && evenParityFrame) {
            m_state = State::WaitCommand;
            ack(answerAt);
        }
        return;
    case State::WaitCommand:
        // Once synchronised, a further 7F is an unknown command: clients
        // that re-send the synchronisation byte expect a NACK here.
        if (byte == Sync) {
            nack(answerAt);
            return;
        }
        m_command = byte;
        m_state = State::WaitComplement;
        return;
    case State::WaitComplement:
        // The complement is the command XOR 0xFF. For example, 0x11 has to be followed by 0xEE.
        if (byte != quint8(m_command ^ 0xFF)) {
            m_state = State::WaitCommand;
            nack(answerAt);
            return;
        }
        runCommand(answerAt);
        return;
    default:
        break;
    }

    // From here on, each byte belongs to a frame, and each state decides when its frame is
    // complete.
    m_frame.append(char(byte));
    switch (m_state) {
    case State::WaitAddress:
        if (m_frame.size() == 5)
            finishAddress(answerAt);
        return;
    case State::WaitReadCount:
        // The count byte N asks for N + 1 bytes, so 0x0F followed by 0xF0 reads 16 bytes. Those
        // bytes are sent right after the ACK in one transmission.
        if (m_frame.size() == 2) {
            const quint8 n = quint8(m_frame.at(0));
            m_state = State::WaitCommand;
            if (quint8(m_frame.at(1)) != quint8(n ^ 0xFF) || !addressInFlash(m_address, n + 1u)
                || faultFires(Frame::ReadCount)) {
                nack(answerAt);
                return;
            }
            send(QByteArray(1, char(Ack)) + readFlash(m_address, n + 1), answerAt);
        }
        return;
    case State::WaitWriteData:
        // The first byte N announces N + 1 data bytes, so the frame is N + 3 bytes long: N, the
        // data and the checksum. For example, N = 3 gives 7 bytes.
        if (m_frame.size() == 1)
            m_frameLength = quint8(m_frame.at(0)) + 3;
        if (m_frame.size() == m_frameLength)
            finishWrite(answerAt);
        return;
    case State::WaitEraseHead: {
        const quint8 n = quint8(m_frame.at(0));
        // 0xFF asks for a global erase, which is followed by a single 0x00 byte instead of a page
        // list.
        if (n == 0xFF) {
            m_state = State::WaitEraseGlobalTail;
        } else {
            m_state = State::WaitErasePages;
            m_frameLength = n + 3; // N, N + 1 page numbers, checksum
        }
        return;
    }
    case State::WaitEraseGlobalTail:
        m_state = State::WaitCommand;
        if (byte != 0x00 || faultFires(Frame::EraseRequest)) {
            nack(answerAt);
            return;
        }
        m_flash.fill(char(0xFF));
        // The ACK is held back until the mass erase ends.
        m_busyUntilNs = nowNs + massEraseNs;
        ack(m_busyUntilNs);
        return;
    case State::WaitErasePages:
        if (m_frame.size() == m_frameLength)
            finishPageErase(answerAt);
        return;
    case State::WaitExtEraseHead:
        if (m_frame.size() == 2) {
            const quint16 n = quint16(quint8(m_frame.at(0)) << 8 | quint8(m_frame.at(1)));
            m_state = State::WaitExtEraseTail;
            // FFFF, FFFE and FFFD (mass, bank 1, bank 2) carry only a checksum.
            m_frameLength = n >= 0xFFFD ? 3 : 2 + 2 * (n + 1) + 1;
        }
        return;
    case State::WaitExtEraseTail:
        if (m_frame.size() == m_frameLength)
            finishExtendedErase(answerAt);
        return;
    default:
        return;
    }
}

void SimulatedBootloader::runCommand(qint64 atNs)
{
    m_state = State::WaitCommand;
    m_frame.clear();
    // This countdown is checked before the command is looked at, so it can refuse any command,
    // including an unknown one.
    if (faultFires(Frame::Command)) {
        nack(atNs);
        return;
    }
    switch (m_command) {
    case CmdGet: {
        QByteArray reply;
        const char commands[] = { char(CmdGet), char(CmdGetVersion), char(CmdGetId), char(CmdReadMemory), char(CmdGo),
            char(CmdWriteMemory), char(advertiseExtendedErase ? CmdExtendedErase : CmdErase) };
        reply.append(char(Ack));
        // One version byte and the seven codes follow, which is eight bytes, so the count byte is
        // 7.
        reply.append(char(sizeof(commands))); // bytes that follow, less one
        reply.append(char(BootloaderVersion));
        reply.append(commands, sizeof(commands));
        reply.append(char(Ack));
        send(reply, atNs);
        return;
    }
    case CmdGetVersion:
        send(QByteArray::fromHex("79220000") + QByteArray(1, char(Ack)), atNs);
        return;
    case CmdGetId: {
        QByteArray reply;
        reply.append(char(Ack));
        // The count byte 1 means two bytes follow: ProductId, high byte first.
        reply.append(char(1));
        reply.append(char(ProductId >> 8));
        reply.append(char(ProductId & 0xFF));
        reply.append(char(Ack));
        send(reply, atNs);
        return;
    }
    case CmdReadMemory:
    case CmdGo:
    case CmdWriteMemory:
        // These three commands take an address frame next. They are acknowledged now, and
        // finishAddress picks the next step.
        m_state = State::WaitAddress;
        ack(atNs);
        return;
    case CmdErase:
        m_state = State::WaitEraseHead;
        ack(atNs);
        return;
    case CmdExtendedErase:
        m_state = State::WaitExtEraseHead;
        ack(atNs);
        return;
    default:
        nack(atNs);
        return;
    }
}

void SimulatedBootloader::finishAddress(qint64 atNs)
{
    // The address is big-endian. For example, 12 34 56 78 gives 0x12345678, with checksum byte
    // 0x08.
    const quint32 address = quint32(quint8(m_frame.at(0))) << 24 | quint32(quint8(m_frame.at(1))) << 16
        | quint32(quint8(m_frame.at(2))) << 8 | quint32(quint8(m_frame.at(3)));
    const bool checksumOk = xorOf(m_frame, 0, 4) == quint8(m_frame.at(4));
    m_frame.clear();
    m_frameLength = 0;
    m_state = State::WaitCommand;
    // The state is already back at WaitCommand, so a refused address ends the command.
    if (!checksumOk || !addressInFlash(address, 1) || faultFires(Frame::Address)) {
        nack(atNs);
        return;
    }
    m_address = address;
    ack(atNs);
    if (m_command == CmdReadMemory) {
        m_state = State::WaitReadCount;
    } else if (m_command == CmdWriteMemory) {
        m_state = State::WaitWriteData;
    } else if (m_command == CmdGo) {
        // The jump leaves the bootloader; it starts again unsynchronised
        // when the device comes back to it.
        m_state = State::WaitSync;
        ++m_goCommands;
        if (m_go)
            m_go(address, atNs);
    }
}

void SimulatedBootloader::finishWrite(qint64 atNs)
{
    ++m_writeDataFrames;
    const int count = quint8(m_frame.at(0)) + 1;
    // The checksum covers N and the data. For example, N = 0 with data AB needs checksum 0xAB.
    const bool checksumOk = xorOf(m_frame, 0, count + 1) == quint8(m_frame.at(count + 1));
    const QByteArray data = m_frame.mid(1, count);
    m_frame.clear();
    m_frameLength = 0;
    m_state = State::WaitCommand;
    if (!checksumOk || !addressInFlash(m_address, quint32(count)) || faultFires(Frame::WriteData)) {
        nack(atNs);
        return;
    }
    // Flash cells can only be programmed from the erased state: writing a
    // different value over a programmed byte fails and the bootloader NACKs.
    const int offset = int(m_address - FlashStart);
    // Every byte is checked before any is written, so a refused frame leaves the flash unchanged.
    // The refusal still keeps the bootloader busy and arrives only when that time ends.
    for (int i = 0; i < count; ++i) {
        const quint8 now = quint8(m_flash.at(offset + i));
        if (now != 0xFF && now != quint8(data.at(i))) {
            nack(atNs + writeFrameNs);
            m_busyUntilNs = atNs + writeFrameNs;
            return;
        }
    }
    m_flash.replace(offset, count, data);
    m_busyUntilNs = atNs + writeFrameNs;
    ack(m_busyUntilNs);
}

void SimulatedBootloader::finishPageErase(qint64 atNs)
{
    // One-byte page numbers, N + 1 of them, so this erase reaches pages 0 to 255 only.
    const int pages = quint8(m_frame.at(0)) + 1;
    const bool checksumOk = xorOf(m_frame, 0, pages + 1) == quint8(m_frame.at(pages + 1));
    QList<int> list;
    for (int i = 0; i < pages; ++i)
        list.append(quint8(m_frame.at(1 + i)));
    finishErase(atNs, checksumOk, list, false);
}

void SimulatedBootloader::finishExtendedErase(qint64 atNs)
{
    const quint16 n = quint16(quint8(m_frame.at(0)) << 8 | quint8(m_frame.at(1)));
    const int last = m_frame.size() - 1;
    // The checksum is the XOR of every byte before the last, including the two N bytes.
    const bool checksumOk = xorOf(m_frame, 0, last) == quint8(m_frame.at(last));
    QList<int> list;
    if (n < 0xFFFD) {
        for (int i = 0; i <= n; ++i)
            list.append(quint8(m_frame.at(2 + 2 * i)) << 8 | quint8(m_frame.at(3 + 2 * i)));
    }
    // For 0xFFFD to 0xFFFF the page list stays empty and mass is true, so the bank erases also
    // erase the whole flash.
    finishErase(atNs, checksumOk, list, n >= 0xFFFD);
}

// Both erase commands end here: the frame is done, the page list checked,
// then the pages (or the whole flash) erased and the answer sent when the
// erase is over.
void SimulatedBootloader::finishErase(qint64 atNs, bool checksumOk, const QList<int> &pages, bool mass)
{
    m_frame.clear();
    m_frameLength = 0;
    m_state = State::WaitCommand;
    bool valid = checksumOk;
    for (int page : pages)
        valid = valid && page < int(FlashSize / PageSize);
    if (!valid || faultFires(Frame::EraseRequest)) {
        nack(atNs);
        return;
    }
    if (mass) {
        m_flash.fill(char(0xFF));
        m_busyUntilNs = atNs + massEraseNs;
    } else {
        for (int page : pages)
            erasePage(page);
        // The busy time grows with the page count: three pages take 3 * pageEraseNs.
        m_busyUntilNs = atNs + pageEraseNs * pages.size();
    }
    ack(m_busyUntilNs);
}

QJsonObject SimulatedBootloader::saveState() const
{
    QJsonArray faults;
    for (const NackFault &fault : m_nackFaults) {
        for (const FrameName &name : FrameNames) {
            if (name.frame == fault.frame)
                faults.append(QJsonObject { { "frame", QLatin1String(name.name) }, { "occurrence", fault.remaining } });
        }
    }
    return QJsonObject {
        { "flash", QString::fromLatin1(m_flash.toBase64()) },
        { "synchronised", isSynchronised() },
        { "nackFaults", faults },
        { "firmwareRecord", firmwareRecord() },
        { "writeDataFrames", m_writeDataFrames },
        { "nacksSent", m_nacksSent },
        { "goCommands", m_goCommands },
    };
}

bool SimulatedBootloader::restoreState(const QJsonObject &state, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = QStringLiteral("bootloader: ") + why;
        return false;
    };
    const QByteArray flash = QByteArray::fromBase64(state.value("flash").toString().toLatin1());
    // The decoded flash has to be exactly FlashSize bytes.
    if (flash.size() != int(FlashSize))
        return fail(QStringLiteral("\"flash\" must hold %1 bytes in base64").arg(FlashSize));
    QList<NackFault> faults;
    for (const QJsonValue &value : state.value("nackFaults").toArray()) {
        const QString name = value.toObject().value("frame").toString();
        const int occurrence = value.toObject().value("occurrence").toInt();
        bool known = false;
        for (const FrameName &frame : FrameNames) {
            if (name == QLatin1String(frame.name)) {
                known = true;
                // Entries with an occurrence of zero or less are accepted but not armed.
                if (occurrence > 0)
                    faults.append({ frame.frame, occurrence });
            }
        }
        if (!known)
            return fail(QStringLiteral("unknown frame \"%1\" in \"nackFaults\"").arg(name));
    }
    // Nothing is changed until every entry has been checked, so a refused state leaves the
    // bootloader as it was.
    m_flash = flash;
    m_nackFaults = faults;
    // reset() clears any frame and busy time, and the saved sync flag then restores WaitCommand.
    // The counters restart at zero instead of taking the saved values.
    reset();
    if (state.value("synchronised").toBool())
        m_state = State::WaitCommand;
    m_writeDataFrames = 0;
    m_nacksSent = 0;
    m_goCommands = 0;
    return true;
}
