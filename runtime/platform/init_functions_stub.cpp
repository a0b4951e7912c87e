#include "runtime/platform/init_functions_stub.h"

int g_InitKwLFunctionsStubCalls = 0;

// Stub: the start-up sequence registers the builtin families when it lands.
void InitKwLFunctions() { ++g_InitKwLFunctionsStubCalls; }
