// Builtins that set a sprite's bounding-box mode and manual box.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// sprite_set_bbox_mode, sprite_set_bbox.
BuiltinGroup Sprite_BBoxBuiltins();
