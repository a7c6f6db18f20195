#pragma once

#include "firmware/FirmwareImage.h"
#include "protocol/Communication.h"
#include "shell/AppContext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Writes a firmware image into the pedal's flash through the
// microcontroller's serial bootloader, reads it back and starts it. Every
// frame is acknowledged before the next one goes out: the first NACK, wrong
// byte or missing answer ends the sequence, leaving the bootloader waiting
// for its next command so that the whole sequence can simply run again.
//
// The operations keep the names the debug log and the user guide know; each
// returns false once the sequence has failed, with failureText() saying where.
class FlashSequence
{
public:
    enum class Step { Image, Erase, Chunk, FirmwareRecord, Verify, Go };
    enum class Phase { Erase, Write, Verify };

    // Loads a firmware image by resource name; nullopt with the reason in
    // `error` when there is none.
    using ImageLoader = std::function<std::optional<QByteArray>(const QString &name, QString *error)>;
    // value of maximum for the phase; maximum 0 means "busy, no measure".
    using ProgressHandler = std::function<void(Phase phase, int value, int maximum)>;

    explicit FlashSequence(AppContext &ctx);

    void setImageLoader(ImageLoader loader) { m_loader = std::move(loader); }
    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }

    // --- the steps, in the order of a run
    bool LoadFirmwareImage();
    void SplitFirmwareIntoChunks();
    bool EraseFlash();
    bool SendWriteCommand();
    bool WriteFirmwareChunks();
    bool WriteFirmwareNumber(int n);
    // Reads the written flash back, 256 bytes at a time, and compares it with
    // the image and the firmware-number record.
    bool VerifyFlash();
    bool SendGoCommand();
    // One acknowledge; logs it and returns the reply as the reader gave it.
    Communication::TextReply WaitForAck(int limitMs);

    bool failed() const { return m_failed; }
    Step failedStep() const { return m_failedStep; }
    // The message for the user: which step failed and why.
    QString failureText() const { return m_failureText; }
    void clearFailure();

    // --- working state, overwritten by each run
    QString firmwareResourceName;
    int firmwareNumber = 0;
    quint32 firmwareSize = 0;
    QString firmwareHex;
    quint32 chunkCount = 0;
    quint32 lastChunkSize = 0;
    QStringList chunkHex;
    QList<QByteArray> chunkData;
    quint32 flashAddress = 0;

private:
    void write(const QByteArray &bytes);
    void writeBytewise(const QByteArray &bytes);
    // The address frame of flashAddress with its log lines; after Go the
    // frame goes out one byte per write, after Write Memory in one write.
    bool sendAddressFrame(bool bytewise);
    // Waits for one acknowledge; a failure is recorded against the step
    // under way.
    bool expectAck(int limitMs) { return expectAck(limitMs, flashAddress); }
    bool expectAck(int limitMs, quint32 address);
    static QString replyProblem(const Communication::TextReply &reply);
    // Read Memory of `count` bytes at `address`; nullopt once failed.
    std::optional<QByteArray> readMemory(quint32 address, int count);
    void fail(const QString &reason, quint32 address);
    void progress(Phase phase, int value, int maximum);
    // Brings a bootloader left in the middle of a frame back to waiting for
    // a command; false when it does not answer.
    bool resynchronise();

    AppContext &m_ctx;
    ImageLoader m_loader;
    ProgressHandler m_progress;

    FirmwareImage m_image;
    // What is under way, for the failure message.
    Step m_step = Step::Image;
    int m_chunk = -1;

    bool m_failed = false;
    // A frame went unanswered: the bootloader may still be inside it.
    bool m_resyncNeeded = false;
    Step m_failedStep = Step::Image;
    QString m_failureText;
};
