// The pedal-wide settings of the main window: Live, MIDI channel, preset or
// bank mode, store and erase, and the settings request.
#include "shell/ui/TformMain.h"

#include "protocol/Communication.h"
#include "shell/ui/ToggleSwitch.h"

#include <QGroupBox>

void TformMain::swLiveSwitch()
{
    SendLiveMode(swLive->isOn());
}

void TformMain::SendLiveMode(bool on)
{
    lblLive->setTitle(on ? QStringLiteral("Live ON") : QStringLiteral("Live OFF"));
    m_ctx.comm.WriteHexCommand(on ? QStringLiteral("0A0100") : QStringLiteral("0A0000"), 3);
}
