// Structs: plain structs (struct literals, new on a constructor, the runtime's
// own helpers), the base struct prototype, the static struct each constructor
// shares with the structs it builds, and the small builtins that compiled and
// interpreted code use for object expressions (new, instanceof, typeof, ...).
#pragma once

#include <cstdint>

#include "runtime/value/object_semantics.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

class CInstance;

// Ids of "toString" and "length", cached when the base prototype is made.
extern int32_t g_StructToStringId;
extern int32_t g_StructLengthId;

// The pending-new counter: `@@NewKwLObject@@` sets it to 1 around a
// constructor call; each constructor's first step consumes one count.
extern int32_t g_NewPendingCount;

// A generic object: object kind 0, the default struct capacity, unset default
// kind, nothing else set.
QkObjectBase* Struct_AllocGeneric();
// out becomes a struct value holding a new plain struct (base prototype, class
// "struct", extensible, default hooks). Also the construct hook of native
// Function objects; the other arguments are ignored.
void Struct_Construct(RValue* out, QkObjectBase* function = nullptr, CInstance* other = nullptr, int argc = 0,
                      RValue* args = nullptr);
// The same, as the object.
QkObjectBase* Struct_New();
// The base struct prototype (made once; class "struct", kind 29, member toString).
QkObjectBase* Struct_CreateBasePrototype();
// A prototype of one value's own (kind 29, no prototype, extensible) of the
// class, holding the default struct text as its "toString".
QkObjectBase* Struct_NewTextPrototype(const char* className);
// A static struct: class "[[Method]]", extensible, with the base struct prototype,
// kept in the global root container.
QkObjectBase* Struct_CreateStatic();
// Forgets the base prototype and the static-struct cache (game restart).
void Struct_ResetPrototypes();
// Default struct text: "{ name : value, ... }".
void Struct_DefaultToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The static struct of a script id (100000 + script index); null below 100000.
QkObjectBase* Code_GetStaticStruct(int32_t id);
// First step of a compiled constructor: consumes one pending new ("calling a
// constructor directly ..." when none) and gives self the static struct as prototype.
void Code_BeginConstructor(QkObjectBase* self, QkObjectBase* staticStruct);
// Array literal of compiled code: out becomes a new array holding copies of the
// count values given as RValue pointers, written first to last with owner pushed.
void Array_CreateLiteral(RValue* out, QkObjectBase* owner, int count, ...);

// Script-table services structs need (the script table installs them when it
// loads; tests install their own). Null members mean "no such script".
struct StructScriptServices {
  // Whether script index exists.
  bool (*exists)(int32_t scriptIndex);
  // Holder of the script's static-struct field (null when no script).
  QkObjectBase** (*staticStructField)(int32_t scriptIndex);
  // The script's table-row name ("kwl_Script_<name>...").
  const char* (*rowName)(int32_t scriptIndex);
  // The script's name as the game data stores it.
  const char* (*name)(int32_t scriptIndex);
  // The script's compiled function.
  void* (*compiledFunction)(int32_t scriptIndex);
  // Whether the script is a constructor (code index bit 31).
  bool (*isConstructor)(int32_t scriptIndex);
  // Script index of a compiled function, or -1.
  int32_t (*findByFunction)(void* function);
};
extern StructScriptServices g_StructScriptServices;

// The builtins of this area.
void F_NewKwLObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NewKwLArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NewProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_New(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Delete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Interpreted code's static structs (bodies with the interpreter, vm_static):
// `@@SetStatic@@` makes the running unit's static struct self's prototype;
// `@@CopyStatic@@` (script index, or 100000 + index) chains it to the static
// struct of that script's unit.
void F_SetStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CopyStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Registers every builtin of this area (start-up).
void Struct_RegisterBuiltins();
