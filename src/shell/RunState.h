#pragma once

#include <QString>

// The run-wide flags and the effect selection state that the main window owns
// and the other windows consult.
struct RunState
{
    bool pedalLinked = false;
    bool firmwareUpgradeMode = false;
    bool bankMode = false;
    bool requestInProgress = false;
    bool pedalEventInProgress = false;

    QString selectedEffectName;
    QString currentCategory;
    bool storedEffectSelected = false;
    QString storedEffectName;
    int storedEffectNumber = 0;
    int storedEffectVersion = 0;
    quint32 firmwareVersion = 0;
    quint32 requiredFirmwareVersion = 4;
};
