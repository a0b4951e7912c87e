#include "runtime/io/extension_stub.h"

// Stub until native extensions land: the flag is kept for their call thunks.
bool g_ExtensionCallsDisabled = false;
