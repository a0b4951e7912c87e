// Chunk readers called by the game data loader. ROOM is read by rooms (room.h);
// the language chunk is a stub until its area lands.
#pragma once

#include <cstdint>

#include "runtime/gfx/view_camera.h"
#include "runtime/run/room.h"

bool LANG_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
