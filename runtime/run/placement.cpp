// Placement tests (what self would touch standing at x, y) and the move helpers
// built on them. Self is moved there for the duration of a test and put back.
#include <algorithm>
#include <cmath>

#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/collision_queries.h"
#include "runtime/run/collision_room_access.h"
#include "runtime/run/spatial_index.h"
#include "runtime/script/code_error.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/platform/real_to_int.h"

namespace {

constexpr uint32_t kGoneOrOff = INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROYED_KEPT;
constexpr float kPi = 3.1415927f;

CInstance* SelfInstance(QkObjectBase* self) {
  CInstance* instance = Instance_Cast(self);
  if (instance == nullptr) Code_Error("current self is not an instance");
  return instance;
}

bool TargetMatches(const CInstance* instance, int32_t target) {
  if (target == kTargetAll) return true;
  if (target >= kTargetFirstInstanceId) return instance->i_id == target;
  return instance->i_objindex == target || (instance->i_object != nullptr && instance->i_object->IsDescendantOf(target));
}

// Whole-number rounding with ties to even (the current rounding mode's default).
float RoundEven(float v) { return std::nearbyint(v); }

enum class Mode { Place, Empty, Free };

// The state of one placement search, shared with the tree callback.
struct Placement {
  CInstance* self;
  int32_t target;
  CollisionList* list;
  Mode mode;
  CInstance* result = nullptr;
  bool blocked = false;  // Empty and Free: an obstacle was found
};

// Tests a candidate against self: Empty and Free stop at the first hit, Place
// keeps the first or lists them all. False stops the search.
bool Collide(Placement& p, CInstance* candidate, bool refreshBoxes) {
  if (!candidate->CollisionInstance(p.self, refreshBoxes)) return true;
  if (p.mode != Mode::Place) {
    p.blocked = true;
    return false;
  }
  if (p.list == nullptr) {
    p.result = candidate;
    return false;
  }
  CollisionList_AddInstance(p.list, candidate);
  return true;
}

bool PlacementCandidate(CInstance* candidate, void* user) {
  Placement& p = *static_cast<Placement*>(user);
  if (candidate == nullptr || !Object_IsInstance(candidate)) return true;
  if ((candidate->i_flags & kGoneOrOff) != 0) return true;
  if (candidate == p.self || candidate->i_id == p.self->i_id) return true;
  if (p.mode == Mode::Free) {
    if ((candidate->i_flags & INSTANCE_FLAG_SOLID) == 0) return true;
  } else if (!TargetMatches(candidate, p.target)) {
    return true;
  }
  return Collide(p, candidate, false);
}

void SearchAroundSelf(Placement& p) {
  SpatialIndex_Search(SpatialIndex_TreeIndexFor(p.self), SpatialIndex_RectOf(p.self), PlacementCandidate, &p);
}

// Tree search with self moved to x, y and its box brought up to date.
void SearchTreeAt(Placement& p, float x, float y) {
  SpatialIndex_ProcessQueued();
  p.self->SetPosition(x, y);
  p.self->UpdateBoundingBox(true);
  SearchAroundSelf(p);
}

// Direct test of one candidate (boxes refreshed); false stops the walk.
bool DirectCandidate(Placement& p, CInstance* candidate) {
  if ((candidate->i_flags & kGoneOrOff) != 0) return true;
  if (SpatialIndex_TreeIndexFor(candidate) != SpatialIndex_TreeIndexFor(p.self)) return true;
  return Collide(p, candidate, true);
}

void DirectWalk(Placement& p) {
  if (p.target >= kTargetFirstInstanceId) {
    if (CInstance* instance = CInstance_Find(p.target)) DirectCandidate(p, instance);
  } else if (p.target >= 0) {
    if (const CObjectDef* object = Object_Get(p.target)) {
      CollisionRoom_ForEachOfObject(object, [&](CInstance* instance) { return DirectCandidate(p, instance); });
    }
  } else if (p.target == kTargetAll) {
    CollisionRoom_ForEachActive([&](CInstance* instance) { return DirectCandidate(p, instance); });
  }
}

// The instance asked about goes back where it was however the question ends:
// a box computed for a place out of range raises. With a box kept, the box
// computed there is undone as well.
class AskedAt {
 public:
  explicit AskedAt(CInstance* self) : m_self(self), m_x(self->i_x), m_y(self->i_y) {}
  ~AskedAt() {
    m_self->SetPosition(m_x, m_y);
    if (m_boxKept) std::copy(m_box, m_box + 4, m_self->i_bbox);
  }
  AskedAt(const AskedAt&) = delete;
  AskedAt& operator=(const AskedAt&) = delete;
  void KeepBox() {
    std::copy(m_self->i_bbox, m_self->i_bbox + 4, m_box);
    m_boxKept = true;
  }

 private:
  CInstance* m_self;
  float m_x, m_y;
  float m_box[4] = {0, 0, 0, 0};
  bool m_boxKept = false;
};

CInstance* PlaceTest(CInstance* self, int32_t target, CollisionList* list, float x, float y) {
  if (g_RunRoom == nullptr) return nullptr;
  const int32_t how = SpatialIndex_PrepareObject(target, nullptr);
  if (how == -1) return nullptr;
  Placement p{self, target, list, Mode::Place};
  if (how == 1) {
    SpatialIndex_ProcessQueued();
    if ((self->i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) self->ComputeBoundingBox(true);
    AskedAt asked(self);
    asked.KeepBox();
    self->SetPosition(x, y);
    if ((self->i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) self->ComputeBoundingBox(false);
    SearchAroundSelf(p);
  } else {
    const AskedAt asked(self);
    self->SetPosition(x, y);
    DirectWalk(p);
  }
  return list == nullptr ? p.result : nullptr;
}

bool EmptyTest(CInstance* self, int32_t target, float x, float y) {
  if (g_RunRoom == nullptr) return true;
  const int32_t how = SpatialIndex_PrepareObject(target, nullptr);
  Placement p{self, target, nullptr, Mode::Empty};
  const AskedAt asked(self);
  if (how == 1) {
    SearchTreeAt(p, x, y);
  } else {
    self->SetPosition(x, y);
    DirectWalk(p);
  }
  return !p.blocked;
}

bool FreeTest(CInstance* self, float x, float y) {
  if (g_RunRoom == nullptr) return true;
  Placement p{self, kTargetAll, nullptr, Mode::Free};
  const AskedAt asked(self);
  if (!g_RollbackManagedChecks) {
    SearchTreeAt(p, x, y);
  } else {
    // Managed instances stay out of the trees during rollback games.
    self->SetPosition(x, y);
    const int32_t tree = SpatialIndex_TreeIndexFor(self);
    CollisionRoom_ForEachActive([&](CInstance* candidate) {
      if ((candidate->i_flags & INSTANCE_FLAG_SOLID) == 0 || candidate == self) return true;
      if (SpatialIndex_TreeIndexFor(candidate) != tree) return true;
      if (candidate->CollisionInstance(self, true)) {
        p.blocked = true;
        return false;
      }
      return true;
    });
  }
  return !p.blocked;
}

bool FreeAt(CInstance* self, bool all, float x, float y) {
  return all ? EmptyTest(self, kTargetAll, x, y) : FreeTest(self, x, y);
}

// Unit steps along a direction (degrees, y up); no distance limit means 1000 steps.
struct Steps {
  int32_t count;
  float dx, dy;
};

// The longest walk a contact or outside move takes: far beyond any room, and
// short enough that a huge distance (a bad script value) cannot hold the game
// for seconds of collision tests.
constexpr int32_t kMaxSteps = 65536;

Steps StepsAlong(float direction, float maxDistance) {
  const float a = direction * kPi / 180.0f;
  const int32_t count = maxDistance <= 0 ? 1000 : std::min(Real_ToInt32(RoundEven(maxDistance)), kMaxSteps);
  return Steps{count, std::cos(a), -std::sin(a)};
}

}  // namespace

CInstance* CInstance::InstancePlace(QkObjectBase* self, int32_t target, CollisionList* list, float x, float y) {
  CInstance* instance = SelfInstance(self);
  return instance != nullptr ? PlaceTest(instance, target, list, x, y) : nullptr;
}

bool CInstance::PlaceMeeting(QkObjectBase* self, int32_t target, float x, float y) {
  return InstancePlace(self, target, nullptr, x, y) != nullptr;
}

bool CInstance::PlaceEmpty(QkObjectBase* self, int32_t target, float x, float y) {
  CInstance* instance = SelfInstance(self);
  return instance != nullptr ? EmptyTest(instance, target, x, y) : true;
}

bool CInstance::PlaceFree(QkObjectBase* self, float x, float y) {
  CInstance* instance = SelfInstance(self);
  return instance != nullptr ? FreeTest(instance, x, y) : true;
}

void CInstance::MoveContact(QkObjectBase* self, bool all, float direction, float maxDistance) {
  CInstance* s = SelfInstance(self);
  if (s == nullptr) return;
  const Steps steps = StepsAlong(direction, maxDistance);
  if (!FreeAt(s, all, s->i_x, s->i_y)) return;
  for (int32_t i = 0; i < steps.count; ++i) {
    const float nx = s->i_x + steps.dx, ny = s->i_y + steps.dy;
    // A step that is no number, or too small to change the position, changes
    // nothing after it either.
    if (!std::isfinite(nx) || !std::isfinite(ny) || (nx == s->i_x && ny == s->i_y)) break;
    if (!FreeAt(s, all, nx, ny)) break;
    s->SetPosition(nx, ny);
  }
}

void CInstance::MoveOutside(QkObjectBase* self, bool all, float direction, float maxDistance) {
  CInstance* s = SelfInstance(self);
  if (s == nullptr) return;
  const Steps steps = StepsAlong(direction, maxDistance);
  for (int32_t i = 0; i < steps.count && !FreeAt(s, all, s->i_x, s->i_y); ++i) {
    const float nx = s->i_x + steps.dx, ny = s->i_y + steps.dy;
    // A step that is no number, or too small to change the position, changes
    // nothing after it either.
    if (!std::isfinite(nx) || !std::isfinite(ny) || (nx == s->i_x && ny == s->i_y)) break;
    s->SetPosition(nx, ny);
  }
}

void CInstance::MoveBounce(QkObjectBase* self, bool advanced, bool all) {
  CInstance* s = SelfInstance(self);
  if (s == nullptr) return;
  bool contact = false;
  if (!FreeAt(s, all, s->i_x, s->i_y)) {
    s->SetPosition(s->i_xprevious, s->i_yprevious);
    contact = true;
  }
  const float x = s->i_x, y = s->i_y;
  if (!advanced) {
    const bool h = FreeAt(s, all, x + s->i_hspeed, y);
    const bool v = FreeAt(s, all, x, y + s->i_vspeed);
    const bool hv = FreeAt(s, all, x + s->i_hspeed, y + s->i_vspeed);
    if ((!h && !v) || (h && v && !hv)) {
      s->SetHSpeed(-s->i_hspeed);
      s->SetVSpeed(-s->i_vspeed);
    } else if (!h) {
      s->SetHSpeed(-s->i_hspeed);
    } else if (!v) {
      s->SetVSpeed(-s->i_vspeed);
    }
    return;
  }
  const float d = RoundEven(s->i_direction / 10.0f) * 10.0f;
  const float speed = s->i_speed;
  auto freeToward = [&](float angle) {
    const float r = angle * kPi / 180.0f;
    return FreeAt(s, all, x + std::cos(r) * speed, y - std::sin(r) * speed);
  };
  float e = d, g = d;
  for (int32_t i = 1; i <= 35; ++i) {
    e = d - 10.0f * float(i);
    if (freeToward(e)) break;
    contact = true;
  }
  for (int32_t i = 1; i <= 35; ++i) {
    g = d + 10.0f * float(i);
    if (freeToward(g)) break;
    contact = true;
  }
  if (contact) s->SetDirection(e + g + 180.0f - d);
}

void CInstance::MoveSnap(QkObjectBase* self, float hsnap, float vsnap) {
  CInstance* s = SelfInstance(self);
  if (s == nullptr) return;
  float x = s->i_x, y = s->i_y;
  if (hsnap > 0) x = RoundEven(x / hsnap) * hsnap;
  if (vsnap > 0) y = RoundEven(y / vsnap) * vsnap;
  s->SetPosition(x, y);
}

void CInstance::MoveTowardsPoint(QkObjectBase* self, float x, float y, float speed) {
  CInstance* s = SelfInstance(self);
  if (s == nullptr) return;
  s->SetHSpeed(x - s->i_x);
  s->SetVSpeed(y - s->i_y);
  s->SetSpeed(speed);
}
