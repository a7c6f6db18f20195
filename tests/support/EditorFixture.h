#pragma once

#include "CoreFixture.h"

#include "shell/ui/EditorApp.h"
#include "shell/ui/MainWindow.h"

class QAction;
class QPushButton;
class QWidget;

// A whole run of the editor with its windows, for the tests of what the
// windows show and do.
class EditorFixture : public FixtureBase
{
public:
    explicit EditorFixture(
        std::vector<std::shared_ptr<UsbBackend>> backends = {}, const EditorCore::Options &options = testOptions());
    ~EditorFixture() override;

    EditorCore &core() override { return app->core(); }
    // The program start: the core, then the windows, the main window shown.
    void start();

    RecordedLog &log() { return *m_log; }

    // A control of the main window by its object name.
    template <typename T> T *control(const char *name) const
    {
        return app->mainWindow() ? app->mainWindow()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    QPushButton *button(const char *name) const;
    QAction *action(const char *name) const;

    std::unique_ptr<EditorApp> app;

private:
    std::unique_ptr<RecordedLog> m_log;
};
