// Collision query builtins: which instances or tilemap cells a point, a
// rectangle, a circle, an ellipse, a line or the calling instance moved to a
// place would touch, singly or into a ds_list (optionally ordered by distance).
// The instance side is the run loop's collision queries; tilemaps are tested by
// the world's tilemap collision.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/builtins/builtin_rows.h"

class CInstance;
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

// instance_position, position_meeting and place_meeting for a caller that holds
// the point as numbers (the game's compiled code): the builtins' own work, with
// the same results and errors, without the argument array. result is made the
// instance reference (or noone) as the builtin makes it.
void Collision_InstancePositionAt(RValue* result, CInstance* self, float x, float y, const RValue* target);
bool Collision_PositionMeetingAt(CInstance* self, CInstance* other, float x, float y, const RValue* target);
bool Collision_PlaceMeetingAt(CInstance* self, CInstance* other, float x, float y, const RValue* target);
