/*
 * Shows the selected effect's information window, when one exists.
 */
#include "shell/ui/TformMain.h"

#include "catalogue/ui/tformFXInfo.h"

void TformMain::btnGetFXInfoClick()
{
    if (m_windows.fxInfo)
        m_windows.fxInfo->showDescription();
}
