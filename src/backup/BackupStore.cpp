/*
 * Keeps backup files in a Backups folder within the product folder. write compares new content
 * with the newest backup, names the new file after it in time, writes it and then prunes; list and
 * prune both read the folder anew, newest first. The kept count comes from loadSetting at start or
 * from setKeptCount later, and changed is emitted when files are added or removed.
 */
#include "BackupStore.h"

#include "backup/BackupName.h"
#include "core/DiagnosticLog.h"
#include "core/SettingsFolder.h"
#include "files/BoundedFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

const QString KeptFile = QStringLiteral("BackupsKept.txt");
// A backup is a preset file: a few hundred bytes.
constexpr qint64 BackupSizeLimit = 64 * 1024;

} // namespace

BackupStore::BackupStore(SettingsFolder &folder, DiagnosticLog &log, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_log(log)
{
}

QString BackupStore::folderPath() const
{
    return QDir(m_folder.productFolder()).filePath(QStringLiteral("Backups"));
}

void BackupStore::loadSetting()
{
    const QString path = m_folder.filePath(KeptFile);
    // A missing file leaves the default count. An unreadable, non-numeric or out-of-range value is
    // logged and ignored.
    if (!QFile::exists(path))
        return;
    QString error;
    const std::optional<QByteArray> text = SettingsFolder::readSmallFile(path, &error);
    bool ok = false;
    const int count = text ? text->trimmed().toInt(&ok) : 0;
    if (!ok || count < 1 || count > MostKept) {
        m_log.printLine(KeptFile + QStringLiteral(" ignored: ") + (text ? QString::fromUtf8(*text) : error));
        return;
    }
    m_kept = count;
}

void BackupStore::setKeptCount(int count)
{
    // Out-of-range counts are clamped, e.g. 0 becomes 1. An unchanged count neither rewrites the
    // file nor prunes.
    count = qBound(1, count, MostKept);
    if (count == m_kept)
        return;
    m_kept = count;
    QString error;
    if (!SettingsFolder::writeFile(m_folder.filePath(KeptFile), QByteArray::number(count), &error))
        m_log.printLine(QStringLiteral("cannot write ") + m_folder.filePath(KeptFile) + QStringLiteral(": ") + error);
    prune();
}

QList<BackupStore::Entry> BackupStore::list() const
{
    QList<Entry> entries;
    const QDir dir(folderPath());
    for (const QFileInfo &info : dir.entryInfoList({ QStringLiteral("*.txt") }, QDir::Files)) {
        const std::optional<BackupName::Parts> parts = BackupName::parse(info.fileName());
        if (!parts)
            continue;
        entries.append(
            Entry { info.filePath(), info.fileName(), parts->when, parts->effect, parts->operation, parts->sequence });
    }
    // Sorts newest first by time, then by the higher sequence within one second, then by file
    // name, so the order is fixed even for equal times.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.when != b.when)
            return a.when > b.when;
        if (a.sequence != b.sequence)
            return a.sequence > b.sequence;
        return a.fileName > b.fileName;
    });
    return entries;
}

BackupStore::Written BackupStore::write(const QByteArray &content, const QString &effect, const QString &operation)
{
    Written result;
    const QString folder = folderPath();
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("cannot create ") + folder;
        return result;
    }
    const QList<Entry> existing = list();
    if (!existing.isEmpty()) {
        const BoundedFile::Contents newest = BoundedFile::read(existing.constFirst().path, BackupSizeLimit);
        // The newest backup is read up to the size limit. When its bytes match, its path is
        // returned with skipped set and nothing is written.
        if (newest.ok() && newest.bytes == content) {
            result.skipped = true;
            result.path = existing.constFirst().path;
            return result;
        }
    }

    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    // A newer backup than the newest, even when the clock says otherwise.
    QDateTime when = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    int sequence = 1;
    if (!existing.isEmpty() && existing.constFirst().when >= when) {
        when = existing.constFirst().when;
        sequence = existing.constFirst().sequence + 1;
    }
    QString path = QDir(folder).filePath(BackupName::compose(when, effect, operation, sequence));
    // A file already at that name moves the sequence on until a free name is found.
    while (QFile::exists(path))
        path = QDir(folder).filePath(BackupName::compose(when, effect, operation, ++sequence));

    QString error;
    if (!SettingsFolder::writeFile(path, content, &error)) {
        result.error = error;
        return result;
    }
    result.path = path;
    prune();
    emit changed();
    return result;
}

void BackupStore::prune()
{
    const QList<Entry> entries = list();
    bool removed = false;
    // The list is newest first, so the entries from the kept count onward are the oldest: with 50
    // kept and 52 files, those at indices 50 and 51 are removed.
    for (qsizetype i = m_kept; i < entries.size(); ++i) {
        if (QFile::remove(entries.at(i).path)) {
            m_log.printLine(QStringLiteral("old backup removed: ") + entries.at(i).fileName);
            removed = true;
        }
    }
    if (removed)
        emit changed();
}
