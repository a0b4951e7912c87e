// A small fake script table for the struct and method tests: two compiled
// constructors (one builds the other inside its body) and a plain script, and
// a fixture that installs them as the script services.
#pragma once

#include <gtest/gtest.h>

#include "../script/script_test_support.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

namespace struct_test {

// These index both kScripts and g_StaticFields, so the order must match the rows of kScripts. The
// runtime's function ids are these values plus kFunctionIndexScriptBase.
enum : int32_t { kPoint = 0, kLine = 1, kHelper = 2, kThrower = 3, kScriptCount = 4 };

inline CInstance* g_LastConstructorOther = nullptr;
inline CInstance* g_LastSelf = nullptr;
inline CInstance* g_LastOther = nullptr;
inline int g_LastArgc = -1;
// Holds one static struct per script. The runtime fills an entry through the address
// ScriptStaticField returns.
inline QkObjectBase* g_StaticFields[kScriptCount] = {};

// Declared early because LineConstructor needs it before kScripts, which the definition reads, can
// be defined.
inline RValue MethodFor(int32_t script);

inline RValue* PointConstructor(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  auto* me = reinterpret_cast<QkObjectBase*>(self);
  // Must come first: it refuses a call made without new and links the struct to Point's static
  // struct before members are added.
  Code_BeginConstructor(me, Code_GetStaticStruct(kFunctionIndexScriptBase + kPoint));
  g_LastConstructorOther = other;
  RValue undefinedValue;
  RValue_SetUndefined(&undefinedValue);
  // A missing argument still creates its member, with the value undefined, so x and y exist
  // however few arguments are passed.
  me->AddValueMember("x", argc > 0 ? args[0] : &undefinedValue, 7);
  me->AddValueMember("y", argc > 1 ? args[1] : &undefinedValue, 7);
  return result;
}

inline RValue* LineConstructor(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  auto* me = reinterpret_cast<QkObjectBase*>(self);
  Code_BeginConstructor(me, Code_GetStaticStruct(kFunctionIndexScriptBase + kLine));
  RValue args[3] = {MethodFor(kPoint), script_test::Real(1), script_test::Real(2)};
  RValue inner;
  RValue_SetUndefined(&inner);
  // Point receives 1 and 2, as the first of the three values is the constructor itself.
  F_NewKwLObject(inner, self, other, 3, args);
  me->AddValueMember("start", &inner, 7);
  me->AddRealMember("after", 1, 7);
  return result;
}

// Records how it was called; answers its argument count.
inline RValue* Helper(CInstance* self, CInstance* other, RValue* result, int argc, RValue**) {
  g_LastSelf = self;
  g_LastOther = other;
  g_LastArgc = argc;
  RValue_SetReal(result, argc);
  return result;
}

// A constructor that leaves by a script exception (a thrown number: nothing allocated).
inline RValue* ThrowingConstructor(CInstance*, CInstance*, RValue* result, int, RValue**) {
  RValue thrown;
  RValue_SetReal(&thrown, 13);
  throw QkKwLException(thrown);
  return result;
}

// One row of the fake table. The constructor flag, not the function's behaviour, decides whether
// new accepts the script.
struct FakeScript {
  const char* name;
  const char* row;
  CompiledScriptFunction function;
  bool constructor;
};
inline const FakeScript kScripts[kScriptCount] = {
    {"Point", "kwl_Script_Point", PointConstructor, true},
    {"Line", "kwl_Script_Line", LineConstructor, true},
    {"helper", "kwl_Script_helper", Helper, false},
    {"Thrower", "kwl_Script_Thrower", ThrowingConstructor, true},
};

// Guards the index lookups below, so an unknown script gives null or false instead of a read past
// the table.
inline bool FakeExists(int32_t i) { return i >= 0 && i < kScriptCount; }
inline QkObjectBase** ScriptStaticField(int32_t i) { return FakeExists(i) ? &g_StaticFields[i] : nullptr; }
inline const char* FakeRowName(int32_t i) { return FakeExists(i) ? kScripts[i].row : nullptr; }
inline const char* FakeName(int32_t i) { return FakeExists(i) ? kScripts[i].name : nullptr; }
inline void* FakeFunction(int32_t i) {
  return FakeExists(i) ? reinterpret_cast<void*>(kScripts[i].function) : nullptr;
}
inline bool FakeIsConstructor(int32_t i) { return FakeExists(i) && kScripts[i].constructor; }
// Leads from a bare function pointer, which is all MethodFor hands over, back to the script's
// index; -1 means no row has it.
inline int32_t FakeFindByFunction(void* f) {
  for (int32_t i = 0; i < kScriptCount; ++i) {
    if (reinterpret_cast<void*>(kScripts[i].function) == f) return i;
  }
  return -1;
}

// An unbound method value for a fake script.
inline RValue MethodFor(int32_t script) {
  RValue out;
  CScriptRef_CreateMethod(&out, kScripts[script].function, nullptr);
  return out;
}

class ScriptTableFixture : public testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    saved_ = g_StructScriptServices;
    // Filled by position, so the order must follow the members of StructScriptServices.
    g_StructScriptServices = {FakeExists,        ScriptStaticField, FakeRowName,       FakeName,
                              FakeFunction,      FakeIsConstructor, FakeFindByFunction};
    Struct_ResetPrototypes();
    // A static struct from an earlier test would still point to the base prototype that was just
    // forgotten.
    for (auto& field : g_StaticFields) field = nullptr;
    if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(64);
    g_NewPendingCount = 0;
    g_LastConstructorOther = g_LastSelf = g_LastOther = nullptr;
    g_LastArgc = -1;
    // Made after the reset so that it hangs from the new base prototype.
    self_ = Struct_New();
  }
  // Only the services are put back; the next SetUp resets the remaining state.
  void TearDown() override { g_StructScriptServices = saved_; }

  CInstance* Self() const { return reinterpret_cast<CInstance*>(self_); }

  StructScriptServices saved_{};
  QkObjectBase* self_ = nullptr;
};

}  // namespace struct_test
