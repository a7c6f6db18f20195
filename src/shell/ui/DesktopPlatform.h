/*
 * Implements Platform with Qt's standard paths, desktop services and process start; elevated runs
 * need pkexec and otherwise return false.
 */
#pragma once

#include "core/Platform.h"

// The platform of the running program.
class DesktopPlatform : public Platform
{
public:
    QString documentsFolder() const override;
    QString tempFolder() const override;
    QString executablePath() const override;
    void openUrl(const QString &url) override;
    bool runElevated(const QString &program, const QStringList &arguments) override;
    void quit() override;
};
