// Run-loop, room and high-score services of start-up and shutdown.
#pragma once

#include "runtime/run/high_score.h"
#include "runtime/run/room_flow.h"

// High scores (HighScore_ResetNames, HighScore_Save): runtime/run/high_score.h.
// The run counters: a stub until they land.
void Run_ResetCounters();
// Room_Prepare: runtime/run/room.h. Game_Prepare, Run_FreeInstances: room_flow.h.
// Room_FreeAll: runtime/run/room.h.
