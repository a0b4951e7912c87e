// Native-library calls (external_define, external_call, external_free). Stub
// until native extensions land: nothing can be bound.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;

// Binds a function of a native library; its id, or -1.
int32_t DLL_Define(const char* library, const char* function, int32_t callType, int32_t argc,
                   const bool* stringArguments, bool stringResult);
// Calls a bound function with the arguments; the result is stored in result.
void DLL_Call(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result);
// Closes a library and unbinds its functions.
void DLL_Free(const char* library);
