// The texture chunks of the game data: TXTR (the pages, embedded or in page
// files), TPAG (the cropped images on them, used in place; read by TXTR), TGIN
// (texture groups, texture_groups.h) and EMBI (named images the engine needs).
#pragma once

#include <cstddef>
#include <cstdint>

struct TPageEntry;

// Makes a texture per page, turns the page numbers of the TPAG items (kept by the
// loader) into texture ids and wires the texture groups' pages.
bool TXTR_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize);

// The TXTR table: the texture id made for each page index (-1 out of range).
int32_t TXTR_TextureId(int32_t page);
int32_t TXTR_Count();

bool EMBI_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
// The first embedded image whose name equals the pattern (substring off) or
// contains it (substring on); null for a null pattern or no match.
const TPageEntry* EMBI_Find(const char* pattern, bool substring);
// Remembers the first embedded image whose name contains "fallbacktexture".
void EMBI_FindFallback();
// Texture id of the fallback image (-1: none).
int32_t TextureLoad_GetFallbackTexture();

// Drops the TXTR and EMBI tables (game data released).
void TextureChunks_Free();
