#include "runtime/rollback/state/instance_record.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "runtime/script/variable_ids.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace Rollback {

namespace {

// Flags that describe where the instance sits in engine lists, not its state.
constexpr uint32_t kUnsavedFlags = INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_TREE;

// The record's float fields 4 to 32 (bounding box in left, right, top, bottom order).
template <typename Visit>
void FloatFields(CInstance* i, Visit visit) {
  for (float* f : {&i->i_sequencepos, &i->i_sequenceposprevious, &i->i_sequencespeed, &i->i_imageindex,
                   &i->i_imagespeed, &i->i_imagescalex, &i->i_imagescaley, &i->i_imageangle, &i->i_imagealpha}) {
    visit(f);
  }
}
template <typename Visit>
void MotionFields(CInstance* i, Visit visit) {
  for (float* f : {&i->i_depth, &i->i_x, &i->i_y, &i->i_xstart, &i->i_ystart, &i->i_xprevious, &i->i_yprevious,
                   &i->i_direction, &i->i_speed, &i->i_friction, &i->i_gravitydir, &i->i_gravity, &i->i_hspeed,
                   &i->i_vspeed, &i->i_bbox[0], &i->i_bbox[2], &i->i_bbox[1], &i->i_bbox[3]}) {
    visit(f);
  }
}

}  // namespace

bool WriteInstanceRecord(StateWriter& out, ValueWriter& values, CInstance* instance) {
  if (instance->i_flags & INSTANCE_FLAG_BBOX_DIRTY) instance->ComputeBoundingBox(false);
  out.U32(instance->i_flags & ~kUnsavedFlags);
  out.S32(instance->i_objindex);
  out.S32(instance->i_spriteindex);
  FloatFields(instance, [&](float* f) { out.F32(*f); });
  out.U32(instance->i_imageblend);
  out.S32(instance->i_maskindex);
  MotionFields(instance, [&](float* f) { out.F32(*f); });
  out.S32((instance->i_flags & INSTANCE_FLAG_PERSISTENT) ? 1 : 0);
  for (int32_t alarm : instance->i_timer) out.S32(alarm);
  const CPathAndTimeline* path = instance->i_pathtimeline;
  out.S32(path != nullptr ? 1 : 0);
  if (path != nullptr) {
    out.S32(path->pathIndex);
    out.F32(path->pathPosition);
    out.F32(path->pathPositionPrevious);
    out.F32(path->pathSpeed);
    out.F32(path->pathScale);
    out.F32(path->pathOrientation);
    out.S32(path->pathEndAction);
    out.F32(path->pathOriginX);
    out.F32(path->pathOriginY);
    out.S32(path->timelineIndex);
    out.F32(path->timelinePositionPrevious);
    out.F32(path->timelinePosition);
    out.F32(path->timelineSpeed);
  }
  out.S16(static_cast<int16_t>(instance->i_mousestate));
  out.F32(instance->i_lastframecount);

  // Variables by name, in ascending id order; the count is patched afterwards.
  size_t countAt = out.Position();
  out.S32(0);
  values.SetRoot(instance);
  const VariableMap* map = instance->m_variables;
  if (map == nullptr) return true;
  // Records never nest, so one list serves every record of the thread.
  static thread_local std::vector<std::pair<int32_t, const RValue*>> set;
  set.clear();
  for (int32_t e = 0; e < map->capacity; e++) {
    const VariableMapEntry& entry = map->entries[e];
    if (entry.hash != 0 && entry.slot != nullptr && !RValue_IsUnset(entry.slot)) set.emplace_back(entry.id, entry.slot);
  }
  std::sort(set.begin(), set.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [id, slot] : set) {
    out.String(Variable_GetName(id));
    if (!values.Write(out, *slot)) return false;
  }
  out.PatchS32(countAt, static_cast<int32_t>(set.size()));
  return true;
}

bool ReadInstanceRecord(StateReader& in, ValueReader& values, CInstance* instance, bool isNew, bool detached) {
  uint32_t flags = 0;
  int32_t objectIndex = 0, sprite = 0, mask = 0, persistent = 0, hasPath = 0;
  if (!in.U32(&flags) || !in.S32(&objectIndex) || !in.S32(&sprite)) return false;
  if (isNew && !Object_Exists(objectIndex)) {
    return in.Fail("Saved state is damaged: an instance of object " + std::to_string(objectIndex) +
                   ", which this game does not have.");
  }
  float floats[9], motion[18];
  for (float& f : floats) in.F32(&f);
  uint32_t blend = 0;
  in.U32(&blend);
  in.S32(&mask);
  for (float& f : motion) in.F32(&f);
  in.S32(&persistent);
  int32_t timers[12] = {};
  for (int32_t& t : timers) in.S32(&t);
  if (!in.S32(&hasPath)) return false;
  if (hasPath != 0 && hasPath != 1) return in.Fail("Saved state is damaged: path flag " + std::to_string(hasPath) + ".");
  CPathAndTimeline path;
  if (hasPath) {
    in.S32(&path.pathIndex);
    in.F32(&path.pathPosition);
    in.F32(&path.pathPositionPrevious);
    in.F32(&path.pathSpeed);
    in.F32(&path.pathScale);
    in.F32(&path.pathOrientation);
    in.S32(&path.pathEndAction);
    in.F32(&path.pathOriginX);
    in.F32(&path.pathOriginY);
    in.S32(&path.timelineIndex);
    in.F32(&path.timelinePositionPrevious);
    in.F32(&path.timelinePosition);
    in.F32(&path.timelineSpeed);
  }
  int16_t mouse = 0;
  float lastImageNumber = 0;
  int32_t count = 0;
  in.S16(&mouse);
  in.F32(&lastImageNumber);
  if (!in.S32(&count)) return false;
  // Each entry takes at least a NUL and a kind word.
  if (count < 0 || static_cast<size_t>(count) > in.Remaining() / 5) {
    return in.Fail("Saved state is damaged: " + std::to_string(count) + " variables do not fit the " +
                   std::to_string(in.Remaining()) + " bytes left.");
  }
  // Read every variable before changing the instance, so a damaged record
  // leaves it as it was.
  // Names stay in the state's bytes; records never nest, so one list serves
  // every record of the thread.
  static thread_local std::vector<std::pair<const char*, RValue>> variables;
  variables.clear();
  values.SetRoot(instance);
  bool ok = true;
  for (int32_t v = 0; v < count && ok; v++) {
    const char* name = "";
    RValue value;
    RValue_SetUndefined(&value);
    ok = in.Text(&name) && values.Read(in, &value);
    if (ok && *name == '\0') ok = in.Fail("Saved state is damaged: a variable has no name.");
    variables.emplace_back(name, value);
  }
  if (!ok) {
    for (auto& [name, value] : variables) RValue_Free(&value);
    return false;
  }

  // Binding to the object first: it sets flags from the object, which the
  // saved ones then replace.
  if (isNew) instance->SetObjectIndex(objectIndex, !detached && (flags & INSTANCE_FLAG_DEACTIVATED) == 0);
  instance->i_flags = (instance->i_flags & kUnsavedFlags) | (flags & ~kUnsavedFlags);
  if (persistent) {
    instance->i_flags |= INSTANCE_FLAG_PERSISTENT;
  } else {
    instance->i_flags &= ~INSTANCE_FLAG_PERSISTENT;
  }
  instance->i_spriteindex = sprite;
  int32_t k = 0;
  FloatFields(instance, [&](float* f) { *f = floats[k++]; });
  instance->i_imageblend = blend;
  instance->i_maskindex = mask;
  k = 0;
  MotionFields(instance, [&](float* f) { *f = motion[k++]; });
  std::copy(std::begin(timers), std::end(timers), instance->i_timer);
  if (hasPath) {
    if (instance->i_pathtimeline == nullptr) instance->i_pathtimeline = new CPathAndTimeline();
    float position = path.pathPosition, previous = path.pathPositionPrevious;
    *instance->i_pathtimeline = path;
    instance->SetPathPosition(position);
    instance->SetPathPositionPrevious(previous);
  }
  instance->i_mousestate = static_cast<uint16_t>(mouse);
  instance->i_lastframecount = lastImageNumber;
  // Records of one object list the same names in the same order: the id found
  // for a name at a place serves the next record while the name there matches.
  static thread_local std::vector<std::pair<std::string, int32_t>> known;
  for (size_t v = 0; v < variables.size(); v++) {
    auto& [name, value] = variables[v];
    if (v >= known.size()) known.emplace_back();
    if (known[v].first != name) known[v] = {name, Variable_GetOrAddId(name)};
    instance->AddValueMemberById(known[v].second, &value, 0);
    RValue_Free(&value);
  }
  variables.clear();
  return true;
}

}  // namespace Rollback
