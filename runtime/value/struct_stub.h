// Struct services the object base calls. Stub until structs, method values and
// object semantics land: the hooks do nothing and the prototypes are bare.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"

// Builtin signature of a native function.
using NativeFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void Struct_GetOwnPropertyHook(QkObjectBase* object, RValue* out, const char* name);
void Struct_DeletePropertyHook(QkObjectBase* object, RValue* out, const char* name, bool strict);
void Struct_DefineOwnPropertyHook(QkObjectBase* object, const char* name, RValue* descriptor, bool strict);

// The base struct prototype (made once); caches the id of "toString".
QkObjectBase* Struct_CreateBasePrototype();
extern int32_t g_StructToStringId;
// The default text routine of structs.
void Struct_DefaultToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// A new native "Function" object.
QkObjectBase* Function_CreateNative(NativeFunction fn, uint32_t length, bool constructible);
