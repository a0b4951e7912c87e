/*
 * Runs builtins for compiled code and carries out the general case of its reads and updates of
 * self variables. The two call functions gather scattered arguments into one contiguous stack
 * array, clear the result and then invoke the builtin. The functions ending in Miss look up the
 * instance's own slot and work on it directly when the kinds allow. Otherwise they fall back on
 * Kwl_GetSelfVar and Kwl_SetSelfVar, the updates by way of a Slow partner.
 */
#include "runtime/platform/profile_hooks.h"
#include "runtime/script/code_call.h"

#include <alloca.h>

#include <cstring>

#include "runtime/builtins/string_builtins.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"

namespace {

// Copies the values bit for bit (no reference added: the callee only borrows
// them) into a contiguous array on the caller's stack.
inline void CopyArguments(RValue* array, int argc, RValue** args) {
  // The references still belong to the values behind args, so the copies must not be freed.
  for (int k = 0; k < argc; ++k) std::memcpy(&array[k], args[k], sizeof(RValue));
}

// Leaves a defined value even when the builtin writes nothing.
inline void ResetResult(RValue* result) {
  RValue_Free(result);
  RValue_SetUndefined(result);
}

}  // namespace

RValue* Code_CallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int index, RValue** args) {
  BuiltinFunction* entry = Function_GetEntry(index);
  if (entry == nullptr) {
    // An unresolved reference (-1) or a stale index: never reach past the table.
    Code_Error("unable to call builtin with function index %d", index);
    // If Code_Error returns, the result still holds its earlier value, because the reset comes
    // later.
    return result;
  }
  if (argc < 0) argc = 0;
  // alloca memory lasts until this function returns, so it must be reserved here and not in a
  // helper. With argc 0 one element is still reserved.
  auto* array = static_cast<RValue*>(alloca(sizeof(RValue) * size_t(argc > 0 ? argc : 1)));
  CopyArguments(array, argc, args);
  ResetResult(result);
  // A named object, so it lives until the return and spans the call below.
  const ProfileScope section(kProfileBuiltin, index);
  Function_CallEntry(entry, *result, self, other, argc, array);
  return result;
}

// Takes the same steps as Code_CallBuiltin but calls F_String directly, without a table lookup or
// profile scope.
RValue* Code_FormatString(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  if (argc < 0) argc = 0;
  auto* array = static_cast<RValue*>(alloca(sizeof(RValue) * size_t(argc > 0 ? argc : 1)));
  CopyArguments(array, argc, args);
  ResetResult(result);
  F_String(*result, self, other, argc, array);
  return result;
}

// ---- Compound assignments of compiled code, the general case -----------------------

const RValue* Kwl_PeekSelfVarMiss(CInstance* self, const VariableRef& variable, RValue* scratch) {
  // May return the instance's own storage, leaving scratch untouched, so the caller must not
  // assume that scratch holds the value.
  RValue* slot = Variable_OwnSlotOf(reinterpret_cast<QkObjectBase*>(self), variable);
  if (slot != nullptr && Variable_PlainCopy(slot->kind, VALUE_REAL)) return slot;
  return Kwl_GetSelfVar(self, variable, scratch);
}

void Kwl_AddSelfVarMiss(CInstance* self, const VariableRef& variable, const RValue* operand) {
  RValue* slot = Variable_UpdatableOwnSlot(reinterpret_cast<QkObjectBase*>(self), variable);
  // Both kinds must be real: 2.5 plus 4 becomes 6.5 in place, while any other pairing needs
  // RValue_AddAssign. An operand that is the slot itself also works, 3 becoming 6.
  if (slot != nullptr && slot->kind == VALUE_REAL && operand->kind == VALUE_REAL) {
    slot->real += operand->real;
    return;
  }
  Kwl_AddSelfVarSlow(self, variable, operand);
}

void Kwl_AddSelfVarRealMiss(CInstance* self, const VariableRef& variable, double x) {
  RValue* slot = Variable_UpdatableOwnSlot(reinterpret_cast<QkObjectBase*>(self), variable);
  if (slot != nullptr && slot->kind == VALUE_REAL) {
    slot->real += x;
    return;
  }
  Kwl_AddSelfVarRealSlow(self, variable, x);
}

void Kwl_AddSelfVarIntMiss(CInstance* self, const VariableRef& variable, int32_t n) {
  RValue* slot = Variable_UpdatableOwnSlot(reinterpret_cast<QkObjectBase*>(self), variable);
  if (slot != nullptr && slot->kind == VALUE_REAL) {
    // Every int32_t is exact as a double, so the conversion loses nothing.
    slot->real += double(n);
    return;
  }
  Kwl_AddSelfVarIntSlow(self, variable, n);
}

void Kwl_MulSelfVarRealMiss(CInstance* self, const VariableRef& variable, double x) {
  RValue* slot = Variable_UpdatableOwnSlot(reinterpret_cast<QkObjectBase*>(self), variable);
  if (slot != nullptr && slot->kind == VALUE_REAL) {
    slot->real *= x;
    return;
  }
  Kwl_MulSelfVarRealSlow(self, variable, x);
}

void Kwl_SetSelfVarRealMiss(CInstance* self, const VariableRef& variable, double x) {
  RValue* slot = Variable_UpdatableOwnSlot(reinterpret_cast<QkObjectBase*>(self), variable);
  // The old value is not an input here, so its kind is put to Variable_PlainCopy instead of having
  // to be real.
  if (slot != nullptr && Variable_PlainCopy(VALUE_REAL, slot->kind)) {
    RValue_SetReal(slot, x);
    return;
  }
  Kwl_SetSelfVarRealSlow(self, variable, x);
}

// Works on a local value; the variable itself is stored to only by the last call.
void Kwl_AddSelfVarSlow(CInstance* self, const VariableRef& variable, const RValue* operand) {
  KwlValue value;
  Kwl_GetSelfVar(self, variable, &value);
  RValue_AddAssign(&value, operand);
  Kwl_SetSelfVar(self, variable, &value);
}

void Kwl_AddSelfVarRealSlow(CInstance* self, const VariableRef& variable, double x) {
  KwlValue value;
  Kwl_GetSelfVar(self, variable, &value);
  RValue_AddAssignReal(&value, x);
  Kwl_SetSelfVar(self, variable, &value);
}

void Kwl_AddSelfVarIntSlow(CInstance* self, const VariableRef& variable, int32_t n) {
  KwlValue value;
  Kwl_GetSelfVar(self, variable, &value);
  RValue_AddAssignInt(&value, n);
  Kwl_SetSelfVar(self, variable, &value);
}

void Kwl_MulSelfVarRealSlow(CInstance* self, const VariableRef& variable, double x) {
  // RValue_MulReal writes to a separate output, hence the second value: 6 times 0.5 stores 3 from
  // product.
  KwlValue value, product;
  Kwl_GetSelfVar(self, variable, &value);
  RValue_MulReal(&product, &value, x);
  Kwl_SetSelfVar(self, variable, &product);
}

void Kwl_SetSelfVarRealSlow(CInstance* self, const VariableRef& variable, double x) {
  // Kwl_SetSelfVar takes a value by pointer, so the number is wrapped first; no read is needed.
  KwlValue value(x);
  Kwl_SetSelfVar(self, variable, &value);
}
