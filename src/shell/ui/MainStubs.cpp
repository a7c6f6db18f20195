// Placeholders for main-window handlers whose subsystems are not built yet.
// Each moves to its subsystem's source file when it is built.
#include "TformMain.h"

// catalogue
