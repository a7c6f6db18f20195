#pragma once

#include <QString>
#include <QStringList>

// One run of the command line, as read from its arguments and checked for
// form (not yet against the pedal).
struct CliRequest
{
    enum class Command {
        Ports,
        Identify,
        Settings,
        Set,
        Upload,
        PresetSave,
        PresetLoad,
        IrLoad,
        EepromRead,
        EepromErase,
        Flash,
        Catalogue,
    };

    Command command = Command::Identify;
    QString commandName; // as typed: "preset save"

    // Which pedal.
    QStringList ports;
    QString serial;
    bool simulate = false;
    QString simState;

    bool quiet = false;
    bool verbose = false;
    bool yes = false;

    bool json = false; // settings
    quint16 address = 0; // set: the parameter's address
    QString value; // set: as typed
    QString effect; // upload: EFFECT; ir load: --effect
    int bank = -1; // upload, ir load: 0..2 for FX bank I..III; -1 the current effect
    QString file; // preset save/load, ir load, eeprom read, flash
    QString eepromAddress = QStringLiteral("50");
    QString firmware; // flash: the resource ("Firmware_4"), empty for a file
    int firmwareNumber = 0; // flash: 1..4
    bool bootloader = false; // flash: the pedal is in its bootloader already
};
