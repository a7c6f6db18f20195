#pragma once

#include "TestSupport.h"

#include "link/Clock.h"
#include "shell/Platform.h"
#include "shell/ui/EditorApp.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

// Records what the editor asks of the operating system; the documents and
// temporary folders lie in a fresh temporary folder.
class TestPlatform : public Platform
{
public:
    QString documentsFolder() const override { return documents; }
    QString tempFolder() const override { return temp; }
    QString executablePath() const override { return executable; }
    void openUrl(const QString &url) override { openedUrls.append(url); }
    bool runElevated(const QString &program, const QStringList &arguments) override
    {
        elevatedPrograms.append(program);
        elevatedArguments.append(arguments);
        return elevationSucceeds;
    }
    void quit() override { ++quitCalls; }

    QString documents, temp, executable = QStringLiteral("/opt/strellx/strellx-editor");
    QStringList openedUrls;
    QStringList elevatedPrograms;
    QList<QStringList> elevatedArguments;
    bool elevationSucceeds = true;
    int quitCalls = 0;
};

// One editor run for a test: virtual clock, recorded dialogs, a temporary
// documents folder, and the backends the test gives it.
class EditorFixture
{
public:
    explicit EditorFixture(std::vector<std::shared_ptr<UsbBackend>> backends = {},
                           const QString &websiteBase = QStringLiteral("http://127.0.0.1:9"));
    ~EditorFixture();

    // Runs the program start: creates the windows, main window shown.
    void start();
    // Lets pending events run and `ms` of virtual time pass.
    void run(int ms);

    QString settingsFolder() const;

    QTemporaryDir dir;
    VirtualClock clock;
    RecordingDialogs dialogs;
    TestPlatform platform;
    std::vector<std::shared_ptr<UsbBackend>> backends;
    std::unique_ptr<EditorApp> app;
};
