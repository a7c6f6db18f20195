#pragma once

#include <QString>
#include <QStringList>

// What the editor needs from the operating system beyond Qt's widgets:
// folders, its own path, opening web pages and starting the updater.
class Platform
{
public:
    virtual ~Platform() = default;
    virtual QString documentsFolder() const = 0;
    virtual QString tempFolder() const = 0;
    virtual QString executablePath() const = 0;
    // Opens a web page in the user's browser; no result is checked.
    virtual void openUrl(const QString &url) = 0;
    // Starts a program elevated (with administrator rights) with this argument
    // list; false when it could not be started.
    virtual bool runElevated(const QString &program, const QStringList &arguments) = 0;
    // Ends the program.
    virtual void quit() = 0;
};
