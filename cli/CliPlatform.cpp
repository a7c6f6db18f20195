/*
 * Supplies operating-system services to the command line: documents go to a private scratch
 * folder, paths come from Qt, and URLs and elevation are declined.
 */
#include "CliPlatform.h"

#include <QCoreApplication>
#include <QDir>

CliPlatform::CliPlatform()
    : m_scratch(QDir::tempPath() + QStringLiteral("/strellx-XXXXXX"))
{
}

QString CliPlatform::documentsFolder() const
{
    return m_scratch.path();
}

QString CliPlatform::tempFolder() const
{
    return QDir::tempPath();
}

QString CliPlatform::executablePath() const
{
    return QCoreApplication::applicationFilePath();
}

void CliPlatform::openUrl(const QString &url)
{
    Q_UNUSED(url);
}

bool CliPlatform::runElevated(const QString &program, const QStringList &arguments)
{
    Q_UNUSED(program);
    Q_UNUSED(arguments);
    return false;
}

void CliPlatform::quit()
{
    QCoreApplication::exit(0);
}
