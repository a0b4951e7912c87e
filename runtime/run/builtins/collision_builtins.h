// Collision query builtins: which instances or tilemap cells a point, a
// rectangle, a circle, an ellipse, a line or the calling instance moved to a
// place would touch, singly or into a ds_list (optionally ordered by distance).
// The instance side is the run loop's collision queries; tilemaps are tested by
// the world's tilemap collision.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/builtins/builtin_rows.h"

class QkObjectBase;
class CollisionList;
struct RValue;

extern const BuiltinRow kCollisionBuiltins[];
extern const size_t kCollisionBuiltinCount;

// The place core: self moved to (x, y) against the target (an object, instance,
// all, a tilemap reference, or an array of them). Without a list: the payload of
// the first instance or tilemap reference met, or -1. With a list every hit is
// collected and -1 is returned. errorName heads the foreign-handle error.
int64_t Instance_PlaceTarget(QkObjectBase* self, const RValue* target, float x, float y, CollisionList* list,
                             const char* errorName = "Collision test");
