#pragma once

#include "catalogue/Catalogue.h"
#include "link/D2XXUnit.h"
#include "protocol/Communication.h"
#include "shell/AppContext.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"

#include <memory>
#include <vector>

class Clock;
class Platform;
class UserDialogs;
class TformMain;
class TformFirmwareUpgrade;
class TformPrint;
class TformFXParameters;
class tformFXInfo;
class TformImpulseResponse;
class TformNewVersionMsg;

// One run of the editor: the services and the seven windows, created in the
// order the program has always created them. The main window's creation
// handler runs before the other six exist.
class EditorApp
{
public:
    EditorApp(Clock &clock, UserDialogs &dialogs, Platform &platform,
              const std::vector<std::shared_ptr<UsbBackend>> &backends,
              const QString &websiteBase = DefaultWebsiteBase);
    ~EditorApp();

    // Creates the windows and shows the main window.
    void start(bool showMainWindow = true);

    DiagnosticLog log;
    D2XXUnit transport;
    RunState state;
    Communication comm;
    Catalogue catalogue;
    AppContext ctx;

    TformMain *main = nullptr;
    TformFirmwareUpgrade *firmwareUpgrade = nullptr;
    TformPrint *print = nullptr;
    TformFXParameters *fxParameters = nullptr;
    tformFXInfo *fxInfo = nullptr;
    TformImpulseResponse *impulseResponse = nullptr;
    TformNewVersionMsg *newVersionMsg = nullptr;
};
