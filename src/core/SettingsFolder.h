#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class Platform;
class UserDialogs;

// Where the editor keeps its settings: the maker's folder "Tavrin" in the
// user's documents folder, the product's folder "Strell X" inside it, and
// the preset and log folders inside that. Each settings file holds one word
// or number, no line end.
class SettingsFolder
{
public:
    explicit SettingsFolder(Platform &platform)
        : m_platform(platform)
    {
    }

    QString makerFolder() const; // documents/Tavrin
    QString productFolder() const; // documents/Tavrin/Strell X
    QString presetFolder() const; // .../Preset
    QString logFolder() const; // .../Logs
    QString filePath(const QString &name) const; // a file in the product folder

    // Makes the maker's and the product's folders; a folder that cannot be
    // made is reported ("Error creating folder: ...") and the start goes on.
    void create(UserDialogs &dialogs);

    // The content of a small settings file: nullopt when it is missing, not
    // a regular file, unreadable or larger than `limit` (why in `error`).
    static std::optional<QByteArray> readSmallFile(const QString &path, QString *error = nullptr, qint64 limit = 4096);
    // Replaces the file whole or not at all; false with the reason otherwise.
    static bool writeFile(const QString &path, const QByteArray &content, QString *error = nullptr);

private:
    Platform &m_platform;
};
