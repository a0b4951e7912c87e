// What the killer tests share: a killer made by its object's Create event in
// the scene, the instances that creation made, and recording stand-ins for the
// scripts a killer's step calls.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/killers/killer.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/value/instance.h"

namespace killertest {

using namespace gametest;

inline std::string Text(const RValue* v) {
  if (RValue_Kind(v) == VALUE_UNDEFINED) return "undefined";
  if (RValue_Kind(v) == VALUE_BOOL) return RValue_ToBool(v) ? "true" : "false";
  const double r = RValue_ToReal(v) == 0 ? 0 : RValue_ToReal(v);  // -0 reads as 0
  char text[32];
  std::snprintf(text, sizeof text, "%g", r);
  return text;
}

inline RValue* Record(const char* what, RValue* result, int argc, RValue** args) {
  std::string call = what;
  for (int i = 0; i < argc; ++i) call += " " + Text(args[i]);
  Recorded().calls.push_back(call);
  return result;
}
inline RValue* RecordHurt(CInstance*, CInstance*, RValue* r, int argc, RValue** args) {
  return Record("hurt", r, argc, args);
}
inline RValue* RecordShake(CInstance*, CInstance*, RValue* r, int argc, RValue** args) {
  return Record("shake", r, argc, args);
}
inline RValue* RecordMove(CInstance*, CInstance*, RValue* r, int, RValue**) { return Record("move", r, 0, nullptr); }
inline RValue* RecordSpecial(CInstance*, CInstance*, RValue* r, int, RValue**) {
  return Record("special", r, 0, nullptr);
}

// Objects of the killers by the scene's character numbers.
inline int32_t ObjectOf(Character c) {
  switch (c) {
    case kExe: return 78;
    case kChaos: return 37;
    case kExetior: return 87;
    case kExeller: return 83;
    default: return -1;
  }
}

// The object indices of the live instances, in instance order, made after
// `after` (nullptr: all).
inline std::vector<int32_t> ObjectsAfter(CInstance* after) {
  std::vector<int32_t> objects;
  bool seen = after == nullptr;
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    if (seen && (i->i_flags & (INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYING)) == 0) objects.push_back(i->i_objindex);
    if (i == after) seen = true;
  }
  return objects;
}

inline int CountOf(int32_t object) {
  int n = 0;
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    if (i->i_objindex == object && (i->i_flags & (INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYING)) == 0) ++n;
  }
  return n;
}

inline CInstance* FirstOf(int32_t object) {
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    if (i->i_objindex == object && (i->i_flags & (INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYING)) == 0) return i;
  }
  return nullptr;
}

}  // namespace killertest
