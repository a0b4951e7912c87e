// Sprite names, as asset lookup reads them. Stub until sprites land: a name
// table that tests fill.
#pragma once

#include <cstdint>
#include <vector>

// First sprite with exactly that name; -1.
int32_t Sprite_Find(const char* name);
// The sprite's name, null when there is none.
const char* Sprite_GetName(int32_t index);
// Every sprite with a name, ascending.
void Sprite_List(std::vector<int32_t>* out);
int32_t Sprite_CountUsed();
void SpriteNamesStub_Set(int32_t index, const char* name);
void SpriteNamesStub_Reset();
