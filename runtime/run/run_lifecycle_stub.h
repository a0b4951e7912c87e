// Run-loop, room and high-score services of start-up and shutdown.
#pragma once

#include "runtime/run/room_flow.h"

// High scores and the run counters: stubs until the high-score table lands.
void HighScore_ResetNames();
void Run_ResetCounters();
// Room_Prepare: runtime/run/room.h. Game_Prepare, Run_FreeInstances: room_flow.h.
// Writes "hiscore.dat" when the table changed.
void HighScore_Save();
// Room_FreeAll: runtime/run/room.h.
