#pragma once

#include "firmware/FirmwareImage.h"
#include "session/PedalSession.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class BootloaderEntry;
class DiagnosticLog;
class EditorActions;
class ParameterModel;
class UserDialogs;

// Writes a firmware image into the pedal's flash through the
// microcontroller's serial bootloader, reads it back and starts it. Every
// frame is acknowledged before the next one goes out: the first NACK, wrong
// byte or missing answer ends the run, leaving the bootloader waiting for its
// next command so that the whole run can simply start again.
class FirmwareFlasher : public QObject
{
    Q_OBJECT
public:
    enum class Step { Image, Erase, Chunk, FirmwareRecord, Verify, Go };
    Q_ENUM(Step)
    enum class Phase { Erase, Write, Verify };
    Q_ENUM(Phase)

    // The images offered, by resource name; only the newest is shown.
    static QStringList imageNames();

    // Loads a firmware image by resource name; nullopt with the reason.
    using ImageLoader = std::function<std::optional<QByteArray>(const QString &name, QString *error)>;

    FirmwareFlasher(PedalSession &session, BootloaderEntry &entry, ParameterModel &parameters, DiagnosticLog &log,
        UserDialogs &dialogs, EditorActions &actions, QObject *parent = nullptr);

    void setImageLoader(ImageLoader loader) { m_loader = std::move(loader); }

    // The image chosen in the window ("Firmware_4"): its resource name and
    // number, logged.
    void selectFirmware(const QString &itemText);
    // An image named otherwise (a file), with the number its record gets.
    void selectNamedFirmware(const QString &name, int number);
    QString firmwareResourceName() const { return m_firmwareResourceName; }
    int firmwareNumber() const { return m_firmwareNumber; }
    // The firmware the pedal reported when it was last identified; 0 when
    // it is not known (a pedal found in its bootloader, say).
    int pedalFirmware() const;
    // What the window shows of it.
    QString pedalFirmwareText() const;
    // The questions before a run: Yes to write the chosen image over the
    // pedal's firmware, and Yes again when it is older than the pedal's.
    QString confirmationText() const;
    QString downgradeText() const;

    // "Upgrade Firmware": the whole run, ending in Go and the link back at
    // the firmware's line settings, or in a message saying where it failed.
    QCoro::Task<> upgrade();
    bool isRunning() const { return m_running; }

    bool failed() const { return m_failed; }
    Step failedStep() const { return m_failedStep; }
    QString failureText() const { return m_failureText; }
    // The failure without the advice for the window's user: where it failed
    // and why.
    QString failureSummary() const { return m_failureSummary; }

    // The chunks of the last image, for the log and the tests.
    quint32 chunkCount() const { return m_chunkCount; }
    quint32 lastChunkSize() const { return m_lastChunkSize; }

signals:
    void runningChanged(bool running);
    // value of maximum for the phase; maximum 0 means busy, no measure.
    void progress(FirmwareFlasher::Phase phase, int value, int maximum);
    // The run ended: failed (the window stays, the bar empties) or done (the
    // window closes).
    void finished(bool ok);
    // The new firmware was started: the pedal restarts.
    void pedalRestarting();

private:
    QCoro::Task<bool> writeAndVerify(Exchange &exchange);
    bool loadFirmwareImage();
    void splitFirmwareIntoChunks();
    QCoro::Task<bool> eraseFlash(Exchange &exchange);
    QCoro::Task<bool> sendWriteCommand(Exchange &exchange);
    QCoro::Task<bool> writeFirmwareChunks(Exchange &exchange);
    QCoro::Task<bool> writeFirmwareNumber(Exchange &exchange, int n);
    QCoro::Task<bool> verifyFlash(Exchange &exchange);
    QCoro::Task<bool> sendGoCommand(Exchange &exchange);
    QCoro::Task<bool> sendAddressFrame(Exchange &exchange, bool bytewise);
    QCoro::Task<QByteArray> waitForAck(Exchange &exchange, int limitMs);
    QCoro::Task<bool> expectAck(Exchange &exchange, int limitMs, quint32 address);
    QCoro::Task<std::optional<QByteArray>> readMemory(Exchange &exchange, quint32 address, int count);
    QCoro::Task<bool> resynchronise(Exchange &exchange);
    void writeBytewise(Exchange &exchange, const QByteArray &bytes);
    void logAck(const QByteArray &reply);
    void fail(const QString &reason, quint32 address);
    void clearFailure();
    void setRunning(bool running);
    void restoreAfterUpgrade();
    bool userConfirms();

    PedalSession &m_session;
    BootloaderEntry &m_entry;
    ParameterModel &m_parameters;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    EditorActions &m_actions;
    ImageLoader m_loader;

    QString m_firmwareResourceName;
    int m_firmwareNumber = 0;
    bool m_running = false;

    FirmwareImage m_image;
    quint32 m_chunkCount = 0;
    quint32 m_lastChunkSize = 0;
    QList<QByteArray> m_chunkData;
    quint32 m_flashAddress = 0;

    // What is under way, for the failure message.
    Step m_step = Step::Image;
    int m_chunk = -1;
    bool m_failed = false;
    // The run stopped because the editor is closing or the pedal went away.
    bool m_aborted = false;
    // A frame went unanswered: the bootloader may still be inside it.
    bool m_resyncNeeded = false;
    Step m_failedStep = Step::Image;
    QString m_failureText;
    QString m_failureSummary;
};
