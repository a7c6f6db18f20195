/*
 * Drives one firmware upgrade through the microcontroller's serial bootloader: load and split the
 * image, erase, write each chunk and the firmware-number record, read it all back, then Go. Each
 * step sets m_step (and m_chunk) so that fail() can name where a run stopped, and each returns
 * false on its first failure. Frames leave through write() or writeBytewise(), and expectAck()
 * turns a NACK, a wrong byte or silence into one recorded failure. The public fields hand results
 * from step to step, so the steps must run in header order. Silence sets m_resyncNeeded, which the
 * next EraseFlash clears through resynchronise().
 */
#include "FlashSequence.h"

#include "catalogue/ResourceStore.h"
#include "firmware/BootloaderFrames.h"
#include "link/Clock.h"
#include "link/D2XXUnit.h"
#include "protocol/WaitLimits.h"
#include "shell/DiagnosticLog.h"

#include <cstring>

namespace {

// Eight upper-case hex digits, zero-padded: 0x1A2B gives 00001A2B.
QString hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// Only the low byte is shown: 0x1FF gives FF.
QString hex2(quint32 value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// Replies are compared as upper-case hex text, the same form readMemory builds from the first
// received byte.
const QByteArray AckText = QByteArrayLiteral("79");
const QByteArray NackText = QByteArrayLiteral("1F");

} // namespace

FlashSequence::FlashSequence(AppContext &ctx)
    : m_ctx(ctx)
{
}

void FlashSequence::clearFailure()
{
    // Resets the failure record and the step pointer. m_resyncNeeded is left as it is, so a
    // bootloader still inside an unanswered frame is resynchronised by the next erase.
    m_failed = false;
    m_failedStep = Step::Image;
    m_failureText.clear();
    m_step = Step::Image;
    m_chunk = -1;
}

bool FlashSequence::LoadFirmwareImage()
{
    m_step = Step::Image;
    QString error;
    // An installed loader takes the place of ResourceStore for the lookup by firmwareResourceName.
    const std::optional<QByteArray> data
        = m_loader ? m_loader(firmwareResourceName, &error) : ResourceStore::load(firmwareResourceName, &error);
    if (!data) {
        fail(error, 0);
        return false;
    }
    // The size is recorded and logged even for an image that FirmwareImage then refuses.
    firmwareSize = quint32(data->size());
    m_ctx.log.PrintLine(QStringLiteral("Firmware num of bytes: %1").arg(firmwareSize));
    // An image too large for the flash below the firmware-number record is
    // refused here, before a single byte goes to the pedal.
    m_image = FirmwareImage(*data);
    if (!m_image.isValid()) {
        // Clearing the hex leaves SplitFirmwareIntoChunks no text from an earlier run to cut up.
        firmwareHex.clear();
        fail(m_image.errorText(), 0);
        return false;
    }
    firmwareHex = m_image.hex();
    return true;
}

void FlashSequence::SplitFirmwareIntoChunks()
{
    DiagnosticLog &log = m_ctx.log;
    // The counts come from m_image, so a refused image gives 0 and 0 and the loop below builds no
    // chunks.
    chunkCount = quint32(m_image.fullChunkCount());
    lastChunkSize = quint32(m_image.lastChunkSize());
    log.PrintLine(QStringLiteral("num of chunks: %1").arg(chunkCount));
    log.PrintLine(QStringLiteral("num of bytes last chunk: %1").arg(lastChunkSize));
    // The short tail counts as a chunk of its own: 600 bytes give 2 full chunks, then 3.
    if (lastChunkSize > 0)
        ++chunkCount;

    chunkHex.clear();
    chunkData.clear();
    for (quint32 i = 0; i < chunkCount; ++i) {
        // 512 hex digits are 256 bytes. mid clamps, so the last slice holds only the tail, for
        // example 176 digits for 88 bytes. chunkData is decoded back from that text.
        chunkHex.append(firmwareHex.mid(qsizetype(i) * 512, 512));
        chunkData.append(QByteArray::fromHex(chunkHex.last().toLatin1()));
        if (i + 1 == chunkCount)
            log.PrintLine(QStringLiteral("num of bytes last chunk: %1").arg(lastChunkSize));
        log.AppendLine(QStringLiteral("chunk from string %1: ").arg(i));
        log.AppendLine(chunkHex.last());
        log.PrintLine(QStringLiteral("chunk %1 size: %2").arg(i).arg(chunkData.last().size()));
        log.AppendLine(QString());
        log.AppendLine(QString());
    }
}

bool FlashSequence::EraseFlash()
{
    m_step = Step::Erase;
    m_chunk = -1;
    m_ctx.log.AppendLine(QStringLiteral("Start Erase Command"));
    // Maximum 0 puts the progress display into its busy state until the erase is acknowledged.
    progress(Phase::Erase, 0, 0);
    // Only a frame left unanswered earlier makes this run resynchronise first. A failure there has
    // already been recorded by resynchronise.
    if (m_resyncNeeded && !resynchronise())
        return false;
    write(BootloaderFrames::eraseMemoryCommand());
    if (!expectAck(WaitLimits::BootloaderAckMs))
        return false;
    // The bootloader answers the global erase only once the whole flash is
    // blank, which takes seconds rather than milliseconds.
    write(BootloaderFrames::globalEraseRequest());
    if (!expectAck(WaitLimits::FlashEraseMs))
        return false;
    m_ctx.log.PrintLine(QStringLiteral("Erase complete"));
    progress(Phase::Erase, 1, 1);
    return true;
}

bool FlashSequence::SendWriteCommand()
{
    DiagnosticLog &log = m_ctx.log;
    log.PrintLine(QStringLiteral("SEND WRITE COMMAND"));
    // The command goes out one byte per write, then the address frame of flashAddress in a single
    // write, so the caller must set flashAddress first.
    writeBytewise(BootloaderFrames::writeMemoryCommand());
    if (!expectAck(WaitLimits::BootloaderAckMs))
        return false;
    return sendAddressFrame(false);
}

bool FlashSequence::sendAddressFrame(bool bytewise)
{
    DiagnosticLog &log = m_ctx.log;
    log.PrintLine(QStringLiteral("SEND ADDRESS + CHECKSUM"));
    // The frame is built from flashAddress, which is also the address that a failed acknowledge is
    // reported against.
    const QByteArray frame = BootloaderFrames::addressFrame(flashAddress);
    log.PrintLine(QStringLiteral("Address: ") + hex8(flashAddress));
    log.PrintLine(QStringLiteral("address checksum: ") + hex2(BootloaderFrames::addressChecksum(flashAddress)));
    if (bytewise)
        writeBytewise(frame);
    else
        write(frame);
    return expectAck(WaitLimits::BootloaderAckMs);
}

bool FlashSequence::WriteFirmwareChunks()
{
    DiagnosticLog &log = m_ctx.log;
    log.AppendLine(QStringLiteral("Start Write Command"));
    log.AppendLine(QString());
    // Writing starts at flashStart and advances by each chunk's length, so with 256-byte chunks it
    // matches FirmwareImage::chunkAddress.
    flashAddress = BootloaderFrames::flashStart;
    m_step = Step::Chunk;
    // Each chunk is a full Write Memory exchange of its own: command, address frame, then data
    // frame, each acknowledged before the next goes out.
    for (quint32 i = 0; i < chunkCount; ++i) {
        m_chunk = int(i);
        // Progress counts chunks begun: value i of chunkCount.
        progress(Phase::Write, int(i), int(chunkCount));
        if (!SendWriteCommand())
            return false;
        const QByteArray &data = chunkData.at(i);
        const int n = int(data.size());
        log.PrintLine(QStringLiteral("SEND N BYTE + DATA + CHECKSUM"));
        // The bootloader takes the byte count less one: 256 bytes go as FF, and an 88-byte tail as
        // 57.
        log.PrintLine(QStringLiteral("N_byte: ") + hex2(quint32(n - 1)));
        // Count byte, data and checksum go out as three writes, with one acknowledge after the
        // checksum.
        write(QByteArray(1, char(n - 1)));
        log.PrintLine(QStringLiteral("chunk size: %1").arg(n));
        write(data);
        const quint8 checksum = BootloaderFrames::dataChecksum(data);
        log.PrintLine(QStringLiteral("data checksum: ") + hex2(checksum));
        write(QByteArray(1, char(checksum)));
        if (!expectAck(WaitLimits::BootloaderAckMs))
            return false;
        // The address advances only after the acknowledge, so a failure reports the address of the
        // chunk that failed.
        flashAddress += quint32(n);
        log.PrintLine(QString());
    }
    return true;
}

bool FlashSequence::WriteFirmwareNumber(int n)
{
    m_step = Step::FirmwareRecord;
    m_chunk = -1;
    // The record goes to its own address rather than after the image. Setting flashAddress first
    // makes SendWriteCommand use it.
    flashAddress = BootloaderFrames::firmwareNumberAddress;
    const QByteArray record = BootloaderFrames::firmwareRecord(n);
    // An unknown number fails before any byte of the Write Memory exchange is sent.
    if (record.isEmpty()) {
        fail(QStringLiteral("there is no firmware record for firmware number %1").arg(n), flashAddress);
        return false;
    }
    if (!SendWriteCommand())
        return false;
    // The record goes one byte per write and is answered by a single acknowledge at the end.
    writeBytewise(record);
    return expectAck(WaitLimits::BootloaderAckMs);
}

bool FlashSequence::VerifyFlash()
{
    DiagnosticLog &log = m_ctx.log;
    m_step = Step::Verify;
    log.PrintLine(QStringLiteral("VERIFY FLASH"));
    const int blocks = int(chunkCount) + 1; // the image's chunks and the record
    for (quint32 i = 0; i < chunkCount; ++i) {
        m_chunk = int(i);
        // Progress runs over chunkCount + 1 blocks, with the record last, and reaches blocks only
        // once the record matches.
        progress(Phase::Verify, int(i), blocks);
        const QByteArray &expected = chunkData.at(i);
        const quint32 address = m_image.chunkAddress(int(i));
        log.PrintLine(QStringLiteral("Verify address: ") + hex8(address));
        // Each chunk is read back at its own length, so an 88-byte tail is read as 88 bytes, not
        // 256.
        const std::optional<QByteArray> read = readMemory(address, int(expected.size()));
        if (!read)
            return false;
        // The first differing byte ends the check and is reported at its own address: byte 5 of
        // chunk 1 is reported at flashStart + 261.
        for (int k = 0; k < expected.size(); ++k) {
            if (read->at(k) != expected.at(k)) {
                fail(QStringLiteral("the flash holds %1 where the image has %2")
                         .arg(hex2(quint8(read->at(k))), hex2(quint8(expected.at(k)))),
                    address + quint32(k));
                return false;
            }
        }
    }

    m_chunk = -1;
    progress(Phase::Verify, blocks - 1, blocks);
    const quint32 address = BootloaderFrames::firmwareNumberAddress;
    // Only the 8 bytes after the record's first byte are read back and compared.
    const QByteArray expected = BootloaderFrames::firmwareRecord(firmwareNumber).mid(1, 8);
    log.PrintLine(QStringLiteral("Verify address: ") + hex8(address));
    const std::optional<QByteArray> read = readMemory(address, int(expected.size()));
    if (!read)
        return false;
    if (*read != expected) {
        fail(QStringLiteral("the flash holds %1 where the record is %2")
                 .arg(QString::fromLatin1(read->toHex(' ').toUpper()),
                     QString::fromLatin1(expected.toHex(' ').toUpper())),
            address);
        return false;
    }
    progress(Phase::Verify, blocks, blocks);
    log.PrintLine(QStringLiteral("Verify complete"));
    return true;
}

bool FlashSequence::SendGoCommand()
{
    DiagnosticLog &log = m_ctx.log;
    m_step = Step::Go;
    m_chunk = -1;
    log.PrintLine(QString());
    log.PrintLine(QStringLiteral("SEND GO COMMAND"));
    // Go takes flashStart as its start address, and its address frame then goes out one byte per
    // write.
    flashAddress = BootloaderFrames::flashStart;
    writeBytewise(BootloaderFrames::goCommand());
    if (!expectAck(WaitLimits::BootloaderAckMs))
        return false;
    return sendAddressFrame(true);
}

Communication::TextReply FlashSequence::WaitForAck(int limitMs)
{
    const Communication::TextReply reply = m_ctx.comm.ReceiveTextReply(limitMs);
    m_ctx.log.AppendLine(QStringLiteral("received: ") + QString::fromLatin1(reply.text));
    // Only the two known answers get a label in the log; anything else is logged just as received.
    if (reply.text == AckText)
        m_ctx.log.AppendLine(QStringLiteral("ACK"));
    else if (reply.text == NackText)
        m_ctx.log.AppendLine(QStringLiteral("NOT ACK"));
    return reply;
}

QString FlashSequence::replyProblem(const Communication::TextReply &reply)
{
    // The checks are ordered so that a device error comes first, then silence, then NACK, then any
    // other answer, which is quoted.
    if (reply.status == Communication::ReplyStatus::DeviceFailed)
        return QStringLiteral("the device could not be read");
    if (reply.text.isEmpty())
        return QStringLiteral("the bootloader did not answer");
    if (reply.text == NackText)
        return QStringLiteral("the bootloader answered NOT ACK");
    return QStringLiteral("the bootloader answered %1 instead of 79").arg(QString::fromLatin1(reply.text));
}

bool FlashSequence::expectAck(int limitMs, quint32 address)
{
    const Communication::TextReply reply = WaitForAck(limitMs);
    if (reply.text == AckText)
        return true;
    // Silence means the bootloader may still be waiting for the rest of a frame, so the next erase
    // resynchronises first. A NACK or a wrong answer does not set this.
    if (reply.text.isEmpty())
        m_resyncNeeded = true;
    fail(replyProblem(reply), address);
    return false;
}

bool FlashSequence::resynchronise()
{
    D2XXUnit &t = m_ctx.transport;
    m_ctx.log.AppendLine(QStringLiteral("Resynchronise bootloader"));
    // Stale replies are dropped first so that only answers to the filler count.
    t.PurgeUsbReceive();
    // Filler bytes complete whatever frame the bootloader is in (the longest
    // is a Write Memory data frame: count, 256 bytes, checksum); it answers
    // that frame and each filler pair after it with NACK.
    write(QByteArray(258, char(0xFF)));
    if (WaitForAck(WaitLimits::BootloaderAckMs).text.isEmpty()) {
        fail(QStringLiteral("the bootloader did not answer"), 0);
        return false;
    }
    // The rest of the answers, then one filler at a time: a lone filler left
    // over from the pairs is answered at once, otherwise the second one is.
    m_ctx.clock.sleepMs(40);
    t.PurgeUsbReceive();
    // Any answer counts as success, not only an acknowledge. Two silent fillers fail the
    // resynchronisation and leave m_resyncNeeded set.
    for (int i = 0; i < 2; ++i) {
        write(QByteArray(1, char(0xFF)));
        if (!WaitForAck(WaitLimits::BootloaderAckMs).text.isEmpty()) {
            m_resyncNeeded = false;
            return true;
        }
    }
    fail(QStringLiteral("the bootloader did not answer"), 0);
    return false;
}

std::optional<QByteArray> FlashSequence::readMemory(quint32 address, int count)
{
    D2XXUnit &t = m_ctx.transport;
    // Command and address frame are each acknowledged through expectAck, so their failures are
    // reported against the address being read.
    write(BootloaderFrames::readMemoryCommand());
    if (!expectAck(WaitLimits::BootloaderAckMs, address))
        return std::nullopt;
    write(BootloaderFrames::addressFrame(address));
    if (!expectAck(WaitLimits::BootloaderAckMs, address))
        return std::nullopt;
    write(BootloaderFrames::readMemoryLengthFrame(count));

    // The acknowledge of the length comes straight before the bytes, in one
    // stream, so this reads raw bytes rather than one reply.
    Communication::TextReply ack;
    QByteArray received;
    // There is one deadline for the whole read: asking for 256 bytes means waiting for 257,
    // acknowledge included, until BootloaderAckMs after the length frame went out.
    const qint64 deadline = m_ctx.clock.nowMs() + WaitLimits::BootloaderAckMs;
    while (received.size() < count + 1) {
        m_ctx.clock.idle();
        // A failed queue query ends the wait as a device failure, which replyProblem reports ahead
        // of everything else.
        if (t.GetUsbQueueStatus() != FT_OK) {
            ack.status = Communication::ReplyStatus::DeviceFailed;
            break;
        }
        if (t.queuedBytes > 0) {
            const quint32 n = t.ReadUsbDevice();
            received += QByteArray(t.receiveBuffer.data(), int(n));
            if (!received.isEmpty() && quint8(received.at(0)) != BootloaderFrames::ack)
                break; // a NACK or noise: no data follows
            continue;
        }
        // The deadline is checked only while nothing is queued, so bytes already waiting are
        // always taken first.
        if (m_ctx.clock.nowMs() >= deadline) {
            ack.status = Communication::ReplyStatus::TimedOut;
            break;
        }
    }
    // Whatever came beyond the bytes asked for is noise; it must not pass
    // for the next acknowledge.
    t.PurgeUsbReceive();
    ack.text = received.left(1).toHex().toUpper();
    // Nothing at all came back, so the bootloader may be mid-frame, and the next erase
    // resynchronises.
    if (ack.text.isEmpty())
        m_resyncNeeded = true;
    m_ctx.log.AppendLine(QStringLiteral("received: ") + QString::fromLatin1(ack.text));
    if (ack.text == AckText)
        m_ctx.log.AppendLine(QStringLiteral("ACK"));
    else if (ack.text == NackText)
        m_ctx.log.AppendLine(QStringLiteral("NOT ACK"));
    if (ack.text != AckText) {
        fail(replyProblem(ack), address);
        return std::nullopt;
    }
    m_ctx.log.PrintLine(QStringLiteral("num of bytes read: %1").arg(received.size() - 1));
    // An acknowledge followed by too few bytes fails on its own, for example 200 of 256 after a
    // timeout.
    if (received.size() < count + 1) {
        fail(QStringLiteral("the bootloader sent %1 of %2 bytes").arg(received.size() - 1).arg(count), address);
        return std::nullopt;
    }
    // mid drops the acknowledge byte and any bytes read beyond count.
    return received.mid(1, count);
}

void FlashSequence::write(const QByteArray &bytes)
{
    D2XXUnit &t = m_ctx.transport;
    // At most D2XXUnit::BufferSize bytes are copied into the transport's send buffer and handed to
    // WriteUsbDevice in one call.
    const int n = int(qMin<qsizetype>(bytes.size(), D2XXUnit::BufferSize));
    std::memcpy(t.sendBuffer.data(), bytes.constData(), size_t(n));
    t.WriteUsbDevice(quint32(n));
}

void FlashSequence::writeBytewise(const QByteArray &bytes)
{
    // Each byte becomes its own transport write.
    for (char b : bytes)
        write(QByteArray(1, b));
}

void FlashSequence::fail(const QString &why, quint32 address)
{
    QString reason = why;
    // Trailing full stops are chopped because the message adds its own after the reason: "The
    // firmware image is empty." becomes "The firmware image is empty".
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    QString where;
    switch (m_step) {
    case Step::Image:
        where = QString();
        break;
    case Step::Erase:
        where = QStringLiteral(" while erasing the flash");
        break;
    case Step::Chunk:
        where = QStringLiteral(" while writing chunk %1 at address %2").arg(m_chunk).arg(hex8(address));
        break;
    case Step::FirmwareRecord:
        where = QStringLiteral(" while writing the firmware record at address %1").arg(hex8(address));
        break;
    case Step::Verify:
        where = m_chunk >= 0 ? QStringLiteral(" while verifying chunk %1 at address %2").arg(m_chunk).arg(hex8(address))
                             : QStringLiteral(" while verifying the firmware record at address %1").arg(hex8(address));
        break;
    case Step::Go:
        where = QStringLiteral(" while sending the Go command");
        break;
    }
    m_failed = true;
    m_failedStep = m_step;
    // Only a failure while loading the image is certain to have sent nothing. Every other step
    // leaves the pedal in its bootloader.
    if (m_step == Step::Image) {
        m_failureText = QStringLiteral("Firmware Upgrade failed: %1. Nothing was sent to the pedal.").arg(reason);
    } else {
        m_failureText = QStringLiteral("Firmware Upgrade failed%1: %2. The pedal stays in its bootloader; "
                                       "click Upgrade Firmware to try again.")
                            .arg(where, reason);
    }
    m_ctx.log.PrintLine(m_failureText);
}

void FlashSequence::progress(Phase phase, int value, int maximum)
{
    // Without a handler, progress reports are dropped.
    if (m_progress)
        m_progress(phase, value, maximum);
}
