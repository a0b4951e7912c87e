// Sprite query builtins: whether a sprite exists, its name, size, origin and
// bounding box, and its playback speed.
#pragma once

#include <cstdint>

#include "runtime/builtins/builtin_rows.h"
#include "runtime/value/rvalue.h"

// The sprite named by the first argument, checked: out of range or an empty slot
// (a deleted sprite) raises the invalid-reference error; the index is returned
// either way (the sprite builtins that refuse a missing sprite share it).
int32_t SpriteArg_Checked(const RValue* args);

// sprite_exists .. sprite_get_bbox_bottom, registered before sprite_collision_mask.
BuiltinGroup Sprite_QueryBuiltins();
// sprite_set_speed, sprite_get_speed_type, sprite_get_speed.
BuiltinGroup Sprite_SpeedBuiltins();
// sphere_is_visible: a sphere against the current view frustum.
BuiltinGroup Sprite_VisibilityBuiltins();
