#pragma once

#include "backup/OverwriteHook.h"
#include "presets/PresetFile.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class BackupStore;
class Catalogue;
class DiagnosticLog;
class PedalSession;
class PedalSettings;
class StoredSound;
class UserDialogs;

// The automatic backup before every operation that overwrites what the pedal
// holds. Within the operation's exchange it asks the pedal which effect it
// holds (06 00) and reads that effect's settings (02 N), and keeps both as a
// preset file in Backups/, named with the time, the effect and the
// operation. Before "Store Settings On Pedal" the backup holds the stored
// sound as the editor last knew it, which the store replaces (the pedal
// reads back what it plays, which the store keeps). When the pedal cannot be
// read, the user decides whether the operation goes on without a backup; the
// default is not to.
class BackupController : public QObject
{
    Q_OBJECT
public:
    // What the pedal holds, read within an exchange.
    struct Reading
    {
        bool ok = false;
        bool noEffect = false; // the pedal holds no effect: nothing to keep
        QString error; // why it could not be read
        QString effectName;
        PresetFile::PresetData data;
    };

    BackupController(PedalSession &session, Catalogue &catalogue, PedalSettings &settings, StoredSound &sound,
        BackupStore &store, DiagnosticLog &log, UserDialogs &dialogs, QObject *parent = nullptr);

    // False when the user chose not to go on without a backup; the operation
    // then sends nothing of its own.
    QCoro::Task<bool> backupBefore(Exchange &exchange, Overwrite operation);
    QCoro::Task<Reading> readPedal(Exchange &exchange);

    // The question after a failed backup.
    static QString noBackupQuestion(const QString &reason, Overwrite operation);

    // The preset data of a sound.
    static PresetFile::PresetData presetData(int effectNumber, int effectVersion, const QList<quint32> &values,
        const QList<int> &assignments, const QList<bool> &reverse, const QList<int> &leds);

private:
    PedalSession &m_session;
    Catalogue &m_catalogue;
    PedalSettings &m_settings;
    StoredSound &m_sound;
    BackupStore &m_store;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
};
