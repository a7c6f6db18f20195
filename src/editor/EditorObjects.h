#pragma once

class EditorActions;
class ParameterModel;

// Enables or disables, as one group, the controls that work on the pedal's
// effect: the main window's (Upload, Store, Assign, Request, the preset and
// IR items, the lists, MIDI and Mode, Get FX Stored, Live, the banks) and
// every control of the parameter window. Off while the pedal's firmware is
// too old or the firmware upgrade is under way.
void enableEditorObjects(EditorActions &actions, ParameterModel &parameters, bool enabled);
