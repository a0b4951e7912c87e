// Room and language chunk readers. Stubs until rooms land: the chunks are read past.
#pragma once

#include <cstdint>

bool ROOM_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool LANG_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
// Room table reset before a load and the current camera back to the default.
void Room_ResetTable();
void Camera_ResetCurrent();
