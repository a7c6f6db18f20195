// File > "Load IR" of the main window.
#include "TformImpulseResponse.h"

#include "shell/ui/TformMain.h"

void TformMain::menuLoadIRClick()
{
    if (m_windows.impulseResponse)
        m_windows.impulseResponse->loadImpulseResponse();
}
