// The skeleton builtins: drawing skeleton sprites (draw_skeleton and its
// forms, the two blend switches), the sprite lists (skeleton_animation_list
// ...) and the instance builtins that work on self's skeleton pose
// (skeleton_animation_*, skeleton_attachment_*, skeleton_skin_*, bones, slots
// and bounds).
//
// Errors: instance builtins raise "%s() must be called in an instance context"
// outside an instance and return their default when self's sprite is not a
// skeleton sprite; the sprite lists raise their not-a-skeleton errors and the
// data-structure error for a bad list. Warnings of the skeleton code go to the
// console only.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Skeleton_DrawBuiltins();
BuiltinGroup Skeleton_SpriteBuiltins();
BuiltinGroup Skeleton_InstanceBuiltins();
