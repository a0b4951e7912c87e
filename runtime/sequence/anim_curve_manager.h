// The global curve table: a curve's id is its slot index, and that id is what
// scripts and keys hold. Listed curves are owned by the table until destroyed.
#pragma once

#include <cstdint>
#include <vector>

class CAnimCurve;

struct AnimCurveManager {
  // A new curve in the lowest empty slot (the table doubles when full).
  static CAnimCurve* CreateCurve();
  // Lists a curve built elsewhere in slot `id`, growing the table to hold it;
  // false (and nothing taken) when the slot is taken.
  static bool PlaceCurve(CAnimCurve* curve, int32_t id);
  static CAnimCurve* GetCurve(int32_t id);
  // Empties the curve's slot and deletes it; nothing for null or unlisted ones.
  static void DestroyCurve(CAnimCurve* curve);
  static bool CurveExists(int32_t id);
  static const char* GetCurveName(int32_t id);
  static int32_t FindCurveId(const char* name);
  static CAnimCurve* FindCurve(const char* name);
  static int32_t Capacity();
  static int32_t UsedCount();
  // Grows the table to at least `slots` slots (the ACRV chunk's count).
  static void Reserve(int32_t slots);
  // Deletes every listed curve and empties the table.
  static void Reset();

  // Asset lookup: first exact name, whether an id names a curve, its name, every id.
  static int32_t Find(const char* name) { return FindCurveId(name); }
  static bool Exists(int32_t id) { return CurveExists(id); }
  static const char* GetName(int32_t id) { return GetCurveName(id); }
  static void ListIds(std::vector<int32_t>* out);
};
