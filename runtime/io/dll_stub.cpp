// Stub until native extensions land: no library is ever opened.
#include "runtime/io/dll_stub.h"

int32_t DLL_Define(const char*, const char*, int32_t, int32_t, const bool*, bool) { return -1; }

void DLL_Call(CInstance*, CInstance*, int32_t, int32_t, RValue*, RValue* result) {
  RValue_Free(result);
  RValue_SetReal(result, 0.0);
}

void DLL_Free(const char*) {}
