#pragma once

#include "core/Clock.h"

#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class Catalogue;
class DiagnosticLog;
class EditorActions;
class ImpulseResponseLoader;
class PedalSession;
class PedalSettings;
class StatusLine;
class UserDialogs;

// "Upload Selected Effect": the selected effect's image in one write, as the
// current effect or into the chosen FX bank, after switching the pedal's
// bypass on. The pedal confirms with "Upload complete" among its own
// messages; the status label shows where the upload stands.
class UploadController : public QObject
{
    Q_OBJECT
public:
    // The pedal confirms an upload within a second of its last byte.
    static constexpr int ConfirmationLimitMs = 5000;

    UploadController(PedalSession &session, Catalogue &catalogue, PedalSettings &settings,
                     ImpulseResponseLoader &impulseResponses, DiagnosticLog &log, UserDialogs &dialogs,
                     StatusLine &status, QObject *parent = nullptr);

    // The status line, where the upload shows where it stands.
    QString status() const;
    // The bank code of the last upload into a bank ("0E", "0F", "10").
    QString bankCode() const { return m_bankCode; }
    bool isAwaitingConfirmation() const { return m_watchdog.isActive(); }

    QCoro::Task<> upload();
    // The pedal's "Upload complete".
    void confirmed();

private:
    // The image bytes of the selected effect and the bank they go to, or
    // nullopt after telling the user why nothing can be sent.
    std::optional<QByteArray> imageToUpload(std::optional<int> &bank);
    void notConfirmed();

    PedalSession &m_session;
    Catalogue &m_catalogue;
    PedalSettings &m_settings;
    ImpulseResponseLoader &m_impulseResponses;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    StatusLine &m_status;
    ClockTimer m_watchdog;
    QString m_bankCode;
};
