// Game-data chunk readers and load steps of the graphics back end and of sprites,
// fonts and cameras. Stubs until those areas land: each reader notes on the trace
// console that its chunk was read past, and the load steps do nothing.
#pragma once

#include <cstdint>

bool SPRT_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool FONT_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool SHDR_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool FEDS_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool EMBI_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
bool TGIN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
// Creates the texture of a texture page; returns its texture id (stub: the page number).
int32_t GR_Texture_CreateFromTXTR(const uint8_t* data, uint32_t length, int32_t flags, bool flag0);
void TextureGroup_LinkPages();
void Font_InitRenderer();
void Sprite_ResetTable();
