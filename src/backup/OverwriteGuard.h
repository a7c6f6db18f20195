#pragma once

#include "backup/OverwriteHook.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class BackupController;
class DiagnosticLog;
class PedalSession;
class PedalSettings;
class StoredSound;
class UserDialogs;

// What runs before the pedal loses something: the question about changes not
// stored on the pedal (before an upload, Unlink and closing the editor:
// Store, Discard or Cancel), then the automatic backup (before every
// operation that overwrites). Each can be turned off.
class OverwriteGuard : public QObject
{
    Q_OBJECT
public:
    enum class Choice { Store, Discard, Cancel };

    OverwriteGuard(PedalSession &session, PedalSettings &settings, StoredSound &sound, BackupController &backups,
        UserDialogs &dialogs, DiagnosticLog &log, QObject *parent = nullptr);

    void setBackupsEnabled(bool on) { m_backups = on; }
    bool backupsEnabled() const { return m_backups; }
    void setAskAboutUnstoredChanges(bool on) { m_askUnstored = on; }

    // The operations' hook: false when the operation must send nothing.
    QCoro::Task<bool> beforeOverwrite(Exchange &exchange, Overwrite operation);
    // Before Unlink; false keeps the link.
    QCoro::Task<bool> beforeUnlink(Exchange &exchange);
    // Before the editor closes; false keeps it open.
    QCoro::Task<bool> beforeClose();
    // Closing would ask first.
    bool wouldAskBeforeClose() const;

    static const QStringList ChoiceButtons; // "Store", "Discard", "Cancel"
    static QString unstoredQuestion(const QString &consequence);

private:
    // Asks, and stores when told to; false for Cancel (or a store that failed).
    QCoro::Task<bool> settleUnstored(Exchange &exchange, QString consequence);

    PedalSession &m_session;
    PedalSettings &m_settings;
    StoredSound &m_sound;
    BackupController &m_backupController;
    UserDialogs &m_dialogs;
    DiagnosticLog &m_log;
    bool m_backups = true;
    bool m_askUnstored = true;
};
