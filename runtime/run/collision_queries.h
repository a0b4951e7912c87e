// Collision and position queries: which instances occupy a point, a rectangle,
// an ellipse or a line, the nearest and furthest instance, and instance counts.
// Rectangle and line queries search the spatial index when they can; the others
// scan candidates directly. Targets: -3 all, 0..99999 an object with its
// descendants, above 99999 an instance id. Main thread only; not reentrant.
#pragma once

#include <cstdint>

#include "runtime/run/spatial_index.h"
#include "runtime/sprite/instance_point_box.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_geometry.h"

class QkObjectBase;
struct RValue;

// Where list queries put every hit: a pointer value (kind 3) holding the
// instance. The builtins hand in their ds_list through this.
class CollisionList {
 public:
  virtual ~CollisionList() = default;
  virtual void Add(RValue* value) = 0;
};
// Appends the instance as a pointer value.
void CollisionList_AddInstance(CollisionList* list, CInstance* instance);

CInstance* Collision_Point(QkObjectBase* self, int32_t target, bool precise, bool notme, CollisionList* list,
                           float x, float y);
CInstance* Collision_Rectangle(QkObjectBase* self, int32_t tree, int32_t target, bool precise, bool notme,
                               CollisionList* list, float x1, float y1, float x2, float y2);
// The ellipse inscribed in the rectangle.
CInstance* Collision_Ellipse(QkObjectBase* self, int32_t target, bool precise, bool notme, CollisionList* list,
                             float x1, float y1, float x2, float y2);
CInstance* Collision_Line(QkObjectBase* self, int32_t tree, int32_t target, bool precise, bool notme,
                          CollisionList* list, float x1, float y1, float x2, float y2);
// Precise, no notme.
CInstance* Instance_Position(int32_t tree, int32_t target, CollisionList* list, float x, float y);

// What Collision_Point (tree 3) and Instance_Position answer for one instance
// named by its id (a target above 99999) without a list, in a running room:
// inline, for the callers that ask it for every candidate of an array (the
// game's sensor probes). The first takes the instance the id names (null when
// none), for callers that keep it.
inline CInstance* Collision_PointOnFoundInstance(CInstance* self, int32_t tree, CInstance* instance, bool precise,
                                                 bool notme, float x, float y) {
  constexpr uint32_t kGoneOrOff = INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROYED_KEPT;
  if (instance == nullptr || (instance->i_flags & kGoneOrOff) != 0 || (notme && instance == self)) return nullptr;
  if (!SpatialIndex_InTree(instance, tree) || Instance_PointMissesCurrentBox(instance, x, y)) return nullptr;
  return instance->CollisionPoint(x, y, precise) ? instance : nullptr;
}
inline CInstance* Collision_PointOnInstanceId(CInstance* self, int32_t tree, int32_t id, bool precise, bool notme,
                                              float x, float y) {
  if (notme && self != nullptr && self->i_id == id) return nullptr;
  return Collision_PointOnFoundInstance(self, tree, CInstance_Find(id), precise, notme, x, y);
}
int32_t Instance_Number(int32_t target);
CInstance* Instance_Nearest(int32_t target, float x, float y);
CInstance* Instance_Furthest(int32_t target, float x, float y);
