/*
 * Switches the fourteen listed main-window actions and every parameter-window control on or off
 * together.
 */
#include "EditorObjects.h"

#include "core/EditorActions.h"
#include "editor/ParameterModel.h"

void enableEditorObjects(EditorActions &actions, ParameterModel &parameters, bool enabled)
{
    for (EditorActions::Action a : { EditorActions::Upload, EditorActions::StoreSettings, EditorActions::Assign,
             EditorActions::Request, EditorActions::LoadConfiguration, EditorActions::SaveConfiguration,
             EditorActions::LoadIR, EditorActions::EffectList, EditorActions::Midi, EditorActions::GetStoredEffect,
             EditorActions::LiveSwitch, EditorActions::BankGroup, EditorActions::CategoryList, EditorActions::Mode })
        actions.setEnabled(a, enabled);
    // Enabling the controls also turns the window's preview off.
    parameters.setControlsEnabled(enabled);
}
