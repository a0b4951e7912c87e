// How compiled game code calls the runtime: builtins by the index its function
// reference holds, callable values (method values and function indices), and
// string formatting; and the small inline helpers that hand-written `kwl_`
// functions use so that they read like the script they came from:
//
//   FunctionRef g_Functions[] = {{"show_debug_message", -1}, {nullptr, -1}};
//
//   RValue* kwl_Script_greet(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
//     CompiledFrameScope frame("kwl_Script_greet", 1);
//     KwlValue text("hello ");
//     KwlValue joined;
//     Kwl_Format(self, other, &joined, &text, Kwl_Arg(argc, args, 0));
//     Kwl_CallBuiltin(self, other, result, g_Functions[0], &joined);
//     return result;
//   }
//
// Values that compiled code owns live in KwlValue locals, which release their
// reference when the function leaves (also when a script exception passes).
#pragma once

#include <cstdint>

#include "runtime/script/code_link.h"
#include "runtime/script/method_call.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/rvalue.h"
#include "runtime/value/value_operators.h"

class CInstance;

// Calls builtin `index` with argc values (args[k] points at value k); result is
// made undefined first. An index outside the builtin table (an unresolved
// reference, -1) raises "unable to call builtin with function index %d".
RValue* Code_CallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int index, RValue** args);
// The string formatting of compiled code: `@@string@@` with the format first.
RValue* Code_FormatString(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

// ---- Helpers for hand-written compiled code -------------------------------------

// A value local to a compiled function: undefined, a number or a text; released
// when it goes out of scope.
class KwlValue : public RValue {
 public:
  KwlValue() { RValue_SetUndefined(this); }
  explicit KwlValue(double number) { RValue_SetReal(this, number); }
  explicit KwlValue(const char* text) { RValue_SetString(this, text); }
  KwlValue(const KwlValue& other) : RValue() { RValue_CopyNew(this, &other); }
  KwlValue& operator=(const KwlValue& other) {
    RValue_Assign(this, &other);
    return *this;
  }
  KwlValue& operator=(double number) {
    RValue_Free(this);
    RValue_SetReal(this, number);
    return *this;
  }
  // Most locals hold numbers: only kinds with something to release pay the call.
  ~KwlValue() {
    if ((kind & KIND_MASK) - VALUE_STRING <= VALUE_PTR - VALUE_STRING) RValue_Free(this);
  }
};

// Argument k of a compiled script call, or an undefined value when the caller
// passed fewer.
inline RValue* Kwl_Arg(int argc, RValue** args, int k) {
  static RValue s_missing = {{0}, 0, VALUE_UNDEFINED};
  if (k < argc && args != nullptr && args[k] != nullptr) return args[k];
  RValue_SetUndefined(&s_missing);
  return &s_missing;
}

// Calls the builtin a function reference names, with any number of arguments.
template <class... Values>
inline RValue* Kwl_CallBuiltin(CInstance* self, CInstance* other, RValue* result, const FunctionRef& function,
                               Values*... values) {
  RValue* args[sizeof...(Values) + 1] = {values...};
  return Code_CallBuiltin(self, other, result, static_cast<int>(sizeof...(Values)), function.id, args);
}

// Calls another compiled script function directly (compiled code never goes
// through the runtime for that).
template <class... Values>
inline RValue* Kwl_CallScript(CompiledScriptFn script, CInstance* self, CInstance* other, RValue* result,
                              Values*... values) {
  RValue* args[sizeof...(Values) + 1] = {values...};
  return script(self, other, result, static_cast<int>(sizeof...(Values)), sizeof...(Values) > 0 ? args : nullptr);
}

// Calls a callable value: a method value, or a number naming a function.
template <class... Values>
inline RValue* Kwl_CallMethod(CInstance* self, CInstance* other, RValue* result, const RValue* callee,
                              Values*... values) {
  RValue* args[sizeof...(Values) + 1] = {values...};
  return Code_CallMethod(self, other, result, static_cast<int>(sizeof...(Values)), callee, args);
}

// Formats its values into text as the script's string() does.
template <class... Values>
inline RValue* Kwl_Format(CInstance* self, CInstance* other, RValue* result, Values*... values) {
  RValue* args[sizeof...(Values) + 1] = {values...};
  return Code_FormatString(self, other, result, static_cast<int>(sizeof...(Values)), args);
}

// Reads and writes a variable of self (an instance or struct) by the id its
// variable reference holds: the whole value, as a plain assignment does.
inline RValue* Kwl_GetSelfVar(CInstance* self, const VariableRef& variable, RValue* out) {
  Variable_GetFromObjectWhole(reinterpret_cast<QkObjectBase*>(self), variable, out);
  return out;
}
inline void Kwl_SetSelfVar(CInstance* self, const VariableRef& variable, RValue* value) {
  Variable_SetOnObjectWhole(reinterpret_cast<QkObjectBase*>(self), variable, value);
}

// A read of self.variable without a copy: the own slot itself when it holds a
// number, boolean or other value without a reference (valid until the next
// write or call), else the value read into scratch as Kwl_GetSelfVar reads it.
// The inline part is the cached slot alone, so that a function with many
// accesses keeps all of them inline; the rest is out of line.
const RValue* Kwl_PeekSelfVarMiss(CInstance* self, const VariableRef& variable, RValue* scratch);
inline const RValue* Kwl_PeekSelfVar(CInstance* self, const VariableRef& variable, RValue* scratch) {
  RValue* slot = Variable_CachedOwnSlot(reinterpret_cast<QkObjectBase*>(self), variable);
  if (slot != nullptr && Variable_PlainCopy(slot->kind, VALUE_REAL)) return slot;
  return Kwl_PeekSelfVarMiss(self, variable, scratch);
}

// Compound assignments and number stores on self.variable, in place: when the
// variable is an own slot holding a real (and, for +=, the operand is a real)
// the slot is updated directly, one lookup and no temporaries. Anything else
// takes the read, the value operator and the write one after the other, with
// their conversions, errors and setters, exactly as separate steps would.
void Kwl_AddSelfVarSlow(CInstance* self, const VariableRef& variable, const RValue* operand);
void Kwl_AddSelfVarRealSlow(CInstance* self, const VariableRef& variable, double x);
void Kwl_AddSelfVarIntSlow(CInstance* self, const VariableRef& variable, int32_t n);
void Kwl_MulSelfVarRealSlow(CInstance* self, const VariableRef& variable, double x);
void Kwl_SetSelfVarRealSlow(CInstance* self, const VariableRef& variable, double x);
// The whole operation when the inline part below finds no cached real slot:
// the own slot looked up (filling the caches), in place, or the slow path.
void Kwl_AddSelfVarMiss(CInstance* self, const VariableRef& variable, const RValue* operand);
void Kwl_AddSelfVarRealMiss(CInstance* self, const VariableRef& variable, double x);
void Kwl_AddSelfVarIntMiss(CInstance* self, const VariableRef& variable, int32_t n);
void Kwl_MulSelfVarRealMiss(CInstance* self, const VariableRef& variable, double x);
void Kwl_SetSelfVarRealMiss(CInstance* self, const VariableRef& variable, double x);

// The slot a compound assignment may update in place when the caches know it
// (Variable_UpdatableOwnSlot's answer on a cache hit), else null.
inline RValue* Kwl_CachedUpdatableSlot(CInstance* self, const VariableRef& variable) {
  if (self == nullptr || g_RollbackManagedChecks) return nullptr;
  return Variable_CachedOwnSlot(reinterpret_cast<QkObjectBase*>(self), variable);
}

inline void Kwl_AddSelfVar(CInstance* self, const VariableRef& variable, const RValue* operand) {
  RValue* slot = Kwl_CachedUpdatableSlot(self, variable);
  if (slot != nullptr && slot->kind == VALUE_REAL && operand->kind == VALUE_REAL) {
    slot->real += operand->real;
    return;
  }
  Kwl_AddSelfVarMiss(self, variable, operand);
}
inline void Kwl_AddSelfVarReal(CInstance* self, const VariableRef& variable, double x) {
  RValue* slot = Kwl_CachedUpdatableSlot(self, variable);
  if (slot != nullptr && slot->kind == VALUE_REAL) {
    slot->real += x;
    return;
  }
  Kwl_AddSelfVarRealMiss(self, variable, x);
}
// self.variable += n with an integer literal (a non-real variable widens as
// the integer operator does).
inline void Kwl_AddSelfVarInt(CInstance* self, const VariableRef& variable, int32_t n) {
  RValue* slot = Kwl_CachedUpdatableSlot(self, variable);
  if (slot != nullptr && slot->kind == VALUE_REAL) {
    slot->real += double(n);
    return;
  }
  Kwl_AddSelfVarIntMiss(self, variable, n);
}
// self.variable *= x (also the negation self.variable = -self.variable, x = -1).
inline void Kwl_MulSelfVarReal(CInstance* self, const VariableRef& variable, double x) {
  RValue* slot = Kwl_CachedUpdatableSlot(self, variable);
  if (slot != nullptr && slot->kind == VALUE_REAL) {
    slot->real *= x;
    return;
  }
  Kwl_MulSelfVarRealMiss(self, variable, x);
}
// self.variable = x.
inline void Kwl_SetSelfVarReal(CInstance* self, const VariableRef& variable, double x) {
  RValue* slot = Kwl_CachedUpdatableSlot(self, variable);
  if (slot != nullptr && Variable_PlainCopy(VALUE_REAL, slot->kind)) {
    RValue_SetReal(slot, x);
    return;
  }
  Kwl_SetSelfVarRealMiss(self, variable, x);
}

// Global variables (global.name).
inline RValue* Kwl_GetGlobalVar(const VariableRef& variable, RValue* out) {
  Variable_GetGlobalWhole(variable.id, out);
  return out;
}
inline void Kwl_SetGlobalVar(const VariableRef& variable, RValue* value) {
  Variable_SetGlobalWhole(variable.id, value);
}
