// Game-data chunk readers and load steps of the graphics back end and of sprites,
// fonts and cameras. Stubs until those areas land: each reader notes on the trace
// console that its chunk was read past, and the load steps do nothing.
#pragma once

#include <cstdint>

#include "runtime/gfx/texture_table.h"

bool SPRT_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool FONT_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool SHDR_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool FEDS_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool EMBI_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool TGIN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
void TextureGroup_LinkPages();
void Font_InitRenderer();
void Sprite_ResetTable();
