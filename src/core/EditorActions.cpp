#include "EditorActions.h"

EditorActions::EditorActions(QObject *parent)
    : QObject(parent)
{
    // As the main window starts: the pedal commands wait for a link, and
    // "Update Now" for a check that finds a newer version.
    for (Action a : { LoadConfiguration, SaveConfiguration, LoadIR, Midi, Mode, LiveGroup, EffectInfo, Upload,
             GetStoredEffect, Request, Assign, StoreSettings, Unlink, StartFirmwareUpgrade, UpdateNow })
        m_enabled[a] = false;
    for (Action a : { EffectList, CategoryList, LiveSwitch, BankGroup, Scan, UpgradeMode })
        m_enabled[a] = true;
}

void EditorActions::setEnabled(Action action, bool enabled)
{
    if (m_enabled[action] == enabled)
        return;
    m_enabled[action] = enabled;
    emit enabledChanged(action, enabled);
}

void EditorActions::setStartFirmwareUpgradeVisible(bool visible)
{
    if (m_startFirmwareUpgradeVisible == visible)
        return;
    m_startFirmwareUpgradeVisible = visible;
    emit startFirmwareUpgradeVisibleChanged(visible);
}
