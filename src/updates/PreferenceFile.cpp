/*
 * Replaces an existing file's content in one step through QSaveFile.
 */
#include "PreferenceFile.h"

#include <QFile>
#include <QSaveFile>

bool PreferenceFile::writeIfExists(const QString &path, const QByteArray &content, QString *error)
{
    if (!QFile::exists(path))
        return true;
    QSaveFile file(path);
    // QSaveFile only replaces the file on commit, so a short write leaves the old content in
    // place.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}
