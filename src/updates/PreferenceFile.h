#pragma once

#include <QByteArray>
#include <QString>

// The update-message preference file: one word, no line end. Only the program
// start creates it; later changes only replace an existing file.
class PreferenceFile
{
public:
    static QString name() { return QStringLiteral("ShowMessageVersionAtStartup.txt"); }

    // Replaces the content of an existing file whole. A missing file is left
    // missing and counts as success; false with the reason when writing fails.
    static bool writeIfExists(const QString &path, const QByteArray &content, QString *error);
};
