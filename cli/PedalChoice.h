#pragma once

#include "CliRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The pedals a command may mean: the ports given with --port, the simulated
// pedal with --simulate, and the attached bridges when neither was given,
// narrowed to one serial number by --serial. A command runs only when
// exactly one is left.
class PedalChoice
{
public:
    struct Candidate
    {
        enum class Kind { Attached, Port, Simulator };
        Kind kind = Kind::Attached;
        QByteArray serialNumber;
        QByteArray description;
        QString path; // Port only
    };

    // For a command; with `listing` (strellx ports) the attached bridges
    // are listed beside the ports given and the simulator.
    static QList<Candidate> candidates(const CliRequest &request, bool listing);
    // "SERIAL<TAB>DESCRIPTION", as strellx ports prints it.
    static QString line(const Candidate &candidate);
    // Why there is none: what was looked for.
    static QString noneFound(const CliRequest &request);
    // The ports given that do not exist.
    static QStringList missingPorts(const CliRequest &request);
};
