#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

class DiagnosticLog;

// The whole diagnostic log of one run, written to a file as the lines come:
// "Logs/strellx-<date>-<time>.log" in the settings folder. The files of the
// last `keepRuns` runs are kept; older ones are removed when a run starts.
class RunLogFile : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultKeptRuns = 10;
    // How long a line may wait in memory before it is written out.
    static constexpr int FlushDelayMs = 100;
    // Far more than a run logs, even with every EEPROM read many times over.
    static constexpr qint64 MaxSavedBytes = qint64(4) * 1024 * 1024 * 1024;

    RunLogFile(DiagnosticLog &log, QObject *parent = nullptr);
    ~RunLogFile() override;

    // Creates the file in `folder` (made when missing), writes `earlier`
    // lines first and then every line the log gets. False, with the reason
    // in errorString(), when the file cannot be made; the run goes on
    // without it.
    bool open(const QString &folder, const QStringList &earlier, int keepRuns = DefaultKeptRuns);
    QString fileName() const { return m_file.fileName(); }
    QString errorString() const { return m_error; }
    // Hands what is buffered to the system now (it is otherwise done once
    // per turn of the event loop).
    void flush();
    // Writes everything logged so far into `path`, replacing that file; the
    // reason when it cannot (an empty text when it was written).
    QString saveCopy(const QString &path);

private:
    void write(const QString &text);

    DiagnosticLog &m_log;
    QFile m_file;
    QString m_error;
    QTimer m_flushTimer;
};
