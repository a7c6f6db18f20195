#include "RunLogFile.h"

#include "DiagnosticLog.h"

#include "files/BoundedFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

RunLogFile::RunLogFile(DiagnosticLog &log, QObject *parent)
    : QObject(parent)
    , m_log(log)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(FlushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &RunLogFile::flush);
}

RunLogFile::~RunLogFile()
{
    flush();
}

bool RunLogFile::open(const QString &folder, const QStringList &earlier, int keepRuns)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        m_error = QStringLiteral("cannot create ") + folder;
        return false;
    }
    // The oldest runs go first; names sort by the time they were made.
    const QStringList old = dir.entryList({ QStringLiteral("strellx-*.log") }, QDir::Files, QDir::Name);
    for (qsizetype i = 0; i + qMax(keepRuns - 1, 0) < old.size(); ++i)
        dir.remove(old.at(i));

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = dir.filePath(QStringLiteral("strellx-%1.log").arg(stamp));
    for (int n = 2; QFile::exists(name); ++n)
        name = dir.filePath(QStringLiteral("strellx-%1-%2.log").arg(stamp).arg(n));
    m_file.setFileName(name);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_error = m_file.errorString();
        return false;
    }
    for (const QString &line : earlier)
        write(line);
    connect(&m_log, &DiagnosticLog::lineAdded, this, [this](const QString &text) { write(text); });
    return true;
}

void RunLogFile::write(const QString &text)
{
    m_file.write(text.toUtf8());
    m_file.write("\n", 1);
    // Written out a moment after the first line of a burst, so that a crash
    // loses at most the lines of that moment. A flush for every burst (every
    // answer of the bootloader while flashing) would cost a wake-up of the
    // event loop and a write each.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void RunLogFile::flush()
{
    m_flushTimer.stop();
    if (m_file.isOpen())
        m_file.flush();
}

QString RunLogFile::saveCopy(const QString &path)
{
    if (!m_file.isOpen())
        return m_error.isEmpty() ? QStringLiteral("this run has no log file") : m_error;
    flush();
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(m_file.fileName()).absoluteFilePath())
        return {};
    // Read back through a second handle, a block at a time, up to what was
    // written when the user asked: the run's own file stays open for the
    // lines still to come.
    BoundedFile::Stream source = BoundedFile::open(m_file.fileName(), MaxSavedBytes);
    if (!source.ok())
        return source.error;
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        return target.errorString();
    for (qint64 left = source.size; left > 0;) {
        const QByteArray block = source.file->read(qMin<qint64>(left, 1 << 20));
        if (block.isEmpty())
            return source.file->errorString();
        if (target.write(block) != block.size())
            return target.errorString();
        left -= block.size();
    }
    if (!target.commit())
        return target.errorString();
    return {};
}
