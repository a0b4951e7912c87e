// Room and game control builtins: change and restart rooms, end and restart the
// game, and the sleep and scheduler stand-ins. Requests take effect at the end
// of the frame through the pending-room code.
#pragma once

#include <cstddef>

#include "runtime/builtins/builtin_rows.h"

struct RValue;

extern const BuiltinRow kGameControlBuiltins[];
extern const size_t kGameControlBuiltinCount;

// game_end for compiled code: the first value, when given, is the exit status.
void Game_End(int argc, RValue** args);
// game_restart for compiled code.
void Game_Restart();
