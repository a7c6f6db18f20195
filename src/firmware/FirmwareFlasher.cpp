/*
 * Runs a firmware upgrade over a PedalSession Exchange. upgrade() asks for confirmation, switches
 * the serial bridge to bootloader line settings, loads and splits the image, then awaits erase,
 * chunk writes, the firmware-number record, read-back verification and Go in that order. Each
 * frame waits on expectAck or readMemory; on a bad answer these call fail(), which words the
 * message from m_step and m_chunk, so each step sets those before sending. An unanswered frame
 * sets m_resyncNeeded, and the next erase first resynchronises the bootloader. An abort status
 * sets m_aborted, and the run then stops without a dialog or finished signal.
 */
#include "FirmwareFlasher.h"

#include "catalogue/ResourceStore.h"
#include "core/DiagnosticLog.h"
#include "core/EditorActions.h"
#include "core/UserDialogs.h"
#include "editor/EditorObjects.h"
#include "firmware/BootloaderEntry.h"
#include "firmware/BootloaderFrames.h"
#include "protocol/WaitLimits.h"
#include "session/TextReply.h"

namespace {

// Eight uppercase hex digits, zero-padded; 0x0801FC00 gives "0801FC00".
QString hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// Only the low byte is shown, so 0x1FF gives "FF".
QString hex2(quint32 value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// Replies are compared as uppercase hex text; readMemory turns its first raw byte into the same
// form before comparing.
const QByteArray AckText = QByteArrayLiteral("79");
const QByteArray NackText = QByteArrayLiteral("1F");

// The bootloader acknowledges after the completion message is closed; the
// pedal's flash has settled long before.
constexpr int BeforeCompletionMs = 10;

// A device failure is reported first, even when some text came back; any other non-empty text is
// quoted as received.
QString replyProblem(WaitStatus status, const QByteArray &text)
{
    if (status == WaitStatus::DeviceFailed)
        return QStringLiteral("the device could not be read");
    if (text.isEmpty())
        return QStringLiteral("the bootloader did not answer");
    if (text == NackText)
        return QStringLiteral("the bootloader answered NOT ACK");
    return QStringLiteral("the bootloader answered %1 instead of 79").arg(QString::fromLatin1(text));
}

} // namespace

QStringList FirmwareFlasher::imageNames()
{
    return { QStringLiteral("Firmware_1"), QStringLiteral("Firmware_2"), QStringLiteral("Firmware_3"),
        QStringLiteral("Firmware_4") };
}

FirmwareFlasher::FirmwareFlasher(PedalSession &session, BootloaderEntry &entry, ParameterModel &parameters,
    DiagnosticLog &log, UserDialogs &dialogs, EditorActions &actions, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_entry(entry)
    , m_parameters(parameters)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_actions(actions)
{
}

// The number is taken from the last character, so "Firmware_4" gives 4; a name not ending in a
// digit gives 0, because QString::toInt returns 0 when it cannot parse. An empty item is ignored.
void FirmwareFlasher::selectFirmware(const QString &itemText)
{
    if (itemText.isEmpty())
        return;
    selectNamedFirmware(itemText, itemText.right(1).toInt());
}

void FirmwareFlasher::selectNamedFirmware(const QString &name, int number)
{
    m_firmwareResourceName = name;
    m_firmwareNumber = number;
    m_log.printLine(QStringLiteral("Firmware Version: %1").arg(m_firmwareNumber));
    m_log.printLine(name);
}

int FirmwareFlasher::pedalFirmware() const
{
    return int(m_session.state().firmwareVersion());
}

QString FirmwareFlasher::pedalFirmwareText() const
{
    // Zero or less counts as unknown.
    return pedalFirmware() > 0 ? tr("Pedal: firmware %1").arg(pedalFirmware()) : tr("Pedal: firmware not known");
}

QString FirmwareFlasher::confirmationText() const
{
    if (pedalFirmware() > 0)
        return tr("Replace the pedal's firmware %1 with firmware %2?\r\n"
                  "Keep the pedal connected until the upgrade is complete.")
            .arg(pedalFirmware())
            .arg(m_firmwareNumber);
    return tr("Write firmware %1 to the pedal? Its current firmware is not known.\r\n"
              "Keep the pedal connected until the upgrade is complete.")
        .arg(m_firmwareNumber);
}

QString FirmwareFlasher::downgradeText() const
{
    return tr("Firmware %1 is older than the pedal's firmware %2. Downgrade the pedal to firmware %1?")
        .arg(m_firmwareNumber)
        .arg(pedalFirmware());
}

// With the pedal's firmware unknown (0), no non-negative chosen number is smaller, so only the
// first question is asked. For example, choosing 2 over a pedal at 4 asks twice.
bool FirmwareFlasher::userConfirms()
{
    if (m_dialogs.confirm(confirmationText()) != UserDialogs::Answer::Yes)
        return false;
    // An older image would take features from the pedal: asked once more.
    if (m_firmwareNumber < pedalFirmware() && m_dialogs.confirm(downgradeText()) != UserDialogs::Answer::Yes)
        return false;
    return true;
}

// The signal fires only on a real change, so repeated calls with the same value are silent.
void FirmwareFlasher::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged(running);
}

// m_resyncNeeded is left as it was, so an unanswered frame from an earlier run still makes the
// next erase resynchronise first.
void FirmwareFlasher::clearFailure()
{
    m_failed = false;
    m_aborted = false;
    m_failedStep = Step::Image;
    m_failureText.clear();
    m_failureSummary.clear();
    m_step = Step::Image;
    m_chunk = -1;
}

QCoro::Task<> FirmwareFlasher::upgrade()
{
    // One run at a time: the button stays disabled until it ends.
    if (m_running)
        co_return;
    // Nothing is sent before the user has agreed to the versions.
    if (!userConfirms()) {
        m_log.printLine(QStringLiteral("firmware upgrade not confirmed"));
        co_return;
    }
    setRunning(true);
    Exchange exchange = co_await m_session.begin();
    if (!exchange)
        co_return;
    UsbSerialTransport &t = m_session.transport();

    m_log.printLine(QStringLiteral("********************FIRMWARE UPGRADE********************"));
    // Errors are hidden from the transport's own reporting during the run; failures reach the user
    // through m_failureText instead.
    t.setShowErrors(false);
    // A bridge unplugged and plugged back since the last run has forgotten
    // its line settings, and the bootloader hears only even parity.
    t.setLineSettings(UsbSerialTransport::LineMode::Bootloader);
    t.applyBaudRate();
    t.applyDataCharacteristics();

    // This resets m_step to Image, so a failure raised just below is worded as one where nothing
    // was sent.
    clearFailure();
    // After an unplug the device is gone: say so instead of writing into it.
    if (!t.isOpen())
        fail(tr("the pedal is not linked; link it with Connection > Scan and Link first"), 0);
    // When the link check has already failed, the image is not loaded at all.
    if (m_failed || !loadFirmwareImage()) {
        m_dialogs.information(m_failureText);
        setRunning(false);
        emit finished(false);
        co_return;
    }
    splitFirmwareIntoChunks();

    // An FTDI bridge holds each short answer back for its latency timer
    // (16 ms by default); with three acknowledges per chunk that would
    // double the time the flashing takes.
    quint8 oldLatency = 0;
    // The old latency is restored only if it could be read.
    const bool latencyKnown = t.latencyTimer(oldLatency) == FT_OK;
    t.setLatencyTimer(1);

    bool ok = co_await writeAndVerify(exchange);
    if (ok) {
        // Gives the bootloader a short gap after verification before the completion dialog and Go.
        const WaitStatus paused = co_await exchange.pause(BeforeCompletionMs);
        if (isAbort(paused))
            m_aborted = true;
    }
    if (ok && !m_aborted) {
        m_dialogs.information(tr("Firmware Upgrade Complete, device will now restart"));
        ok = co_await sendGoCommand(exchange);
    }
    // An aborted or shut-down session ends quietly: no finished signal and no latency restore.
    if (m_aborted || m_session.isShutDown()) {
        setRunning(false);
        co_return;
    }
    if (latencyKnown)
        t.setLatencyTimer(oldLatency);

    if (!ok) {
        // The link stays with the bootloader at even parity and the window
        // stays open: the next click starts over with the erase.
        m_dialogs.information(m_failureText);
        setRunning(false);
        emit finished(false);
        co_return;
    }

    // Only after Go was acknowledged does the link return to the firmware's line settings.
    t.setLineSettings(UsbSerialTransport::LineMode::Normal);
    t.applyDataCharacteristics();
    exchange.end();
    restoreAfterUpgrade();
}

// Returns the editor to normal use: the upgrade mode and its action are switched off, Request and
// Upload are enabled again, the pedal's messages are read again, and the editor objects are
// re-enabled before the restart is announced.
void FirmwareFlasher::restoreAfterUpgrade()
{
    // The pedal now runs the image just written.
    m_session.state().setFirmwareVersion(quint32(m_firmwareNumber));
    setRunning(false);
    emit finished(true);
    m_entry.setModeChecked(false);
    m_actions.disable(EditorActions::StartFirmwareUpgrade);
    m_session.state().setFirmwareUpgradeMode(false);
    m_actions.enable(EditorActions::Request);
    m_actions.enable(EditorActions::Upload);
    m_session.setListening(true);
    m_actions.setStartFirmwareUpgradeVisible(false);
    enableEditorObjects(m_actions, m_parameters, true);
    emit pedalRestarting();
}

QCoro::Task<bool> FirmwareFlasher::writeAndVerify(Exchange &exchange)
{
    // Each step's result is kept in a local before it is tested. GCC 12
    // lays out a wrong frame for a coroutine that awaits in an if condition
    // of its outermost block while that block declares nothing: the awaited
    // step then resumes it 8 bytes off its frame, and the run crashes at the
    // first acknowledge.
    bool ok = co_await eraseFlash(exchange);
    // The chain stops at the first false; the failing step has already called fail() or set
    // m_aborted.
    if (ok)
        ok = co_await writeFirmwareChunks(exchange);
    if (ok)
        ok = co_await writeFirmwareNumber(exchange, m_firmwareNumber);
    if (ok)
        ok = co_await verifyFlash(exchange);
    co_return ok;
}

bool FirmwareFlasher::loadFirmwareImage()
{
    m_step = Step::Image;
    QString error;
    // A loader set through setImageLoader takes the place of ResourceStore.
    const std::optional<QByteArray> data
        = m_loader ? m_loader(m_firmwareResourceName, &error) : ResourceStore::load(m_firmwareResourceName, &error);
    if (!data) {
        fail(error, 0);
        return false;
    }
    m_log.printLine(QStringLiteral("Firmware num of bytes: %1").arg(data->size()));
    // An image too large for the flash below the firmware-number record is
    // refused here, before a single byte goes to the pedal.
    m_image = FirmwareImage(*data);
    if (!m_image.isValid()) {
        fail(m_image.errorText(), 0);
        return false;
    }
    return true;
}

// Full chunks plus one shorter last chunk when the image does not end on a chunk boundary. For
// example, 3 full chunks and a last chunk of 232 bytes give m_chunkCount 4. The chunks are kept in
// m_chunkData for writing and verifying.
void FirmwareFlasher::splitFirmwareIntoChunks()
{
    m_chunkCount = quint32(m_image.fullChunkCount());
    m_lastChunkSize = quint32(m_image.lastChunkSize());
    m_log.printLine(QStringLiteral("num of chunks: %1").arg(m_chunkCount));
    m_log.printLine(QStringLiteral("num of bytes last chunk: %1").arg(m_lastChunkSize));
    if (m_lastChunkSize > 0)
        ++m_chunkCount;

    m_chunkData.clear();
    for (quint32 i = 0; i < m_chunkCount; ++i) {
        m_chunkData.append(m_image.chunk(int(i)));
        if (i + 1 == m_chunkCount)
            m_log.printLine(QStringLiteral("num of bytes last chunk: %1").arg(m_lastChunkSize));
        m_log.appendLine(QStringLiteral("chunk from string %1: ").arg(i));
        m_log.appendLine(m_image.chunkHex(int(i)));
        m_log.printLine(QStringLiteral("chunk %1 size: %2").arg(i).arg(m_chunkData.last().size()));
        m_log.appendLine(QString());
        m_log.appendLine(QString());
    }
}

QCoro::Task<bool> FirmwareFlasher::eraseFlash(Exchange &exchange)
{
    m_step = Step::Erase;
    m_chunk = -1;
    m_log.appendLine(QStringLiteral("Start Erase Command"));
    // A maximum of 0 tells the window to show a busy bar, because the erase has no measurable
    // progress.
    emit progress(Phase::Erase, 0, 0);
    // Results kept in locals, as in writeAndVerify().
    if (m_resyncNeeded) {
        const bool resynchronised = co_await resynchronise(exchange);
        if (!resynchronised)
            co_return false;
    }
    exchange.write(BootloaderFrames::eraseMemoryCommand());
    bool acknowledged = co_await expectAck(exchange, WaitLimits::BootloaderAckMs, m_flashAddress);
    if (!acknowledged)
        co_return false;
    // The bootloader answers the global erase only once the whole flash is
    // blank, which takes seconds rather than milliseconds.
    exchange.write(BootloaderFrames::globalEraseRequest());
    // The address is passed only for the message; an Erase failure does not show it.
    acknowledged = co_await expectAck(exchange, WaitLimits::FlashEraseMs, m_flashAddress);
    if (!acknowledged)
        co_return false;
    m_log.printLine(QStringLiteral("Erase complete"));
    emit progress(Phase::Erase, 1, 1);
    co_return true;
}

// The command goes out one byte per write, and the address frame follows in a single write once
// the command is acknowledged.
QCoro::Task<bool> FirmwareFlasher::sendWriteCommand(Exchange &exchange)
{
    m_log.printLine(QStringLiteral("SEND WRITE COMMAND"));
    writeBytewise(exchange, BootloaderFrames::writeMemoryCommand());
    // Kept in a local, as in writeAndVerify().
    const bool acknowledged = co_await expectAck(exchange, WaitLimits::BootloaderAckMs, m_flashAddress);
    if (!acknowledged)
        co_return false;
    co_return co_await sendAddressFrame(exchange, false);
}

QCoro::Task<bool> FirmwareFlasher::sendAddressFrame(Exchange &exchange, bool bytewise)
{
    m_log.printLine(QStringLiteral("SEND ADDRESS + CHECKSUM"));
    const QByteArray frame = BootloaderFrames::addressFrame(m_flashAddress);
    m_log.printLine(QStringLiteral("Address: ") + hex8(m_flashAddress));
    m_log.printLine(QStringLiteral("address checksum: ") + hex2(BootloaderFrames::addressChecksum(m_flashAddress)));
    // After Go the frame goes out one byte per write, after Write Memory in
    // one write.
    if (bytewise)
        writeBytewise(exchange, frame);
    else
        exchange.write(frame);
    co_return co_await expectAck(exchange, WaitLimits::BootloaderAckMs, m_flashAddress);
}

// Each chunk is sent as its own Write Memory at a running address that starts at the flash start
// and grows by the chunk's length. For example, a first chunk of 256 bytes moves the second to
// 0x08000100.
QCoro::Task<bool> FirmwareFlasher::writeFirmwareChunks(Exchange &exchange)
{
    m_log.appendLine(QStringLiteral("Start Write Command"));
    m_log.appendLine(QString());
    m_flashAddress = BootloaderFrames::flashStart;
    m_step = Step::Chunk;
    for (quint32 i = 0; i < m_chunkCount; ++i) {
        m_chunk = int(i);
        emit progress(Phase::Write, int(i), int(m_chunkCount));
        const bool commandTaken = co_await sendWriteCommand(exchange);
        if (!commandTaken)
            co_return false;
        const QByteArray &data = m_chunkData.at(i);
        const int n = int(data.size());
        m_log.printLine(QStringLiteral("SEND N BYTE + DATA + CHECKSUM"));
        m_log.printLine(QStringLiteral("N_byte: ") + hex2(quint32(n - 1)));
        // The count, the data and the checksum are written separately but make the same bytes that
        // BootloaderFrames::dataFrame would produce.
        exchange.write(QByteArray(1, char(n - 1)));
        m_log.printLine(QStringLiteral("chunk size: %1").arg(n));
        exchange.write(data);
        const quint8 checksum = BootloaderFrames::dataChecksum(data);
        m_log.printLine(QStringLiteral("data checksum: ") + hex2(checksum));
        exchange.write(QByteArray(1, char(checksum)));
        const bool dataTaken = co_await expectAck(exchange, WaitLimits::BootloaderAckMs, m_flashAddress);
        if (!dataTaken)
            co_return false;
        m_flashAddress += quint32(n);
        m_log.printLine(QString());
    }
    co_return true;
}

QCoro::Task<bool> FirmwareFlasher::writeFirmwareNumber(Exchange &exchange, int n)
{
    // m_flashAddress is set before the record is built, so even the empty-record failure names the
    // record's address.
    m_step = Step::FirmwareRecord;
    m_chunk = -1;
    m_flashAddress = BootloaderFrames::firmwareNumberAddress;
    const QByteArray record = BootloaderFrames::firmwareRecord(n);
    if (record.isEmpty()) {
        fail(tr("there is no firmware record for firmware number %1").arg(n), m_flashAddress);
        co_return false;
    }
    const bool commandTaken = co_await sendWriteCommand(exchange);
    if (!commandTaken)
        co_return false;
    // The record frame goes out one byte per write.
    writeBytewise(exchange, record);
    co_return co_await expectAck(exchange, WaitLimits::BootloaderAckMs, m_flashAddress);
}

QCoro::Task<bool> FirmwareFlasher::verifyFlash(Exchange &exchange)
{
    m_step = Step::Verify;
    m_log.printLine(QStringLiteral("VERIFY FLASH"));
    // The record counts as one more block, so the bar reaches its maximum only after the record
    // has been checked.
    const int blocks = int(m_chunkCount) + 1; // the image's chunks and the record
    for (quint32 i = 0; i < m_chunkCount; ++i) {
        m_chunk = int(i);
        emit progress(Phase::Verify, int(i), blocks);
        const QByteArray &expected = m_chunkData.at(i);
        // The address comes from the image, not from m_flashAddress, which by now points at the
        // record.
        const quint32 address = m_image.chunkAddress(int(i));
        m_log.printLine(QStringLiteral("Verify address: ") + hex8(address));
        const std::optional<QByteArray> read = co_await readMemory(exchange, address, int(expected.size()));
        if (!read)
            co_return false;
        // The first differing byte ends the check and is reported with its own address: chunk
        // address plus offset.
        for (int k = 0; k < expected.size(); ++k) {
            if (read->at(k) != expected.at(k)) {
                fail(tr("the flash holds %1 where the image has %2")
                         .arg(hex2(quint8(read->at(k))), hex2(quint8(expected.at(k)))),
                    address + quint32(k));
                co_return false;
            }
        }
    }

    m_chunk = -1;
    emit progress(Phase::Verify, blocks - 1, blocks);
    const quint32 address = BootloaderFrames::firmwareNumberAddress;
    // mid(1, 8) drops the count byte and the checksum, leaving the seven zero bytes and the
    // number, which are what the flash holds.
    const QByteArray expected = BootloaderFrames::firmwareRecord(m_firmwareNumber).mid(1, 8);
    m_log.printLine(QStringLiteral("Verify address: ") + hex8(address));
    const std::optional<QByteArray> read = co_await readMemory(exchange, address, int(expected.size()));
    if (!read)
        co_return false;
    if (*read != expected) {
        fail(tr("the flash holds %1 where the record is %2")
                 .arg(QString::fromLatin1(read->toHex(' ').toUpper()),
                     QString::fromLatin1(expected.toHex(' ').toUpper())),
            address);
        co_return false;
    }
    emit progress(Phase::Verify, blocks, blocks);
    m_log.printLine(QStringLiteral("Verify complete"));
    co_return true;
}

QCoro::Task<bool> FirmwareFlasher::sendGoCommand(Exchange &exchange)
{
    m_step = Step::Go;
    m_chunk = -1;
    m_log.printLine(QString());
    m_log.printLine(QStringLiteral("SEND GO COMMAND"));
    // Go uses the flash start as its jump address, and the address frame goes out one byte per
    // write.
    m_flashAddress = BootloaderFrames::flashStart;
    writeBytewise(exchange, BootloaderFrames::goCommand());
    // Kept in a local, as in writeAndVerify().
    const bool acknowledged = co_await expectAck(exchange, WaitLimits::BootloaderAckMs, m_flashAddress);
    if (!acknowledged)
        co_return false;
    co_return co_await sendAddressFrame(exchange, true);
}

// Any reply text is logged; only the ACK and NACK forms get a label.
void FirmwareFlasher::logAck(const QByteArray &reply)
{
    m_log.appendLine(QStringLiteral("received: ") + QString::fromLatin1(reply));
    if (reply == AckText)
        m_log.appendLine(QStringLiteral("ACK"));
    else if (reply == NackText)
        m_log.appendLine(QStringLiteral("NOT ACK"));
}

// Returns the reply text, empty on abort, on device failure or when nothing arrived. A NACK counts
// as an answer here, which is what resynchronisation needs.
QCoro::Task<QByteArray> FirmwareFlasher::waitForAck(Exchange &exchange, int limitMs)
{
    const TextReply reply
        = co_await receiveTextReply(exchange, m_log, m_session.state().firmwareUpgradeMode(), limitMs);
    if (isAbort(reply.status)) {
        m_aborted = true;
        co_return QByteArray();
    }
    logAck(reply.text);
    co_return reply.status == WaitStatus::DeviceFailed ? QByteArray() : reply.text;
}

// Only the exact ACK text succeeds. Only an empty reply flags a resync: a NACK or other text means
// the bootloader has already finished the frame.
QCoro::Task<bool> FirmwareFlasher::expectAck(Exchange &exchange, int limitMs, quint32 address)
{
    const TextReply reply
        = co_await receiveTextReply(exchange, m_log, m_session.state().firmwareUpgradeMode(), limitMs);
    if (isAbort(reply.status)) {
        m_aborted = true;
        co_return false;
    }
    logAck(reply.text);
    if (reply.text == AckText)
        co_return true;
    if (reply.text.isEmpty())
        m_resyncNeeded = true;
    fail(replyProblem(reply.status, reply.text), address);
    co_return false;
}

QCoro::Task<bool> FirmwareFlasher::resynchronise(Exchange &exchange)
{
    m_log.appendLine(QStringLiteral("Resynchronise bootloader"));
    // Stale bytes are dropped first so that an old reply cannot pass for the answer to the
    // fillers.
    exchange.purgeReceive();
    // Filler bytes complete whatever frame the bootloader is in (the longest
    // is a Write Memory data frame: count, 256 bytes, checksum); it answers
    // that frame and each filler pair after it with NACK.
    exchange.write(QByteArray(258, char(0xFF)));
    // Any answer at all, including NACK, shows the bootloader is reading again.
    const QByteArray firstAck = co_await waitForAck(exchange, WaitLimits::BootloaderAckMs);
    if (firstAck.isEmpty()) {
        if (!m_aborted)
            fail(tr("the bootloader did not answer"), 0);
        co_return false;
    }
    // The rest of the answers, then one filler at a time: a lone filler left
    // over from the pairs is answered at once, otherwise the second one is.
    const WaitStatus paused = co_await exchange.pause(40);
    if (isAbort(paused)) {
        m_aborted = true;
        co_return false;
    }
    exchange.purgeReceive();
    // At most two single fillers are sent; the first one answered ends the resync and clears the
    // flag.
    for (int i = 0; i < 2; ++i) {
        exchange.write(QByteArray(1, char(0xFF)));
        const QByteArray ack = co_await waitForAck(exchange, WaitLimits::BootloaderAckMs);
        if (!ack.isEmpty()) {
            m_resyncNeeded = false;
            co_return true;
        }
        if (m_aborted)
            co_return false;
    }
    fail(tr("the bootloader did not answer"), 0);
    co_return false;
}

// Read Memory takes three steps: command, address and length. The first two are acknowledged like
// any frame; the third is answered by the acknowledge and the data together.
QCoro::Task<std::optional<QByteArray>> FirmwareFlasher::readMemory(Exchange &exchange, quint32 address, int count)
{
    exchange.write(BootloaderFrames::readMemoryCommand());
    const bool commandTaken = co_await expectAck(exchange, WaitLimits::BootloaderAckMs, address);
    if (!commandTaken)
        co_return std::nullopt;
    exchange.write(BootloaderFrames::addressFrame(address));
    const bool addressTaken = co_await expectAck(exchange, WaitLimits::BootloaderAckMs, address);
    if (!addressTaken)
        co_return std::nullopt;
    exchange.write(BootloaderFrames::readMemoryLengthFrame(count));

    // The acknowledge of the length comes straight before the bytes, in one
    // stream, so this reads raw bytes rather than one reply.
    WaitStatus status = WaitStatus::Ok;
    QByteArray received;
    // One absolute deadline covers the whole answer, so data trickling in cannot extend the wait.
    const qint64 deadline = m_session.clock().nowUs() + qint64(WaitLimits::BootloaderAckMs) * 1000;
    BootloaderFrames::ReadMemoryAnswer answer;
    for (;;) {
        status = co_await exchange.waitForBytes(deadline);
        if (isAbort(status)) {
            m_aborted = true;
            co_return std::nullopt;
        }
        // A timeout or device failure leaves the loop with what has arrived; the checks below tell
        // the cases apart.
        if (status != WaitStatus::Ok)
            break;
        received += exchange.read();
        answer = BootloaderFrames::readMemoryAnswer(received, count);
        if (answer.state != BootloaderFrames::ReadMemoryAnswer::State::Incomplete)
            break;
    }
    // Whatever came beyond the bytes asked for is noise; it must not pass
    // for the next acknowledge.
    exchange.purgeReceive();
    // The first raw byte is turned into the same hex text as replies, so 0x79 gives "79".
    const QByteArray ack = received.left(1).toHex().toUpper();
    if (ack.isEmpty())
        m_resyncNeeded = true;
    logAck(ack);
    if (ack != AckText) {
        fail(replyProblem(status, ack), address);
        co_return std::nullopt;
    }
    // The count includes any noise bytes beyond the requested count.
    m_log.printLine(QStringLiteral("num of bytes read: %1").arg(received.size() - 1));
    if (answer.state != BootloaderFrames::ReadMemoryAnswer::State::Complete) {
        fail(tr("the bootloader sent %1 of %2 bytes").arg(received.size() - 1).arg(count), address);
        co_return std::nullopt;
    }
    co_return answer.data;
}

// Each byte becomes its own write on the exchange.
void FirmwareFlasher::writeBytewise(Exchange &exchange, const QByteArray &bytes)
{
    for (char b : bytes)
        exchange.write(QByteArray(1, b));
}

void FirmwareFlasher::fail(const QString &why, quint32 address)
{
    QString reason = why;
    // Trailing full stops are cut so the ". Nothing was sent…" tail does not give "..".
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    QString where;
    switch (m_step) {
    case Step::Image:
        break;
    case Step::Erase:
        where = tr(" while erasing the flash");
        break;
    case Step::Chunk:
        where = tr(" while writing chunk %1 at address %2").arg(m_chunk).arg(hex8(address));
        break;
    case Step::FirmwareRecord:
        where = tr(" while writing the firmware record at address %1").arg(hex8(address));
        break;
    case Step::Verify:
        where = m_chunk >= 0 ? tr(" while verifying chunk %1 at address %2").arg(m_chunk).arg(hex8(address))
                             : tr(" while verifying the firmware record at address %1").arg(hex8(address));
        break;
    case Step::Go:
        where = tr(" while sending the Go command");
        break;
    }
    m_failed = true;
    // The step is copied so that failedStep() keeps it after m_step moves on.
    m_failedStep = m_step;
    m_failureSummary = tr("Firmware Upgrade failed%1: %2").arg(where, reason);
    // Only a failure before erasing says nothing was sent; any later one tells the user that the
    // pedal waits in its bootloader.
    if (m_step == Step::Image) {
        m_failureText = m_failureSummary + tr(". Nothing was sent to the pedal.");
    } else {
        m_failureText
            = m_failureSummary + tr(". The pedal stays in its bootloader; click Upgrade Firmware to try again.");
    }
    m_log.printLine(m_failureText);
}
