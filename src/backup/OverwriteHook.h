#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

class Exchange;

// The operations that replace what the pedal holds: its effect, its settings
// in memory or in its store, or its firmware.
enum class Overwrite {
    Upload, // an effect as the current effect
    UploadToBank, // an effect into an FX bank
    PresetLoad, // a preset file's values
    RestoreBackup, // a backup's values, assignments and LEDs
    StoreSettings, // the settings into the pedal's store
    EraseSettings, // both EEPROMs
    FirmwareUpgrade, // the pedal's firmware (through its bootloader)
};

// The operation as a backup's name gives it ("Upload Effect").
QString overwriteName(Overwrite operation);

// Runs before an operation that overwrites sends anything of its own, within
// the operation's exchange (one exchange at a time): the backup of what the
// pedal holds, and the question about changes that are not stored. False when
// the operation must stop without sending anything.
using OverwriteHook = std::function<QCoro::Task<bool>(Exchange &, Overwrite)>;
