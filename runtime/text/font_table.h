// The font table: index -> font, the names beside them, the fonts the FONT chunk
// made (to put one back), and fonts added at run time ("__newfont%d").
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFontKw;

// Start-up: FreeType and its SDF spread, then an empty table.
void Font_Init();
bool FONT_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);
int32_t Font_Count();
bool Font_Exists(int32_t index);
CFontKw* Font_Get(int32_t index);
// "<undefined>" when the slot is empty or out of range.
const char* Font_GetName(int32_t index);
int32_t Font_Find(const char* name);
void Font_ListIds(std::vector<int32_t>* out);
int32_t Font_CountExisting();
int32_t Font_GetChunkCount();
void Font_RestoreChunkFont(int32_t index);
// A run-time texture group that held the font is deleted: a chunk font comes
// back, a font added at run time is deleted.
void Font_ReleaseFromGroup(int32_t index);
// Takes a constructed font: a valid one gets a new slot and its index, an
// invalid one is deleted and -1 returned.
int32_t Font_AddMade(CFontKw* font);
int32_t Font_Add(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last);
// Sprite fonts: one glyph per frame for the characters first, first + 1, ...
// or for the characters of a UTF-8 map; -1 when the sprite does not exist.
int32_t Font_AddFromSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddFromSpriteMap(int32_t sprite, const char* characterMap, bool proportional, int32_t separation);
// The same fonts put in place of the font in a slot (the slot keeps its name);
// false, with the slot unchanged, when the slot is outside the table or the
// sprite does not exist.
bool Font_ReplaceFromSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceFromSpriteMap(int32_t index, int32_t sprite, const char* characterMap, bool proportional,
                               int32_t separation);
bool Font_Delete(int32_t index);
// Deletes every font and name (new game).
void Font_FreeAll();
// Runner shutdown: every font frees its texture, then the table is emptied.
void Font_Shutdown();
// Frees the fonts' own textures (the device is going away).
void Font_FreeTextures();
// The built-in default font, made on first need.
CFontKw* Font_Default();
// Releases the default font and sets the current font to -1.
void Font_ResetDefault();
// The font text drawing and measuring use: the current one if it exists, else
// the default font.
CFontKw* Font_Current();
// Antialiasing of fonts added later (font_add_enable_aa).
void Font_SetAddAntiAlias(bool on);
bool Font_AddAntiAlias();
