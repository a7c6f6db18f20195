// Placeholder until the flashing sequence is built.
#include "TformFirmwareUpgrade.h"
void TformFirmwareUpgrade::btnUpgradeFirmwareClick() {}
