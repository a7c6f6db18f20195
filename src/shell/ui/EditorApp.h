#pragma once

#include "shell/EditorCore.h"
#include "shell/ui/Looks.h"

#include <memory>
#include <vector>

class Clock;
class DebugConsole;
class EditActions;
class EffectInfoWindow;
class FirmwareWindow;
class MainWindow;
class NewVersionDialog;
class ParameterWindow;
class Platform;
class PresetLibraryWindow;
class RestoreBackupWindow;
class UserDialogs;

// One run of the editor with its windows: the core, then the main window,
// then the firmware upgrade window, the debug console, the parameter window,
// the effect information window and the new-version window. The windows
// never reach into each other; what one asks of another (open the console,
// place the parameter window beside the main window) is arranged here.
class EditorApp
{
public:
    EditorApp(Clock &clock, UserDialogs &dialogs, Platform &platform,
        const std::vector<std::shared_ptr<UsbBackend>> &backends,
        const EditorCore::Options &options = EditorCore::Options());
    ~EditorApp();

    // Starts the core, creates the windows and shows the main window. The
    // attached bridges are listed once the main window has been painted, so
    // the window comes up without waiting for the system's device list.
    void start(bool showMainWindow = true);
    bool devicesListed() const { return m_devicesListed; }

    EditorCore &core() { return *m_core; }
    Looks &looks() { return m_looks; }
    MainWindow *mainWindow() const { return m_main.get(); }
    FirmwareWindow *firmwareWindow() const { return m_firmware.get(); }
    DebugConsole *debugConsole() const { return m_console.get(); }
    ParameterWindow *parameterWindow() const { return m_parameters.get(); }
    EffectInfoWindow *effectInfoWindow() const { return m_effectInfo.get(); }
    NewVersionDialog *newVersionDialog() const { return m_newVersion.get(); }
    EditActions *editActions() const { return m_editActions.get(); }
    // Made the first time they are asked for: a start that never opens them
    // does not pay for them.
    RestoreBackupWindow *restoreBackupWindow();
    PresetLibraryWindow *presetLibraryWindow();

private:
    void connectWindows();
    void listDevicesAfterFirstPaint();

    std::unique_ptr<EditorCore> m_core;
    Looks m_looks;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<FirmwareWindow> m_firmware;
    std::unique_ptr<DebugConsole> m_console;
    std::unique_ptr<ParameterWindow> m_parameters;
    std::unique_ptr<EffectInfoWindow> m_effectInfo;
    std::unique_ptr<NewVersionDialog> m_newVersion;
    std::unique_ptr<EditActions> m_editActions;
    std::unique_ptr<RestoreBackupWindow> m_restoreBackup;
    std::unique_ptr<PresetLibraryWindow> m_library;
    bool m_devicesListed = false;
};
