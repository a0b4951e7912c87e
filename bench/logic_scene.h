// The instance-logic workload shared by the benchmarks that run it: the plain
// C++ "dynamic" form (heap objects, tagged values in a slot vector, step through
// a function pointer, checked arithmetic), the start values, and the same update
// as compiled step code over variables in the value model.
//   timer += 1; x += hspeed;
//   if (x > 1000) { x = 1000; hspeed = -hspeed } else if (x < 0) { x = 0; hspeed = -hspeed }
//   if (timer >= period) { timer = 0; count += 1 }
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/script/code_call.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/value_operators.h"

namespace logic_scene {

// ---- Plain C++, dynamic values ----------------------------------------------------

struct Value {
  enum Tag : uint8_t { Undef, Real, Int } tag = Undef;
  union {
    double r;
    int64_t i;
  };
  Value() : r(0) {}
  static Value real(double d) {
    Value v;
    v.tag = Real;
    v.r = d;
    return v;
  }
};
[[gnu::noinline]] inline double ToRealSlow(const Value& v) {
  if (v.tag == Value::Int) return double(v.i);
  std::fprintf(stderr, "type error\n");
  std::exit(3);
}
inline double Num(const Value& v) { return v.tag == Value::Real ? v.r : ToRealSlow(v); }
inline Value Add(const Value& a, const Value& b) { return Value::real(Num(a) + Num(b)); }
inline Value Neg(const Value& a) { return Value::real(-Num(a)); }

enum Var : uint32_t { X, HSPEED, TIMER, PERIOD, COUNT, NVARS };
struct PlainInstance;
struct PlainType {
  void (*step)(PlainInstance&);
};
struct PlainInstance {
  const PlainType* type;
  std::vector<Value> vars;
};
inline void PlainStep(PlainInstance& self) {
  Value* v = self.vars.data();
  v[TIMER] = Add(v[TIMER], Value::real(1));
  v[X] = Add(v[X], v[HSPEED]);
  if (Num(v[X]) > 1000) {
    v[X] = Value::real(1000);
    v[HSPEED] = Neg(v[HSPEED]);
  } else if (Num(v[X]) < 0) {
    v[X] = Value::real(0);
    v[HSPEED] = Neg(v[HSPEED]);
  }
  if (Num(v[TIMER]) >= Num(v[PERIOD])) {
    v[TIMER] = Value::real(0);
    v[COUNT] = Add(v[COUNT], Value::real(1));
  }
}
inline const PlainType kPlainType{PlainStep};

inline double StartX(long i) { return double(i % 1000); }
inline double StartSpeed(long i) { return 1 + double(i % 7) * 0.5; }
inline double StartPeriod(long i) { return double(30 + i % 60); }

// ---- Compiled step code ------------------------------------------------------------

inline VariableRef g_Variables[] = {{"ent_x", -1},      {"ent_hspeed", -1}, {"ent_timer", -1},
                             {"ent_period", -1}, {"ent_count", -1},  {nullptr, -1}};
enum { VAR_x, VAR_hspeed, VAR_timer, VAR_period, VAR_count };

inline void kwl_Object_ent_Step_0(CInstance* self, CInstance*) {
  const VariableRef& timer = g_Variables[VAR_timer];
  const VariableRef& x = g_Variables[VAR_x];
  const VariableRef& hspeed = g_Variables[VAR_hspeed];
  KwlValue scratch, scratch2;
  Kwl_AddSelfVarInt(self, timer, 1);
  Kwl_AddSelfVar(self, x, Kwl_PeekSelfVar(self, hspeed, &scratch));
  const RValue* xNow = Kwl_PeekSelfVar(self, x, &scratch);
  const bool high = RValue_CompareGtInt(xNow, 1000);
  if (high || RValue_CompareLtInt(xNow, 0)) {
    Kwl_SetSelfVarReal(self, x, high ? 1000.0 : 0.0);
    Kwl_MulSelfVarReal(self, hspeed, -1);
  }
  if (RValue_Compare(Kwl_PeekSelfVar(self, timer, &scratch), Kwl_PeekSelfVar(self, g_Variables[VAR_period], &scratch2),
                     false, 0) >= 0) {
    Kwl_SetSelfVarReal(self, timer, 0.0);
    Kwl_AddSelfVarInt(self, g_Variables[VAR_count], 1);
  }
}

// Object i of the plain side, at its start values.
inline PlainInstance* NewPlainInstance(const PlainType* type, long i) {
  auto* in = new PlainInstance{type, std::vector<Value>(NVARS)};
  in->vars[X] = Value::real(StartX(i));
  in->vars[HSPEED] = Value::real(StartSpeed(i));
  in->vars[TIMER] = Value::real(0);
  in->vars[PERIOD] = Value::real(StartPeriod(i));
  in->vars[COUNT] = Value::real(0);
  return in;
}

}  // namespace logic_scene
