#include "runtime/input/options_ini_stub.h"

// Stub: input reads it when it lands.
bool g_ClickOnTap = false;
