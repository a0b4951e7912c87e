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
// instance while no instance list changes (runtime/script/sole_target.h, one
// answer kept by each place), so a view always sees what the script would see.
// x and y, which their getters read from the instance's fields and their
// setters change by moving it, are read and moved in place on an instance or a
// target's sole instance: the game moves and reads its sensors a pixel at a
// time (fields named x and y take these paths, game/kwl/field.h).
#pragma once

#include <cstdint>

#include "game/kwl/names.h"
#include "game/kwl/value.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_call.h"
#include "runtime/script/instance_variables.h"
#include "runtime/script/sole_target.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/instance.h"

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

  // The instance whose x or y the position paths reach: an instance place's
  // own, or a target's sole instance; null when the general path must decide
  // (no builtin x and y, another kind of place, a missing instance).
  CInstance* PositionInstance(const Var& var) const {
    const int32_t id = var.id();
    if (uint32_t(id) > uint32_t(kInstanceVariableY) || g_InstanceVariableCount <= kInstanceVariableY) return nullptr;
    if (m_kind == Kind::Object) return Instance_Cast(m_object);
    return m_kind == Kind::Target ? SoleTarget() : nullptr;
  }
  // What the getter of x or y reads, and the move its setter makes.
  static double PositionField(const CInstance* instance, const Var& var) {
    return var.id() == kInstanceVariableX ? instance->i_x : instance->i_y;
  }
  // x and y (var names one of them): the instance's field where the position
  // paths apply, else the general read and writes above.
  Num PositionNumber(const Var& var) const {
    if (const CInstance* instance = PositionInstance(var)) return Num(PositionField(instance, var));
    return Number(var);
  }
  void SetPosition(const Var& var, double x) const {
    if (CInstance* instance = PositionInstance(var); instance != nullptr && !g_RollbackManagedChecks) {
      MoveTo(instance, var, x);
      return;
    }
    SetReal(var, x);
  }
  void AddPosition(const Var& var, double x) const {
    if (CInstance* instance = PositionInstance(var); instance != nullptr && !g_RollbackManagedChecks) {
      MoveTo(instance, var, PositionField(instance, var) + x);
      return;
    }
    AddReal(var, x);
  }
  // Elements of an array variable.
  void GetElement(const Var& var, int32_t index, RValue* out) const;
  void SetElement(const Var& var, int32_t index, RValue* value) const;

 private:
  Place(Kind kind, QkObjectBase* object, int32_t target) : m_kind(kind), m_object(object), m_target(target) {}
  // The sole instance of the target number, or null: Variable_SoleTargetInstance
  // with this place's own cache, which holds nothing but the answer for its
  // target (filled for object targets only), so an unchanged count of edits is
  // all the kept answer needs.
  CInstance* SoleTarget() const {
    if (m_sole.edits == g_InstanceListEdits) {
      CInstance* instance = m_sole.instance;
      return instance != nullptr && Instance_IsLive(instance->i_flags) ? instance : nullptr;
    }
    return Variable_SoleTargetInstanceMiss(m_target, &m_sole);
  }
  static void MoveTo(CInstance* instance, const Var& var, double to) {
    if (var.id() == kInstanceVariableX) instance->SetPosition(float(to), instance->i_y);
    else instance->SetPosition(instance->i_x, float(to));
  }
  const RValue* PeekSlow(const Var& var, RValue* scratch) const;
  void SetSlow(const Var& var, RValue* value) const;
  void AddRealSlow(const Var& var, double x) const;

  Kind m_kind;
  QkObjectBase* m_object;
  int32_t m_target;
  mutable SoleTargetCache m_sole;
};

}  // namespace kwl
