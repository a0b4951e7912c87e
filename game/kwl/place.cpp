#include "game/kwl/place.h"

#include "game/kwl/frame.h"

#include "runtime/script/code_error.h"
#include "runtime/script/sole_target.h"
#include "runtime/value/qk_object.h"

namespace kwl {

namespace {

// The entry of an instance builtin (x, image_xscale), whose getter and setter
// every read and write of it on an instance ends in; null for other names.
const BuiltinVariable* InstanceBuiltin(const Var& var) {
  const int32_t id = var.id();
  return id >= 0 && id <= kBuiltinVariableIdLast && id < g_InstanceVariableCount ? &g_BuiltinVariables[id] : nullptr;
}

// A target's read on its sole instance's own paths (the getters and slots the
// checked read ends in); null when it names no sole instance or the read
// needs more (a missing variable, which the checked read reports).
const RValue* PeekSoleTarget(CInstance* sole, const Var& var, RValue* scratch) {
  if (sole == nullptr) return nullptr;
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(sole);
  if (var.builtin()) {
    if (const BuiltinVariable* entry = InstanceBuiltin(var)) {
      return entry->getter != nullptr && entry->getter(sole, kArrayIndexWhole, scratch) ? scratch : nullptr;
    }
    return Variable_GetFromObjectWhole(object, var.ref(), scratch) ? scratch : nullptr;
  }
  RValue* slot = Variable_OwnSlotOf(object, var.ref());
  return slot != nullptr && Variable_PlainCopy(slot->kind, VALUE_REAL) ? slot : nullptr;
}

}  // namespace

Place Place::Of(const RValue& value) {
  if (RValue_Kind(&value) == VALUE_OBJECT && value.obj != nullptr) return Object(value.obj);
  return Target(Variable_TargetNumber(&value));
}

const RValue* Place::PeekSlow(const Var& var, RValue* scratch) const {
  switch (m_kind) {
    case Kind::Object:
      if (m_object == nullptr) {
        Code_Error("Unable to get variable %s from object %p\n", var.name(), static_cast<void*>(m_object));
        return scratch;
      }
      if (m_object->m_objectKind == OBJECT_KIND_INSTANCE) {
        // An instance builtin (self.x): its getter, where the whole read ends.
        if (const BuiltinVariable* entry = InstanceBuiltin(var)) {
          if (entry->getter != nullptr) entry->getter(Instance_FromObject(m_object), kArrayIndexWhole, scratch);
          return scratch;
        }
      }
      Variable_GetFromObjectWhole(m_object, var.ref(), scratch);
      return scratch;
    case Kind::Global:
      Variable_GetGlobalWhole(var.id(), scratch);
      return scratch;
    case Kind::Builtins:
      RValue_Free(scratch);
      Variable_GetBuiltIn(Frame::Self(), var.id(), kArrayIndexWhole, scratch);
      return scratch;
    case Kind::Target:
      if (const RValue* v = PeekSoleTarget(SoleTarget(), var, scratch)) return v;
      Variable_GetByIdChecked(m_target, var.id(), kArrayIndexWhole, scratch);
      return scratch;
  }
  return scratch;
}

void Place::SetSlow(const Var& var, RValue* value) const {
  switch (m_kind) {
    case Kind::Object:
      if (m_object != nullptr) Variable_SetOnObjectWhole(m_object, var.ref(), value);
      return;
    case Kind::Global:
      Variable_SetGlobalWhole(var.id(), value);
      return;
    case Kind::Builtins:
      Variable_SetBuiltIn(Frame::Self(), var.id(), kArrayIndexWhole, value);
      return;
    case Kind::Target:
      if (CInstance* sole = SoleTarget()) {
        Variable_SetOnObjectWhole(reinterpret_cast<QkObjectBase*>(sole), var.ref(), value);
        return;
      }
      Variable_SetValueByIdChecked(m_target, var.id(), kArrayIndexWhole, value);
      return;
  }
}

void Place::AddRealSlow(const Var& var, double x) const {
  if (m_kind == Kind::Target) {
    if (CInstance* sole = SoleTarget()) {
      QkObjectBase* object = reinterpret_cast<QkObjectBase*>(sole);
      if (!var.builtin()) {
        // A real own slot of a target's sole instance: in place, as on self.
        RValue* slot = Variable_UpdatableOwnSlot(object, var.ref());
        if (slot != nullptr && slot->kind == VALUE_REAL) {
          slot->real += x;
          return;
        }
      } else if (const BuiltinVariable* entry = InstanceBuiltin(var); entry != nullptr && entry->getter != nullptr) {
        // A real instance builtin (a sensor's x): its getter, the sum, then the
        // write the checked path makes on that instance (rollback checks, setter).
        KwlValue value;
        if (entry->getter(sole, kArrayIndexWhole, &value) && RValue_Kind(&value) == VALUE_REAL) {
          value.real += x;
          Variable_SetOnObject(object, var.id(), kArrayIndexWhole, &value);
          return;
        }
      }
    }
  }
  KwlValue scratch, value;
  RValue_CopyNew(&value, Peek(var, &scratch));
  RValue_AddAssignReal(&value, x);
  Set(var, &value);
}

void Place::MulReal(const Var& var, double x) const {
  if (m_kind == Kind::Object && !var.builtin() && m_object != nullptr) {
    Kwl_MulSelfVarReal(reinterpret_cast<CInstance*>(m_object), var.ref(), x);
    return;
  }
  KwlValue scratch, product;
  RValue_MulReal(&product, Peek(var, &scratch), x);
  Set(var, &product);
}

void Place::GetElement(const Var& var, int32_t index, RValue* out) const {
  switch (m_kind) {
    case Kind::Object:
      if (m_object != nullptr) Variable_GetFromObject(m_object, var.id(), index, out, false, false);
      return;
    case Kind::Global:
      Variable_GetGlobal(var.id(), index, out, false, false);
      return;
    case Kind::Builtins:
      RValue_Free(out);
      Variable_GetBuiltIn(Frame::Self(), var.id(), index, out);
      return;
    case Kind::Target:
      Variable_GetByIdChecked(m_target, var.id(), index, out);
      return;
  }
}

void Place::SetElement(const Var& var, int32_t index, RValue* value) const {
  switch (m_kind) {
    case Kind::Object:
      if (m_object != nullptr) Variable_SetOnObject(m_object, var.id(), index, value);
      return;
    case Kind::Global:
      Variable_SetGlobal(var.id(), index, value);
      return;
    case Kind::Builtins:
      Variable_SetBuiltIn(Frame::Self(), var.id(), index, value);
      return;
    case Kind::Target:
      Variable_SetValueByIdChecked(m_target, var.id(), index, value);
      return;
  }
}

}  // namespace kwl
