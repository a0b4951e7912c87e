// Collision and position queries over the running room's instances.
#include "runtime/run/collision_queries.h"

#include <algorithm>
#include <cfloat>

#include "runtime/run/collision_room_access.h"
#include "runtime/run/spatial_index.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/value/rvalue.h"

namespace {

// Instances with one of these flags are invisible to the queries, counts and distance searches
// below.
constexpr uint32_t kGoneOrOff = INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROYED_KEPT;

enum class Shape { Point, Rectangle, Ellipse, Line };

// The state of one query, shared by the direct scan and the tree callback.
struct Query {
  // Null when the caller is not an instance; the notme test then excludes nothing.
  CInstance* self = nullptr;  // the caller when it is an instance
  int32_t tree = 3;           // 3: any tree
  int32_t target = kTargetAll;
  bool precise = false;
  bool notme = false;
  CollisionList* list = nullptr;
  Shape shape = Shape::Point;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Filled only when there is no list. With a list, hits go there and the query functions return
  // null.
  CInstance* result = nullptr;
};

// An object index matches instances of that object and of its descendants, while an instance id
// matches just the one instance.
bool TargetMatches(const CInstance* instance, int32_t target) {
  if (target == kTargetAll) return true;
  if (target >= kTargetFirstInstanceId) return instance->i_id == target;
  return instance->i_objindex == target || (instance->i_object != nullptr && instance->i_object->IsDescendantOf(target));
}

bool ShapeHits(CInstance* instance, const Query& q) {
  switch (q.shape) {
    case Shape::Point:
      return instance->CollisionPoint(q.x1, q.y1, q.precise);
    case Shape::Rectangle:
      return instance->CollisionRectangle(q.x1, q.y1, q.x2, q.y2, q.precise);
    case Shape::Ellipse:
      return instance->CollisionEllipse(q.x1, q.y1, q.x2, q.y2, q.precise);
    case Shape::Line:
      return instance->CollisionLine(q.x1, q.y1, q.x2, q.y2, q.precise);
  }
  return false;
}

// A hit: kept as the result (false: stop) or appended to the list (true: go on).
bool Hit(Query& q, CInstance* instance) {
  if (q.list == nullptr) {
    q.result = instance;
    return false;
  }
  CollisionList_AddInstance(q.list, instance);
  return true;
}

// Candidate test shared by both walks (target matching is the caller's).
bool Consider(Query& q, CInstance* instance) {
  // The cheap flag, caller and tree tests come before the shape test. Each rejection returns true,
  // which means "go on with the next candidate", not "hit".
  if ((instance->i_flags & kGoneOrOff) != 0) return true;
  if (q.notme && instance == q.self) return true;
  if (!SpatialIndex_InTree(instance, q.tree)) return true;
  if (!ShapeHits(instance, q)) return true;
  return Hit(q, instance);
}

// Walks just the instances the target can name, so no target matching is needed here. A negative
// target other than kTargetAll scans nothing.
CInstance* DirectScan(Query& q) {
  if (q.target == kTargetAll) {
    CollisionRoom_ForEachActive([&](CInstance* instance) { return Consider(q, instance); });
  } else if (q.target >= kTargetFirstInstanceId) {
    if (q.notme && q.self != nullptr && q.self->i_id == q.target) return nullptr;
    // There is a single candidate, so the go-on value is ignored and the hit is read from the
    // query.
    if (CInstance* instance = CInstance_Find(q.target)) Consider(q, instance);
  } else if (q.target >= 0) {
    const CObjectDef* object = Object_Get(q.target);
    if (object == nullptr) return nullptr;
    CollisionRoom_ForEachOfObject(object, [&](CInstance* instance) { return Consider(q, instance); });
  }
  return q.list == nullptr ? q.result : nullptr;
}

bool TreeCandidate(CInstance* instance, void* user) {
  Query& q = *static_cast<Query*>(user);
  if (instance == nullptr || !Object_IsInstance(instance)) return true;
  // The trees hold instances of many objects, so unlike the direct scan this walk has to filter by
  // target itself.
  if (!TargetMatches(instance, q.target)) return true;
  return Consider(q, instance);
}

CInstance* TreeSearch(Query& q) {
  // Queued index changes are applied first, so that the search sees instances where they are now.
  SpatialIndex_ProcessQueued();
  q.result = nullptr;
  // Tree 3 stands for the range 0 to 2, while tree 1 gives first = last = 1 and searches that tree
  // alone.
  const int32_t first = q.tree == 3 ? 0 : q.tree;
  const int32_t last = q.tree == 3 ? 2 : q.tree;
  for (int32_t t = first; t <= last; ++t) {
    bool completed;
    if (q.shape == Shape::Line) {
      completed = SpatialIndex_SearchSegment(t, q.x1, q.y1, q.x2, q.y2, TreeCandidate, &q);
    } else {
      // Callers may give the corners in any order, but the index needs minimum before maximum: x
      // from 50 to 10 becomes 10 to 50. The query keeps the corners as given for the shape test.
      const InstanceRTree::Rect rect{{std::min(q.x1, q.x2), std::min(q.y1, q.y2)},
                                     {std::max(q.x1, q.x2), std::max(q.y1, q.y2)}};
      completed = SpatialIndex_Search(t, rect, TreeCandidate, &q);
    }
    // A search cut short by a hit has its result, so the remaining trees are not searched.
    if (!completed) break;
  }
  return q.list == nullptr ? q.result : nullptr;
}

// Rectangle and line queries: the index decides between a tree search and a scan.
CInstance* IndexedQuery(Query& q) {
  if (g_RunRoom == nullptr) return nullptr;
  if (q.tree < 0 || q.tree > 3) return nullptr;
  // The answer 1 selects the trees and 2 the direct scan; with another answer the query finds
  // nothing.
  switch (SpatialIndex_PrepareObject(q.target, nullptr)) {
    case 1:
      return TreeSearch(q);
    case 2:
      return DirectScan(q);
    default:
      return nullptr;
  }
}

Query MakeQuery(QkObjectBase* self, int32_t tree, int32_t target, bool precise, bool notme, CollisionList* list,
                Shape shape, float x1, float y1, float x2, float y2) {
  Query q;
  q.self = Instance_Cast(self);
  q.tree = tree;
  q.target = target;
  q.precise = precise;
  q.notme = notme;
  q.list = list;
  q.shape = shape;
  q.x1 = x1;
  q.y1 = y1;
  q.x2 = x2;
  q.y2 = y2;
  return q;
}

// Compares squared distances from the instance's own position, not its bounding box, which orders
// them the same without a square root: offsets 3 and 4 give 25. The comparison passed in is
// strict, so on a tie the instance met first stays the best.
template <class Better>
CInstance* Extreme(int32_t target, float x, float y, float start, Better better) {
  if (g_RunRoom == nullptr) return nullptr;
  CInstance* best = nullptr;
  float bestDistance = start;
  auto consider = [&](CInstance* instance) {
    if ((instance->i_flags & kGoneOrOff) != 0) return true;
    const float dx = instance->i_x - x;
    const float dy = instance->i_y - y;
    const float d = dx * dx + dy * dy;
    if (better(d, bestDistance)) {
      bestDistance = d;
      best = instance;
    }
    // True in every case, since the extreme is known only after the whole walk.
    return true;
  };
  if (target == kTargetAll) {
    CollisionRoom_ForEachActive(consider);
  } else if (target >= 0 && target < kTargetFirstInstanceId) {
    const CObjectDef* object = Object_Get(target);
    if (object == nullptr) return nullptr;
    CollisionRoom_ForEachOfObject(object, consider);
  }
  return best;
}

}  // namespace

// The entry holds the raw instance pointer, not its id, so readers of the list must expect
// VALUE_PTR.
void CollisionList_AddInstance(CollisionList* list, CInstance* instance) {
  RValue value{};
  value.ptr = instance;
  value.flags = 0;
  value.kind = VALUE_PTR;
  list->Add(&value);
}

CInstance* Collision_Point(QkObjectBase* self, int32_t target, bool precise, bool notme, CollisionList* list,
                           float x, float y) {
  if (g_RunRoom == nullptr) return nullptr;
  // The shortcut for one instance returns its hit directly. With a list the normal scan is needed,
  // because the hit has to be appended.
  if (list == nullptr && target >= kTargetFirstInstanceId) {
    return Collision_PointOnInstanceId(Instance_Cast(self), 3, target, precise, notme, x, y);
  }
  // A point is stored as a rectangle whose corners coincide; the shape test reads only the first.
  Query q = MakeQuery(self, 3, target, precise, notme, list, Shape::Point, x, y, x, y);
  return DirectScan(q);
}

CInstance* Collision_Rectangle(QkObjectBase* self, int32_t tree, int32_t target, bool precise, bool notme,
                               CollisionList* list, float x1, float y1, float x2, float y2) {
  // The room and the tree number are checked in IndexedQuery, before the query touches the index.
  Query q = MakeQuery(self, tree, target, precise, notme, list, Shape::Rectangle, x1, y1, x2, y2);
  return IndexedQuery(q);
}

CInstance* Collision_Ellipse(QkObjectBase* self, int32_t target, bool precise, bool notme, CollisionList* list,
                             float x1, float y1, float x2, float y2) {
  // Ellipses go through the direct scan, so the room is checked here.
  if (g_RunRoom == nullptr) return nullptr;
  Query q = MakeQuery(self, 3, target, precise, notme, list, Shape::Ellipse, x1, y1, x2, y2);
  return DirectScan(q);
}

CInstance* Collision_Line(QkObjectBase* self, int32_t tree, int32_t target, bool precise, bool notme,
                          CollisionList* list, float x1, float y1, float x2, float y2) {
  Query q = MakeQuery(self, tree, target, precise, notme, list, Shape::Line, x1, y1, x2, y2);
  return IndexedQuery(q);
}

CInstance* Instance_Position(int32_t tree, int32_t target, CollisionList* list, float x, float y) {
  if (g_RunRoom == nullptr) return nullptr;
  if (list == nullptr && target >= kTargetFirstInstanceId) {
    // There is no calling instance, so nobody is excluded, and the test is always precise.
    return Collision_PointOnInstanceId(nullptr, tree, target, true, false, x, y);
  }
  Query q = MakeQuery(nullptr, tree, target, true, false, list, Shape::Point, x, y, x, y);
  return DirectScan(q);
}

CInstance* Instance_Nearest(int32_t target, float x, float y) {
  // Starting from FLT_MAX lets the first instance at an ordinary distance become the best.
  return Extreme(target, x, y, FLT_MAX, [](float d, float best) { return d < best; });
}

CInstance* Instance_Furthest(int32_t target, float x, float y) {
  // Starts below zero so that an instance exactly at the point, with distance 0, can still be
  // found.
  return Extreme(target, x, y, -1.0f, [](float d, float best) { return d > best; });
}

int32_t Instance_Number(int32_t target) {
  if (g_RunRoom == nullptr) return 0;
  int32_t n = 0;
  if (target == kTargetAll) {
    CollisionRoom_ForEachActive([&](CInstance* instance) {
      if ((instance->i_flags & kGoneOrOff) == 0) ++n;
      return true;
    });
    return n;
  }
  if (target >= kTargetFirstInstanceId) {
    const CInstance* instance = CInstance_Find(target);
    return instance != nullptr && (instance->i_flags & kGoneOrOff) == 0 ? 1 : 0;
  }
  const CObjectDef* object = target >= 0 ? Object_Get(target) : nullptr;
  if (object == nullptr) return 0;
  CollisionRoom_ForEachOfObject(object, [&](CInstance* instance) {
    // Instances with a pending object change are left out here, because the loop over changed
    // instances counts them by their current object. Counting them in both places would give 2 for
    // one instance.
    if ((instance->i_flags & (kGoneOrOff | INSTANCE_FLAG_OBJECT_CHANGED)) == 0) ++n;
    return true;
  });
  // Object changes and activations that the end-of-phase passes have not applied yet.
  for (int32_t i = 0;; ++i) {
    // The list has no count of its own here; a null entry marks its end.
    CInstance* entry = Run_GetChangedObjectInstance(i);
    if (entry == nullptr) break;
    CInstance* instance = Instance_Cast(Instance_AsObject(entry));
    if (instance != nullptr && (instance->i_flags & kGoneOrOff) == 0 && TargetMatches(instance, target)) ++n;
  }
  for (int32_t i = 0; i < ActivationChangeSet_Count(); ++i) {
    CInstance* instance = Instance_Cast(Instance_AsObject(ActivationChangeSet_At(i)));
    if (instance == nullptr) continue;
    const uint32_t f = instance->i_flags;
    // Counts instances that are active again by their flags but still sit in the deactivated list.
    // Pending deactivations fail the flag test.
    if ((f & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0 && (f & kGoneOrOff) == 0 && TargetMatches(instance, target)) ++n;
  }
  return n;
}
