#include "runtime/run/builtins/point_probe.h"

#include "runtime/builtins/world_builtin_support.h"
#include "runtime/run/builtins/collision_builtins.h"
#include "runtime/run/collision_queries.h"
#include "runtime/run/room.h"
#include "runtime/value/array_ref.h"
#include "runtime/value/object_def.h"

namespace {

int64_t InstancePayload(int32_t id) { return int64_t((uint64_t(uint32_t(world_ref::kInstance)) << 32) | uint32_t(id)); }

void SetInstanceRef(RValue* result, int32_t id) {
  result->i64 = InstancePayload(id);
  result->flags = 0;
  result->kind = VALUE_REF;
}

// An element the kept path answers for: a reference to an instance id.
bool IsInstanceIdRef(const RValue& v) {
  return RValue_Kind(&v) == VALUE_REF && RValue_RefTag(&v) == world_ref::kInstance &&
         int32_t(uint32_t(uint64_t(v.i64))) >= kTargetFirstInstanceId;
}

}  // namespace

bool PointProbeTarget::Resolve() {
  m_count = -1;
  m_array = nullptr;
  if (g_RunRoom == nullptr || RValue_Kind(m_target) != VALUE_ARRAY || m_target->arr == nullptr) return false;
  const ArrayRef* array = m_target->arr;
  if (array->length > kMaxKept) return false;
  for (int32_t i = 0; i < array->length; ++i) {
    if (!IsInstanceIdRef(array->items[i])) return false;
  }
  for (int32_t i = 0; i < array->length; ++i) {
    const int64_t payload = array->items[i].i64;
    m_kept[i] = {payload, CInstance_Find(int32_t(uint32_t(uint64_t(payload))))};
  }
  m_array = array;
  m_count = array->length;
  m_edits = g_InstanceListEdits;
  return true;
}

bool PointProbeTarget::Current() {
  // Instances join and leave the id table only with an instance-list edit; the
  // elements themselves are compared as each test reads them.
  if (m_count >= 0 && m_edits == g_InstanceListEdits && g_RunRoom != nullptr && RValue_Kind(m_target) == VALUE_ARRAY &&
      m_target->arr == m_array && m_array->length == m_count) {
    return true;
  }
  return Resolve();
}

bool PointProbeTarget::KeptWithout(const CInstance* instance) {
  if (!Current()) return false;
  for (int32_t i = 0; i < m_count; ++i) {
    if (!Unchanged(i) || m_kept[i].instance == instance) return false;
  }
  return true;
}

// The element i as it was kept (a plain reference with the same tag and id).
bool PointProbeTarget::Unchanged(int32_t i) const {
  const RValue& v = m_array->items[i];
  return RValue_Kind(&v) == VALUE_REF && v.i64 == m_kept[i].payload;
}

void PointProbeTarget::InstancePosition(RValue* result, CInstance* self, float x, float y) {
  if (Current()) {
    const int32_t tree = SpatialIndex_TreeIndexFor(self);
    int32_t i = 0;
    for (; i < m_count && Unchanged(i); ++i) {
      if (CInstance* hit = Collision_PointOnFoundInstance(nullptr, tree, m_kept[i].instance, true, false, x, y)) {
        SetInstanceRef(result, hit->i_id);
        return;
      }
    }
    if (i == m_count) {
      SetInstanceRef(result, kInstanceNoone);
      return;
    }
    m_count = -1;
  }
  Collision_InstancePositionAt(result, self, x, y, m_target);
}

bool PointProbeTarget::PositionMeeting(CInstance* self, CInstance* other, float x, float y) {
  if (Current()) {
    int32_t i = 0;
    for (; i < m_count && Unchanged(i); ++i) {
      if (Collision_PointOnFoundInstance(nullptr, 3, m_kept[i].instance, true, false, x, y) != nullptr) return true;
    }
    if (i == m_count) return false;
    m_count = -1;
  }
  return Collision_PositionMeetingAt(self, other, x, y, m_target);
}
