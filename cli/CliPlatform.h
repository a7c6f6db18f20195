#pragma once

#include "core/Platform.h"

#include <QTemporaryDir>

// The operating system as the command line needs it. The editor's settings
// folder (Mode.txt, the run logs) is not touched: the core's settings files
// go to a scratch folder that is removed when the program ends, so a script
// run leaves nothing behind and the editor finds its files as it left them.
class CliPlatform : public Platform
{
public:
    CliPlatform();

    QString documentsFolder() const override;
    QString tempFolder() const override;
    QString executablePath() const override;
    // No browser is opened from a terminal session.
    void openUrl(const QString &url) override;
    bool runElevated(const QString &program, const QStringList &arguments) override;
    void quit() override;

private:
    QTemporaryDir m_scratch;
};
