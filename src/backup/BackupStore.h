#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class DiagnosticLog;
class SettingsFolder;

// The backups in Backups/ of the settings folder: preset files (the format
// Load Configuration reads) named by BackupName. Only the newest ones are
// kept, 50 unless the setting in BackupsKept.txt says otherwise.
class BackupStore : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultKept = 50;
    static constexpr int MostKept = 10000;

    struct Entry
    {
        QString path;
        QString fileName;
        QDateTime when;
        QString effect;
        QString operation;
        int sequence = 1;
    };

    struct Written
    {
        QString path; // the backup written, empty when none was
        bool skipped = false; // the same as the newest backup
        QString error; // why it could not be written
    };

    BackupStore(SettingsFolder &folder, DiagnosticLog &log, QObject *parent = nullptr);

    QString folderPath() const;
    // The time written into a backup's name (the desktop's clock unless a
    // test sets one).
    void setWallClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // How many backups are kept; read from BackupsKept.txt at start.
    int keptCount() const { return m_kept; }
    void setKeptCount(int count);
    void loadSetting();

    // Every backup, newest first.
    QList<Entry> list() const;
    // `content` as a backup of `effect` made before `operation`; nothing is
    // written when it is byte for byte the newest backup. The oldest backups
    // beyond the kept count are removed afterwards.
    Written write(const QByteArray &content, const QString &effect, const QString &operation);

signals:
    void changed();

private:
    void prune();

    SettingsFolder &m_folder;
    DiagnosticLog &m_log;
    std::function<QDateTime()> m_now;
    int m_kept = DefaultKept;
};
