#pragma once

#include <QFile>
#include <QObject>
#include <QString>

class DiagnosticLog;

// The whole diagnostic log of one run, written to a file as the lines come:
// "Logs/strellx-<date>-<time>.log" in the settings folder. The files of the
// last `keepRuns` runs are kept; older ones are removed when a run starts.
class RunLogFile : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultKeptRuns = 10;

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

private:
    void write(const QString &text);

    DiagnosticLog &m_log;
    QFile m_file;
    QString m_error;
    bool m_flushPending = false;
};
