/*
 * Builds every path by chaining from the platform's documents folder: maker folder, then product
 * folder, then the preset and log folders and the settings files inside it. create makes the two
 * top folders and reports a failure without stopping. The static readSmallFile and writeFile
 * helpers read and write the one-value settings files, returning a failure's reason through an
 * optional error pointer.
 */
#include "SettingsFolder.h"

#include "core/Platform.h"
#include "core/UserDialogs.h"

#include "files/BoundedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

QString SettingsFolder::makerFolder() const
{
    return QDir(m_platform.documentsFolder()).filePath(QStringLiteral("Tavrin"));
}

QString SettingsFolder::productFolder() const
{
    return QDir(makerFolder()).filePath(QStringLiteral("Strell X"));
}

QString SettingsFolder::presetFolder() const
{
    return QDir(productFolder()).filePath(QStringLiteral("Preset"));
}

QString SettingsFolder::logFolder() const
{
    return QDir(productFolder()).filePath(QStringLiteral("Logs"));
}

QString SettingsFolder::filePath(const QString &name) const
{
    return QDir(productFolder()).filePath(name);
}

void SettingsFolder::create(UserDialogs &dialogs)
{
    // mkpath also makes any missing parent folders. Each folder is tried even when the one before
    // it failed.
    if (!QDir().mkpath(makerFolder()))
        dialogs.information(QCoreApplication::translate("SettingsFolder", "Error creating folder: ")
            + QCoreApplication::translate("SettingsFolder", "cannot create ") + makerFolder());
    if (!QDir().mkpath(productFolder()))
        dialogs.information(QCoreApplication::translate("SettingsFolder", "Error creating subfolder: ")
            + QCoreApplication::translate("SettingsFolder", "cannot create ") + productFolder());
}

std::optional<QByteArray> SettingsFolder::readSmallFile(const QString &path, QString *error, qint64 limit)
{
    // A FIFO or a device in its place must not hold the start: only a
    // regular file is read, without waiting and within the limit.
    BoundedFile::Contents contents = BoundedFile::read(path, limit);
    if (!contents.ok()) {
        // The error pointer may be null; the reason is then dropped.
        if (error)
            *error = contents.error;
        return std::nullopt;
    }
    return std::move(contents.bytes);
}

bool SettingsFolder::writeFile(const QString &path, const QByteArray &content, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. When open or
    // write fails, commit is skipped and the old file stays as it was.
    QSaveFile file(path);
    // Unbuffered, so that a failed write is seen before the old file is
    // replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(content) != content.size()
        || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
