// Placeholder until the information window is built.
#include "tformFXInfo.h"
void tformFXInfo::showDescription() {}
