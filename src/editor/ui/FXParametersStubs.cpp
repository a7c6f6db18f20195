// Placeholders until the parameter window is built.
#include "TformFXParameters.h"
// Returns false, so no window is shown and no row is built.
bool TformFXParameters::showForEffect() { return false; }
// Closes the window through QWidget::close.
void TformFXParameters::closeWindow() { close(); }
void TformFXParameters::OnClose() {}
void TformFXParameters::EnableDisableControls(bool) {}
void TformFXParameters::SetAllControlsEnabled(bool) {}
// Counts N parameter rows, R read-back rows, the bypass and preset rows and two more, at 25 px
// each plus a 10 px top margin: N = 5 and R = 2 give (5 + 2 + 4) * 25 + 10 = 285 px.
int TformFXParameters::windowHeight() const { return (numParameters + numReadbacks + 4) * 25 + 10; }
// Empty body: a change reported here is not sent anywhere.
void TformFXParameters::PotParameterChange(QObject *) {}
void TformFXParameters::SwitchParameterOnSwitch(QObject *) {}
void TformFXParameters::ButtonParameterClick(QObject *) {}
void TformFXParameters::MultiSwitchOnChange(QObject *) {}
void TformFXParameters::sendPot(int) {}
void TformFXParameters::sendSwitch(int) {}
void TformFXParameters::showSwitchState(int) {}
void TformFXParameters::sendButton(int) {}
void TformFXParameters::sendMultiSwitch(int) {}
void TformFXParameters::bypass(bool) {}
void TformFXParameters::boxAssignOnChange(QObject *) {}
void TformFXParameters::boxAssignRdbcksOnChange(QObject *) {}
void TformFXParameters::boxAssignBypassOnChange(QObject *) {}
void TformFXParameters::boxAssignPresetOnChange(QObject *) {}
void TformFXParameters::ReverseCheckBoxOnClick(QObject *) {}
void TformFXParameters::EnableRevCheckBoxes() {}
void TformFXParameters::DisableBypassAndPresetAssignInBankMode() {}
void TformFXParameters::setParameterAssignments() {}
void TformFXParameters::setReverseParameters() {}
void TformFXParameters::setReadbackLEDs() {}
void TformFXParameters::btnAssignClick() {}
void TformFXParameters::update_FXParameters() {}
void TformFXParameters::setItems() {}
void TformFXParameters::receive_assignments_from_device() {}
void TformFXParameters::receive_reverse_data_from_device() {}
void TformFXParameters::receive_mode() {}
