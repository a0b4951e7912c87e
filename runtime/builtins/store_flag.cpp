#include "runtime/builtins/store_flag.h"

// Stub until the core builtins land: the flag is kept for their registrar.
bool g_StoreFlag = false;
