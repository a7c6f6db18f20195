#pragma once

#include "backup/OverwriteHook.h"

#include <QObject>

#include <qcoro/qcorotask.h>

class DiagnosticLog;
class EditorActions;
class LinkController;
class ParameterModel;
class PedalSession;
class UserDialogs;

// The way into the microcontroller's bootloader. "Upgrade Mode" toggles the
// firmware upgrade mode; with a pedal linked it asks the user to hold B2,
// sends the pedal the command that makes it restart into its bootloader and
// checks that the bootloader answers (the other way in, for a pedal already
// in its bootloader, is Scan and Link with the mode armed).
class BootloaderEntry : public QObject
{
    Q_OBJECT
public:
    BootloaderEntry(PedalSession &session, LinkController &link, ParameterModel &parameters, DiagnosticLog &log,
        UserDialogs &dialogs, EditorActions &actions, QObject *parent = nullptr);

    // Runs before the pedal is sent into its bootloader (the backup: the
    // firmware's settings cannot be read once the bootloader runs).
    void setOverwriteHook(OverwriteHook hook) { m_overwriteHook = std::move(hook); }

    // The check mark of "Upgrade Mode".
    bool isModeChecked() const { return m_modeChecked; }
    void setModeChecked(bool checked);

    // "Upgrade Mode" clicked.
    QCoro::Task<> toggleUpgradeMode();
    // The hidden check box "Firmware Upgrade Mode".
    void setModeFromCheckBox(bool checked);
    // Opens the firmware upgrade window below the main window, with the
    // pedal's own messages no longer read.
    void startFirmwareUpgrade();
    // "Start Firmware Upgrade": the window where it is.
    void showFirmwareWindow() { emit firmwareWindowWanted(false); }

signals:
    void modeCheckedChanged(bool checked);
    // belowMainWindow: placed with its left edge at the main window's left
    // edge, its top at the main window's bottom.
    void firmwareWindowWanted(bool belowMainWindow);

private:
    PedalSession &m_session;
    LinkController &m_link;
    ParameterModel &m_parameters;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    EditorActions &m_actions;
    bool m_modeChecked = false;
    OverwriteHook m_overwriteHook;
};
