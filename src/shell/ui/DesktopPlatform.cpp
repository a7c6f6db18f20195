#include "DesktopPlatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

QString DesktopPlatform::documentsFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString DesktopPlatform::tempFolder() const
{
    return QDir::tempPath();
}

QString DesktopPlatform::executablePath() const
{
    return QCoreApplication::applicationFilePath();
}

void DesktopPlatform::openUrl(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url));
}

bool DesktopPlatform::runElevated(const QString &program, const QStringList &arguments)
{
    // An argument list, never a command string: paths with spaces or quotes
    // cannot break or extend the command. On Linux pkexec asks for the rights.
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (!pkexec.isEmpty())
        return QProcess::startDetached(pkexec, QStringList { program } + arguments);
    return false;
}

void DesktopPlatform::quit()
{
    QCoreApplication::quit();
}
