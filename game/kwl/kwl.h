// The façade the game's compiled code is written against (docs/GAME_CODE.md):
// names resolved once per load, views of variables, numbers and values with the
// script's comparisons, frames, and builtin and script calls; with them the
// index of every asset under its catalogue name (game::object::obj_camera, ...),
// generated from game/data.
#pragma once

#include "game/game_assets.h"
#include "game/kwl/builtins.h"
#include "game/kwl/calls.h"
#include "game/kwl/field.h"
#include "game/kwl/frame.h"
#include "game/kwl/names.h"
#include "game/kwl/num.h"
#include "game/kwl/place.h"
#include "game/kwl/value.h"
