// Placeholders for main-window handlers whose subsystems are not built yet.
// Each moves to its subsystem's source file when it is built.
#include "TformMain.h"

// unsolicited pedal events
void TformMain::Timer_USB_readTimer() {}
void TformMain::ReadPedalEvents() {}
void TformMain::ShowPedalBank(int) {}
void TformMain::ShowEffectFromPedalList(int) {}
void TformMain::ApplyPedalControlChange(const QByteArray &) {}
// pedal settings
void TformMain::CreateMidiChannelMenu() {}
void TformMain::menuMIDIchannelsClickItem(QAction *) {}
void TformMain::ShowMidiChannel() {}
void TformMain::menuModePresetClick() {}
void TformMain::menuModeBankClick() {}
void TformMain::SetBankMode() {}
void TformMain::SetPresetMode() {}
void TformMain::btnStoreSettingsOnPedalClick() {}
void TformMain::menuEraseSettingsClick() {}
void TformMain::btnRequestClick() {}
void TformMain::doAutomaticRequest() {}
bool TformMain::RequestSettings() { return false; }
void TformMain::TimerAutoRequestTimer() {}
// catalogue
bool TformMain::showParameterWindow(const QString &) { return false; }
