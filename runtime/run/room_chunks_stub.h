// Chunk readers called by the game data loader. ROOM is read by rooms (room.h);
// the language chunk and the camera reset are stubs until their areas land.
#pragma once

#include <cstdint>

#include "runtime/run/room.h"

bool LANG_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
// Room table reset before a load (Room_Init) and the current camera back to the default.
void Room_ResetTable();
void Camera_ResetCurrent();
