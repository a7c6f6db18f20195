// Placeholder until the update prompt is built.
#include "TformNewVersionMsg.h"
void TformNewVersionMsg::FormShow() {}
void TformNewVersionMsg::btnLaunchUpdateClick() {}
void TformNewVersionMsg::btnSeeWhatsNewClick() {}
void TformNewVersionMsg::CheckBox1Change() {}
