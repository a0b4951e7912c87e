#include "runtime/builtins/store_flag_stub.h"

// Stub until the core builtins land: the flag is kept for their registrar.
bool g_StoreFlag = false;
