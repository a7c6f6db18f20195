#pragma once

#include <QObject>

#include <array>

// Which of the main window's commands can be used now, as the operations
// decide it step by step (a link enables Upload and Request, a read-back
// enables Assign, Unlink disables them again...). The main window only shows
// it; whatever would start a second exchange while one runs is also held off
// by the window for as long as the session is busy.
class EditorActions : public QObject
{
    Q_OBJECT
public:
    enum Action {
        Upload, // "Upload Selected Effect"
        GetStoredEffect, // "Get FX Stored on Pedal"
        Request, // "Request Settings from Pedal"
        Assign, // "Assign"
        StoreSettings, // "Store Settings On Pedal"
        LoadConfiguration, // File > "Load Configuration"
        SaveConfiguration, // File > "Save Configuration"
        LoadIR, // File > "Load IR"
        EffectList,
        CategoryList,
        Midi, // Settings > "MIDI"
        Mode, // Settings > "Mode"
        LiveSwitch,
        LiveGroup, // the Live label; the switch inside follows it
        Bypass, // the bypass switch (while a pedal is linked)
        BankGroup, // "FX Bank" with its three radio buttons
        EffectInfo, // "?"
        Scan, // Connection > "Scan and Link"
        Unlink, // Connection > "Unlink"
        UpgradeMode, // Firmware Upgrade > "Upgrade Mode"
        StartFirmwareUpgrade,
        UpdateNow, // Info > "Update Now"
        ActionCount
    };
    Q_ENUM(Action)

    explicit EditorActions(QObject *parent = nullptr);

    bool isEnabled(Action action) const { return m_enabled[action]; }
    void setEnabled(Action action, bool enabled);
    void enable(Action action) { setEnabled(action, true); }
    void disable(Action action) { setEnabled(action, false); }

    // "Start Firmware Upgrade" is the one item that also hides.
    bool isStartFirmwareUpgradeVisible() const { return m_startFirmwareUpgradeVisible; }
    void setStartFirmwareUpgradeVisible(bool visible);

    // Asks the window to give an action's control the keyboard focus.
    void focus(Action action) { emit focusRequested(action); }

signals:
    void enabledChanged(EditorActions::Action action, bool enabled);
    void startFirmwareUpgradeVisibleChanged(bool visible);
    void focusRequested(EditorActions::Action action);

private:
    std::array<bool, ActionCount> m_enabled {};
    bool m_startFirmwareUpgradeVisible = false;
};
