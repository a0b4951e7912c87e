// Texture groups: the pages of the game's images grouped for loading. Groups of
// the game data (TGIN chunk) fill slots 0..n-1; groups added at run time take
// slots from a free list. Each group keeps its page ids and three status flags
// that the page loader keeps current.
#pragma once

#include <cstdint>

// Load types.
enum : int32_t {
  kTexGroupDefault = 0,  // pages inside the game data file
  kTexGroupWhole = 1,    // page files, the whole group loaded on first use of any page
  kTexGroupPaged = 2,    // page files, loaded page by page
  kTexGroupRunTime = 3,  // added at run time
};

// A page of a run-time group held in a byte buffer: the buffer's index (the
// group holds one of its uses); -1 when the page comes from a file.
struct TextureGroupBuffer {
  int32_t buffer = -1;
};

struct TextureGroup {
  const char* name = nullptr;       // game data text, or owned for run-time groups
  const char* directory = nullptr;  // folder of the page files; empty or null: none
  char** sourcePaths = nullptr;     // run-time groups: per page its file, null when from a buffer
  TextureGroupBuffer* pageBuffers = nullptr;  // run-time groups: per page its buffer
  const char* extension = nullptr;  // dot included
  int32_t loadType = kTexGroupDefault;
  uint8_t used = 0;
  uint8_t allLoaded = 0;
  uint8_t allUploaded = 0;
  uint8_t someFailed = 0;
  int32_t pageCount = 0, spriteCount = 0, fontCount = 0, tilesetCount = 0;
  int32_t* pages = nullptr;  // texture ids (owned copy)
  const int32_t* sprites = nullptr;
  const int32_t* fonts = nullptr;
  const int32_t* tilesets = nullptr;
  uint8_t ownsName = 0;
  uint8_t ownsLists = 0;  // run-time groups: the sprite, font and tileset lists are the group's
};

// What deleting a run-time group does to its assets, each area for its own: an
// asset of the data file gets back the one it replaced, one made at run time is
// deleted. Installed by the start-up bindings.
struct TextureGroupAssetHooks {
  void (*sprite)(int32_t index) = nullptr;
  void (*font)(int32_t index) = nullptr;
  void (*tileset)(int32_t index) = nullptr;
};
extern TextureGroupAssetHooks g_TextureGroupAssetHooks;

// Reads the TGIN chunk; false (and nothing built) for a version above 1.
bool TGIN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
// After the last chunk: every group's status and the fallback texture.
void TextureGroup_LinkPages();

int32_t TextureGroup_Count();
// The record of a used slot, else null.
TextureGroup* TextureGroup_Get(int32_t index);
// The first used group with that name (case ignored); -1 when none.
int32_t TextureGroup_FindByName(const char* name);
// The first used group whose page list holds the texture id; -1 when none.
int32_t TextureGroup_FindByTexture(int32_t textureId);
void TextureGroup_UpdateStatus(int32_t index);
// -1 invalid, 0 unloaded, 1 loading, 2 loaded, 3 fetched (uploaded).
int32_t TextureGroup_GetStatus(int32_t index);
const char* TextureGroup_StatusName(int32_t status);
// The debug overlay's text helpers, as the group table draws with them.
struct DebugOverlayText {
  float (*measure)(const char* text) = nullptr;
  void (*draw)(float x, float y, const char* text) = nullptr;
  float lineHeight = 0;
};
// The overlay's table of groups and their status names ("__QK__" groups left
// out): a title, a heading row, then one row per group a line lower each.
void TextureGroup_DrawInfo(const DebugOverlayText& text);
// Clears the all-loaded flag (a page of the group left memory).
void TextureGroup_ClearLoaded(int32_t index);
// A slot for a run-time group (used, lists cleared); grows the table by 5.
TextureGroup* TextureGroup_AddSlot(int32_t* index);
// Deletes a run-time group; false for anything else.
bool TextureGroup_Delete(int32_t index);
// Drops every group (game data unloaded).
void TextureGroup_FreeAll();
