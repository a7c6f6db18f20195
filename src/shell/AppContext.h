#pragma once

#include <QString>

class Catalogue;
class Clock;
class Communication;
class D2XXUnit;
class DiagnosticLog;
class Platform;
class UserDialogs;
struct RunState;

// The maker's web site; every address the editor opens or asks lies below it.
inline const QString DefaultWebsiteBase = QStringLiteral("https://www.tavrin-audio.example");

// The services every window uses, created once by the application.
struct AppContext
{
    Clock &clock;
    UserDialogs &dialogs;
    DiagnosticLog &log;
    D2XXUnit &transport;
    Communication &comm;
    Platform &platform;
    RunState &state;
    Catalogue &catalogue;
    QString websiteBase = DefaultWebsiteBase;
};
