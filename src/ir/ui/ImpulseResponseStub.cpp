// Placeholder until the WAV loading is built.
#include "TformImpulseResponse.h"
void TformImpulseResponse::loadImpulseResponse() {}
