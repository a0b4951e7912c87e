// Motion builtins: move the calling instance to a random free place, snap it,
// send it towards a point, into contact with or out of others, bounce it, wrap it
// round the room, slide it with move_and_collide, set and add motion, measure
// distances from its box, and start and stop path following.
#pragma once

#include <cstddef>

#include "runtime/builtins/builtin_rows.h"

extern const BuiltinRow kMotionBuiltins[];
extern const size_t kMotionBuiltinCount;
