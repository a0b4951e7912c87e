// Where a view's variables live, and the runtime paths that reach them:
//  - an object (self, other, a struct): script variables through the own-slot
//    fast paths of compiled code (Kwl_PeekSelfVar, Kwl_AddSelfVarReal, ...),
//    builtin instance variables through their getter and setter;
//  - the global object: its slots, as compiled code reads globals;
//  - the runner's own builtin variables (room, room_height), through their
//    getter and setter with the current frame's self;
//  - a target number (object index: the first instance on reads, every instance
//    on writes; instance id; noone): the checked reads and writes that report a
//    missing instance as the script would.
// Every path is the runtime's own: nothing is cached beyond the reference's slot
// cache and, for a target number that reaches exactly one instance, that
// instance while no instance list changes (runtime/script/sole_target.h), so a
// view always sees what the script would see.
#pragma once

#include <cstdint>

#include "game/kwl/names.h"
#include "game/kwl/value.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_call.h"
#include "runtime/script/variable_access.h"

class CInstance;

namespace kwl {

class Place {
 public:
  enum class Kind : uint8_t { Object, Global, Builtins, Target };

  static Place Self(CInstance* instance) { return Place(Kind::Object, reinterpret_cast<QkObjectBase*>(instance), 0); }
  static Place Object(QkObjectBase* object) { return Place(Kind::Object, object, 0); }
  static Place Global() { return Place(Kind::Global, nullptr, 0); }
  static Place Builtins() { return Place(Kind::Builtins, nullptr, 0); }
  static Place Target(int32_t target) { return Place(Kind::Target, nullptr, target); }
  // A value naming a place: an instance or struct held as an object value is
  // that object; numbers and references are target numbers.
  static Place Of(const RValue& value);

  Kind kind() const { return m_kind; }
  QkObjectBase* object() const { return m_object; }
  int32_t target() const { return m_target; }

  // The whole value: the slot itself when it is a plain own slot (valid until the
  // next write or call), else read into scratch.
  const RValue* Peek(const Var& var, RValue* scratch) const {
    if (m_kind == Kind::Object && !var.builtin() && m_object != nullptr) {
      return Kwl_PeekSelfVar(reinterpret_cast<CInstance*>(m_object), var.ref(), scratch);
    }
    return PeekSlow(var, scratch);
  }
  // The value as a number (read, then converted as arithmetic converts).
  Num Number(const Var& var) const {
    KwlValue scratch;
    const RValue* v = Peek(var, &scratch);
    return RValue_Kind(v) == VALUE_REAL ? Num(v->real) : Num(RValue_ToReal(v));
  }
  void Set(const Var& var, RValue* value) const {
    if (m_kind == Kind::Object && !var.builtin() && m_object != nullptr) {
      Kwl_SetSelfVar(reinterpret_cast<CInstance*>(m_object), var.ref(), value);
      return;
    }
    SetSlow(var, value);
  }
  void SetReal(const Var& var, double x) const {
    if (m_kind == Kind::Object && !var.builtin() && m_object != nullptr) {
      Kwl_SetSelfVarReal(reinterpret_cast<CInstance*>(m_object), var.ref(), x);
      return;
    }
    KwlValue value(x);
    SetSlow(var, &value);
  }
  // var += x: in place on a real own slot, else read, add and write as the
  // script's += does.
  void AddReal(const Var& var, double x) const {
    if (m_kind == Kind::Object && !var.builtin() && m_object != nullptr) {
      Kwl_AddSelfVarReal(reinterpret_cast<CInstance*>(m_object), var.ref(), x);
      return;
    }
    AddRealSlow(var, x);
  }
  void MulReal(const Var& var, double x) const;
  // Elements of an array variable.
  void GetElement(const Var& var, int32_t index, RValue* out) const;
  void SetElement(const Var& var, int32_t index, RValue* value) const;

 private:
  Place(Kind kind, QkObjectBase* object, int32_t target) : m_kind(kind), m_object(object), m_target(target) {}
  const RValue* PeekSlow(const Var& var, RValue* scratch) const;
  void SetSlow(const Var& var, RValue* value) const;
  void AddRealSlow(const Var& var, double x) const;

  Kind m_kind;
  QkObjectBase* m_object;
  int32_t m_target;
};

}  // namespace kwl
