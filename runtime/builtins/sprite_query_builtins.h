// Sprite query builtins: whether a sprite exists, its name, size, origin and
// bounding box, and its playback speed.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// sprite_exists .. sprite_get_bbox_bottom, registered before sprite_collision_mask.
BuiltinGroup Sprite_QueryBuiltins();
// sprite_set_speed, sprite_get_speed_type, sprite_get_speed.
BuiltinGroup Sprite_SpeedBuiltins();
