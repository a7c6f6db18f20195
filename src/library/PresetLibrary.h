#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class BackupStore;
class Catalogue;
class DiagnosticLog;
class PresetLoader;
class SettingsFolder;
class UserDialogs;

// The preset library: every preset in Preset/ and every backup, with the
// effect each was made for, its date, and whether it fits the effect the
// pedal holds; filtered by text and by effect. It follows the two folders
// while it is watching (while its window is open).
class PresetLibrary : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QString path;
        QString name; // the file's name without ".txt"
        bool backup = false;
        bool readable = false; // the file starts like a preset
        int effectNumber = -1;
        int effectVersion = -1;
        QString effectName; // empty when the effect is unknown
        QDateTime date; // a backup's time, a preset's last change
        QString operation; // a backup's operation
    };

    // The effect filter's item that lets every effect through.
    static const QString AllEffects;

    PresetLibrary(SettingsFolder &folder, BackupStore &backups, Catalogue &catalogue, PresetLoader &loader,
        UserDialogs &dialogs, DiagnosticLog &log, QObject *parent = nullptr);

    // Reads both folders again.
    void refresh();
    // Follows the folders' changes (the folders are made when missing).
    void setWatching(bool on);
    bool isWatching() const { return m_watching; }

    // Every entry, newest first.
    QList<Entry> entries() const { return m_entries; }
    // The entries whose name, effect or operation contains `text` (any
    // case), made for `effect` (or AllEffects).
    QList<Entry> filtered(const QString &text, const QString &effect) const;
    // The effects the entries were made for, sorted, after AllEffects.
    QStringList effectChoices() const;
    bool fitsPedal(const Entry &entry) const;

    // Double-click: the preset's values on the pedal (its effect uploaded
    // first when the pedal holds another, if the user agrees).
    QCoro::Task<bool> load(QString path);
    // A new name in the same folder; false, with the user told why, when the
    // name is not possible.
    bool rename(const QString &path, const QString &newName);
    // Into the desktop's trash, never deleted for good.
    bool moveToTrash(const QString &path);

signals:
    void changed();

private:
    Entry read(const QString &path, bool backup);

    SettingsFolder &m_folder;
    BackupStore &m_backups;
    Catalogue &m_catalogue;
    PresetLoader &m_loader;
    UserDialogs &m_dialogs;
    DiagnosticLog &m_log;
    QFileSystemWatcher m_watcher;
    bool m_watching = false;
    QList<Entry> m_entries;
};
