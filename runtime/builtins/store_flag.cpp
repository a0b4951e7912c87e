#include "runtime/builtins/store_flag.h"

// Read by the registrar of the core families.
bool g_StoreFlag = false;
