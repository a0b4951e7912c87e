/*
 * Keeps the listed curves in one static vector, where the index is the curve's id and null marks a
 * free slot. The used count must match the number of filled slots, because CreateCurve grows the
 * table only when that count equals the size. Lookups by id go through GetCurve, which turns an id
 * out of range into null, while lookups by name scan the slots in order.
 */
#include "runtime/sequence/anim_curve_manager.h"

#include <algorithm>
#include <cstring>

#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_track.h"

namespace {

struct CurveTable {
  std::vector<CAnimCurve*> slots;
  int32_t used = 0;
};
CurveTable& Table() {
  static CurveTable table;
  return table;
}

}  // namespace

CAnimCurve* AnimCurveManager::CreateCurve() {
  CurveTable& t = Table();
  auto* curve = new CAnimCurve();
  // Growing first guarantees a free slot for the scan: sizes go 0, 1, 2, 4, and a full table of 4
  // becomes 8 with the new curve in slot 4.
  if (t.used == int32_t(t.slots.size())) t.slots.resize(t.used == 0 ? 1 : size_t(t.used) * 2, nullptr);
  for (size_t i = 0; i < t.slots.size(); ++i) {
    if (t.slots[i] == nullptr) {
      t.slots[i] = curve;
      curve->id = int32_t(i);
      ++t.used;
      return curve;
    }
  }
  delete curve;
  return nullptr;
}

bool AnimCurveManager::PlaceCurve(CAnimCurve* curve, int32_t id) {
  CurveTable& t = Table();
  if (curve == nullptr || id < 0) return false;
  // Grows just far enough: id 5 in a table of 2 slots makes 6, leaving slots 2 to 4 free for
  // CreateCurve.
  if (size_t(id) >= t.slots.size()) t.slots.resize(size_t(id) + 1, nullptr);
  if (t.slots[size_t(id)] != nullptr) return false;
  t.slots[size_t(id)] = curve;
  curve->id = id;
  ++t.used;
  return true;
}

CAnimCurve* AnimCurveManager::GetCurve(int32_t id) {
  const CurveTable& t = Table();
  if (id < 0 || size_t(id) >= t.slots.size()) return nullptr;
  return t.slots[size_t(id)];
}

void AnimCurveManager::DestroyCurve(CAnimCurve* curve) {
  // Comparing the slot with the pointer also stops a second destroy of a curve that scripts still
  // hold: its id is unchanged, but the slot is empty or belongs to another curve.
  if (curve == nullptr || GetCurve(curve->id) != curve) return;
  Table().slots[size_t(curve->id)] = nullptr;
  --Table().used;
  if (CSequenceBaseTrack* owner = curve->ownerTrack) {
    auto& list = owner->curves;
    list.erase(std::remove(list.begin(), list.end(), curve), list.end());
    curve->ownerTrack = nullptr;
  }
  // Scripts that still hold the curve keep it (its name and channels) until
  // their struct goes.
  SequenceScript_Dropped(curve);
}

bool AnimCurveManager::CurveExists(int32_t id) { return GetCurve(id) != nullptr; }

const char* AnimCurveManager::GetCurveName(int32_t id) {
  const CAnimCurve* curve = GetCurve(id);
  // The text belongs to the curve, so the pointer is good only while the curve lives and its name
  // is unchanged.
  return curve != nullptr && curve->hasName ? curve->name.c_str() : nullptr;
}

int32_t AnimCurveManager::FindCurveId(const char* name) {
  const CAnimCurve* curve = FindCurve(name);
  return curve != nullptr ? curve->id : -1;
}

CAnimCurve* AnimCurveManager::FindCurve(const char* name) {
  if (name == nullptr) return nullptr;
  // With duplicate names the lowest slot wins.
  for (CAnimCurve* curve : Table().slots)
    if (curve != nullptr && curve->hasName && std::strcmp(curve->name.c_str(), name) == 0) return curve;
  return nullptr;
}

int32_t AnimCurveManager::Capacity() { return int32_t(Table().slots.size()); }
int32_t AnimCurveManager::UsedCount() { return Table().used; }

void AnimCurveManager::Reserve(int32_t slots) {
  if (slots > Capacity()) Table().slots.resize(size_t(slots), nullptr);
}

void AnimCurveManager::Reset() {
  CurveTable& t = Table();
  for (CAnimCurve*& curve : t.slots) {
    delete curve;
    curve = nullptr;
  }
  t.slots.clear();
  t.used = 0;
}

void AnimCurveManager::ListIds(std::vector<int32_t>* out) {
  out->clear();
  const CurveTable& t = Table();
  for (size_t i = 0; i < t.slots.size(); ++i)
    if (t.slots[i] != nullptr) out->push_back(int32_t(i));
}
