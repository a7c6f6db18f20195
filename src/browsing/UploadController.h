#pragma once

#include "backup/OverwriteHook.h"
#include "core/Clock.h"
#include "session/PedalSession.h"

#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class Catalogue;
class DiagnosticLog;
class EditorActions;
class ImpulseResponseLoader;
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
        ImpulseResponseLoader &impulseResponses, DiagnosticLog &log, UserDialogs &dialogs, StatusLine &status,
        QObject *parent = nullptr);

    // The status line, where the upload shows where it stands.
    QString status() const;
    // The bank code of the last upload into a bank ("0E", "0F", "10").
    QString bankCode() const { return m_bankCode; }
    bool isAwaitingConfirmation() const { return m_watchdog.isActive(); }

    // Runs before the image goes out (the backup, the question about
    // changes that are not stored).
    void setOverwriteHook(OverwriteHook hook) { m_overwriteHook = std::move(hook); }

    QCoro::Task<> upload();
    // The effect `effectName` rather than the selected one, without asking
    // first (the caller has asked); true when the image went out.
    QCoro::Task<bool> uploadEffect(const QString &effectName);
    // Until the pedal has confirmed the last upload, or the wait for it has
    // ended without; true when it confirmed.
    QCoro::Task<bool> waitForConfirmation();
    // The pedal's "Upload complete".
    void confirmed();

signals:
    // The image of `effectName` went out.
    void sent(const QString &effectName);
    // The wait for the pedal's confirmation ended.
    void finished(bool confirmed);

private:
    QCoro::Task<bool> send(Exchange &exchange, QString effectName, bool impulseResponse);
    // The image bytes of the effect and the bank they go to, or nullopt
    // after telling the user why nothing can be sent.
    std::optional<QByteArray> imageToUpload(const QString &effectName, bool impulseResponse, std::optional<int> &bank);
    bool isImpulseResponseEffect(const QString &effectName);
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
    OverwriteHook m_overwriteHook;
    bool m_lastConfirmed = false;
};
