#include "EditorApp.h"

#include "TformMain.h"
#include "TformPrint.h"
#include "catalogue/ui/tformFXInfo.h"
#include "editor/ui/TformFXParameters.h"
#include "firmware/ui/TformFirmwareUpgrade.h"
#include "ir/ui/TformImpulseResponse.h"
#include "updates/ui/TformNewVersionMsg.h"

EditorApp::EditorApp(Clock &clock, UserDialogs &dialogs, Platform &platform,
                     const std::vector<std::shared_ptr<UsbBackend>> &backends, const QString &websiteBase)
    : transport(&dialogs),
      comm(transport, log, clock, state),
      catalogue(log, dialogs),
      ctx{clock, dialogs, log, transport, comm, platform, state, catalogue, websiteBase}
{
    for (const auto &backend : backends)
        transport.addBackend(backend);
}

EditorApp::~EditorApp()
{
    delete newVersionMsg;
    delete impulseResponse;
    delete fxInfo;
    delete fxParameters;
    delete print;
    delete firmwareUpgrade;
    delete main;
}

void EditorApp::start(bool showMainWindow)
{
    main = new TformMain(ctx);
    main->FormCreate();
    firmwareUpgrade = new TformFirmwareUpgrade(ctx, *main);
    print = new TformPrint(ctx);
    fxParameters = new TformFXParameters(ctx, *main);
    fxInfo = new tformFXInfo(ctx, *main);
    impulseResponse = new TformImpulseResponse(ctx, *main);
    newVersionMsg = new TformNewVersionMsg(ctx, *main);
    main->setWindows({firmwareUpgrade, print, fxParameters, fxInfo, impulseResponse, newVersionMsg});
    if (showMainWindow)
        main->show();
}
