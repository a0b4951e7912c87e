/*
 * Answers point tests by the cheapest route that still holds. In a held sweep HeldFacts builds a
 * table of boxes once and Met tests against it; outside a sweep the instances found by Resolve are
 * tested one by one; whatever neither can handle goes to the general collision functions. Current
 * guards the first two routes by running Resolve again when the snapshot no longer fits. An
 * m_count of -1 means there is no snapshot and an m_factsTree of -1 means there are no facts, so
 * the arrays behind them may be read only when these are not negative.
 */
#include "runtime/run/builtins/point_probe.h"

#include "runtime/builtins/world_builtin_support.h"
#include "runtime/run/builtins/collision_builtins.h"
#include "runtime/run/collision_queries.h"
#include "runtime/run/room.h"
#include "runtime/value/array_ref.h"
#include "runtime/value/object_def.h"

namespace {

// The tag fills the upper 32 bits and the id the lower 32. The id goes through uint32_t first
// because a negative one would otherwise be sign-extended over the tag: -1 must become 0xFFFFFFFF
// in the low half alone.
int64_t InstancePayload(int32_t id) { return int64_t((uint64_t(uint32_t(world_ref::kInstance)) << 32) | uint32_t(id)); }

// Writes the fields directly and frees nothing, so result must not own a value when it is passed
// in.
void SetInstanceRef(RValue* result, int32_t id) {
  result->i64 = InstancePayload(id);
  result->flags = 0;
  result->kind = VALUE_REF;
}

// An element the kept path answers for: a reference to an instance id.
bool IsInstanceIdRef(const RValue& v) {
  // The low half is read back as a signed number, so a negative special value fails the range test
  // instead of passing as a huge id.
  return RValue_Kind(&v) == VALUE_REF && RValue_RefTag(&v) == world_ref::kInstance &&
         int32_t(uint32_t(uint64_t(v.i64))) >= kTargetFirstInstanceId;
}

}  // namespace

bool PointProbeTarget::Resolve() {
  // Cleared before any check, so every early return leaves no snapshot behind. The facts go too,
  // because they are indexed by position in m_kept.
  m_count = -1;
  m_factsTree = -1;
  m_array = nullptr;
  if (g_RunRoom == nullptr || RValue_Kind(m_target) != VALUE_ARRAY || m_target->arr == nullptr) return false;
  const ArrayRef* array = m_target->arr;
  if (array->length > kMaxKept) return false;
  // All elements are checked before one is kept. A single element of another sort sends the whole
  // array to the general path, since a partial snapshot could not tell which element is met first.
  for (int32_t i = 0; i < array->length; ++i) {
    if (!IsInstanceIdRef(array->items[i])) return false;
  }
  for (int32_t i = 0; i < array->length; ++i) {
    const int64_t payload = array->items[i].i64;
    // An id that names nothing is kept with a null instance, so positions in m_kept stay equal to
    // positions in the array.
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

// False also when an element was overwritten, as the snapshot then no longer says what the array
// names. An empty array gives true.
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

const PointProbeTarget::Facts* PointProbeTarget::HeldFacts(int32_t tree) {
  // Null tells the caller to test the instances one by one, reading their state afresh.
  if (!m_held) return nullptr;
  if (m_factsTree == tree) return m_facts;
  m_factsSelf = nullptr;
  // Checked once for the sweep, because Met reads m_facts without looking at the array again.
  for (int32_t i = 0; i < m_count; ++i) {
    if (!Unchanged(i)) return nullptr;
  }
  constexpr uint32_t kGoneOrOff = INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROYED_KEPT;
  // With the option on, a box from 10 to 20 gets a right limit of 21, so 20.5 goes on to the full
  // test and 21 misses; with it off, 20 already misses.
  const float e = Options_Flag(kOptionCollisionMode) ? 1.0f : 0.0f;
  for (int32_t i = 0; i < m_count; ++i) {
    CInstance* instance = m_kept[i].instance;
    Facts& f = m_facts[i];
    f = {Answer::Never, 0, 0, 0, 0};
    if (instance == nullptr || (instance->i_flags & kGoneOrOff) != 0 || !SpatialIndex_InTree(instance, tree)) continue;
    // Where the quick miss applies it applies at every test of the sweep (see
    // Instance_PointMissesCurrentBox); elsewhere the whole test runs each time.
    const CSprite* sprite = Sprite_Get(instance->i_spriteindex);
    // In these cases the stored box cannot settle a miss: it is out of date, or the shape comes
    // from a separate mask or a skeleton.
    if ((instance->i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0 || instance->i_maskindex >= 0 ||
        instance->i_maskskeleton != nullptr || (sprite != nullptr && sprite->collisionKind == SPRITE_COLLISION_SKELETON)) {
      f.answer = Answer::Whole;
      continue;
    }
    const float* box = instance->i_bbox;
    f = {Answer::Box, box[0], box[1], box[2] + e, box[3] + e};
  }
  // Set after the last entry is filled, so a non-negative value vouches for the whole table.
  m_factsTree = tree;
  return m_facts;
}

// The first kept instance met at (x, y), from the held facts.
CInstance* PointProbeTarget::Met(int32_t tree, float x, float y) {
  for (int32_t i = 0; i < m_count; ++i) {
    const Facts& f = m_facts[i];
    if (f.answer == Answer::Never) continue;
    CInstance* instance = m_kept[i].instance;
    if (f.answer == Answer::Whole) {
      if (Collision_PointOnFoundInstance(nullptr, tree, instance, true, false, x, y) != nullptr) return instance;
      continue;
    }
    // The left and top edges count as inside, the right and bottom ones as outside. Passing this
    // test is not yet a hit; CollisionPoint decides.
    if (x >= f.right || x < f.left || y >= f.bottom || y < f.top) continue;
    if (instance->CollisionPoint(x, y, true)) return instance;
  }
  return nullptr;
}

void PointProbeTarget::InstancePosition(RValue* result, CInstance* self, float x, float y) {
  if (Current()) {
    const int32_t tree = SpatialIndex_TreeIndexFor(self);
    if (HeldFacts(tree) != nullptr) {
      const CInstance* hit = Met(tree, x, y);
      SetInstanceRef(result, hit != nullptr ? hit->i_id : kInstanceNoone);
      return;
    }
    int32_t i = 0;
    // Each element is compared just before its instance is tested, so a hit is accepted only if
    // everything up to it is as it was kept.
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
    // An element changed midway. The snapshot is dropped so that the next call resolves again, and
    // this call is answered from the start by the general path.
    m_count = -1;
  }
  Collision_InstancePositionAt(result, self, x, y, m_target);
}

// The tree depends on self, so the shortcut needs the same self as the facts were built for;
// another self takes the longer way and looks its tree up.
CInstance* PointProbeTarget::InstancePositionMet(CInstance* self, float x, float y) {
  // Held, nothing the first test looked at can have changed since.
  if (m_held && m_factsTree >= 0 && self == m_factsSelf) return Met(m_factsTree, x, y);
  if (Current()) {
    const int32_t tree = SpatialIndex_TreeIndexFor(self);
    if (HeldFacts(tree) != nullptr) {
      m_factsSelf = self;
      return Met(tree, x, y);
    }
  }
  RValue answer;
  InstancePosition(&answer, self, x, y);
  const int32_t id = int32_t(uint32_t(uint64_t(answer.i64)));
  // The general path may leave something other than a reference, so the kind is checked before the
  // low half is trusted as an id.
  return RValue_Kind(&answer) == VALUE_REF && id != kInstanceNoone ? CInstance_Find(id) : nullptr;
}

// Works on tree 3 whatever self is. A sweep that mixes this with instance tests on another tree
// rebuilds the facts at each switch.
bool PointProbeTarget::PositionMeeting(CInstance* self, CInstance* other, float x, float y) {
  if (m_held && m_factsTree == 3) return Met(3, x, y) != nullptr;
  if (Current()) {
    if (HeldFacts(3) != nullptr) return Met(3, x, y) != nullptr;
    int32_t i = 0;
    for (; i < m_count && Unchanged(i); ++i) {
      if (Collision_PointOnFoundInstance(nullptr, 3, m_kept[i].instance, true, false, x, y) != nullptr) return true;
    }
    if (i == m_count) return false;
    m_count = -1;
  }
  return Collision_PositionMeetingAt(self, other, x, y, m_target);
}
