#include "SettingsFolder.h"

#include "core/Platform.h"
#include "core/UserDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (!QDir().mkpath(makerFolder()))
        dialogs.information(QStringLiteral("Error creating folder: ") + QStringLiteral("cannot create ") + makerFolder());
    if (!QDir().mkpath(productFolder()))
        dialogs.information(QStringLiteral("Error creating subfolder: ") + QStringLiteral("cannot create ")
                            + productFolder());
}

std::optional<QByteArray> SettingsFolder::readSmallFile(const QString &path, QString *error, qint64 limit)
{
    auto fail = [&](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return std::nullopt;
    };
    const QByteArray name = QFile::encodeName(path);
    // A FIFO or a device in its place must not hold the start: only a
    // regular file is opened, and without waiting.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    QByteArray content(limit + 1, '\0');
    qint64 got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd, content.data() + got, size_t(content.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > limit)
        return fail(QStringLiteral("larger than %1 bytes").arg(limit));
    content.truncate(got);
    return content;
}

bool SettingsFolder::writeFile(const QString &path, const QByteArray &content, QString *error)
{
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
