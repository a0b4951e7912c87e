#include "runtime/text/font_table.h"

#include <cstdio>
#include <cstring>

#include "runtime/gfx/draw_state.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/game_header.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font.h"
#include "runtime/text/font_freetype.h"

namespace {
struct FontSlot {
  CFontKw* font = nullptr;
  char* name = nullptr;
};
std::vector<FontSlot> s_fonts;
std::vector<CFontKw*> s_chunkFonts;
CFontKw* s_default = nullptr;
bool s_addAntiAlias = true;

void FreeSlot(FontSlot& slot) {
  // A chunk font put aside by a replacement is still owned by the chunk list.
  delete slot.font;
  slot.font = nullptr;
  EngineString_Free(slot.name);
}
}  // namespace

void Font_Init() {
  // Starting FreeType reads its SDF spread, the default new fonts take.
  Font_FreeTypeLibrary();
  Font_FreeAll();
}

bool FONT_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  Font_FreeAll();
  ChunkReader r{block, blockSize, chunk, length, "FONT"};
  const uint8_t* table = nullptr;
  const int32_t count = r.CountedTable(0, &table);
  s_fonts.resize(static_cast<size_t>(count));
  s_chunkFonts.assign(static_cast<size_t>(count), nullptr);
  // One record may be named many times: each font made pays for its record,
  // glyph table and texts.
  ChunkBudget records(length);
  ChunkBudget texts = ChunkBudget::ForBlock(blockSize);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t offset = chunk_le::U32(table, 4 * size_t(i));
    if (offset == 0) continue;
    auto* font = r.RecordInBlock(offset, 4) ? new CFontKw() : nullptr;
    const uint32_t nameAt = font != nullptr ? chunk_le::U32(block, offset) : 0;
    const char* name = texts.Text(block, blockSize, nameAt);
    if (font == nullptr || (name == nullptr && nameAt != 0) ||
        !font->LoadFromChunk(block + offset, block, blockSize, g_GameHeader.formatVersion, records, texts)) {
      delete font;
      r.damaged = true;
      ChunkReader_ReportDamage(r);
      return false;
    }
    s_fonts[size_t(i)].font = font;
    s_fonts[size_t(i)].name = EngineString_Dup(name != nullptr ? name : "", __FILE__, __LINE__);
    s_chunkFonts[size_t(i)] = font;
  }
  ChunkReader_ReportDamage(r);
  return !r.damaged;
}

int32_t Font_Count() { return static_cast<int32_t>(s_fonts.size()); }

bool Font_Exists(int32_t index) {
  return index >= 0 && index < Font_Count() && s_fonts[size_t(index)].font != nullptr;
}

CFontKw* Font_Get(int32_t index) { return index >= 0 && index < Font_Count() ? s_fonts[size_t(index)].font : nullptr; }

const char* Font_GetName(int32_t index) {
  if (!Font_Exists(index) || s_fonts[size_t(index)].name == nullptr) return "<undefined>";
  return s_fonts[size_t(index)].name;
}

int32_t Font_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < Font_Count(); ++i) {
    const FontSlot& s = s_fonts[size_t(i)];
    if (s.font != nullptr && s.name != nullptr && std::strcmp(s.name, name) == 0) return i;
  }
  return -1;
}

void Font_ListIds(std::vector<int32_t>* out) {
  for (int32_t i = 0; i < Font_Count(); ++i) {
    if (s_fonts[size_t(i)].font != nullptr) out->push_back(i);
  }
}

int32_t Font_CountExisting() {
  int32_t n = 0;
  for (const FontSlot& s : s_fonts) n += s.font != nullptr ? 1 : 0;
  return n;
}

int32_t Font_GetChunkCount() { return static_cast<int32_t>(s_chunkFonts.size()); }

void Font_RestoreChunkFont(int32_t index) {
  if (index < 0 || index >= Font_GetChunkCount()) return;
  FontSlot& s = s_fonts[size_t(index)];
  if (s.font != s_chunkFonts[size_t(index)]) delete s.font;
  s.font = s_chunkFonts[size_t(index)];
}

void Font_ReleaseFromGroup(int32_t index) {
  if (index < Font_GetChunkCount()) {
    Font_RestoreChunkFont(index);
  } else {
    Font_Delete(index);
  }
}

int32_t Font_AddMade(CFontKw* font) {
  if (font == nullptr || !font->IsValid()) {
    delete font;
    return -1;
  }
  const int32_t index = Font_Count();
  char name[256];
  std::snprintf(name, sizeof name, "__newfont%d", index);
  s_fonts.push_back(FontSlot{font, EngineString_Dup(name, __FILE__, __LINE__)});
  return index;
}

int32_t Font_Add(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last) {
  return Font_AddMade(new CFontKw(file, bold, italic, first, last, size));
}

namespace {
// The sprite font for `first`, `first` + 1, ... one character a frame; null
// when the sprite does not exist.
CFontKw* MakeSpriteFont(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
  const CSprite* s = Sprite_Get(sprite);
  if (s == nullptr) return nullptr;
  // Code points, not UTF-8 text: a first character of 0 must not end the map.
  // A skeleton sprite's frame count stands for its animations, not for images.
  const int32_t images = s->kind == SPRITE_KIND_SKELETON ? 0 : s->frameCount;
  std::vector<uint32_t> codes(size_t(images > 0 ? images : 0));
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = uint32_t(first) + uint32_t(i);
  auto* font = new CFontKw();
  font->MakeSpriteFont(sprite, codes.data(), int32_t(codes.size()), proportional, separation);
  return font;
}

// Puts a constructed font in a slot of the table; the slot's old font is
// deleted only when the new one is valid, so a failed replace changes nothing.
bool ReplaceWithMade(int32_t index, CFontKw* font) {
  if (index < 0 || index >= Font_Count() || font == nullptr || !font->IsValid()) {
    delete font;
    return false;
  }
  FontSlot& s = s_fonts[size_t(index)];
  if (index < Font_GetChunkCount() && s_chunkFonts[size_t(index)] == s.font) s_chunkFonts[size_t(index)] = nullptr;
  delete s.font;
  s.font = font;
  return true;
}
}  // namespace

int32_t Font_AddFromSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
  return Font_AddMade(MakeSpriteFont(sprite, first, proportional, separation));
}

int32_t Font_AddFromSpriteMap(int32_t sprite, const char* characterMap, bool proportional, int32_t separation) {
  return Font_AddMade(new CFontKw(sprite, characterMap, proportional, separation));
}

bool Font_ReplaceFromSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
  return ReplaceWithMade(index, MakeSpriteFont(sprite, first, proportional, separation));
}

bool Font_ReplaceFromSpriteMap(int32_t index, int32_t sprite, const char* characterMap, bool proportional,
                               int32_t separation) {
  return ReplaceWithMade(index, new CFontKw(sprite, characterMap, proportional, separation));
}

bool Font_Delete(int32_t index) {
  if (!Font_Exists(index)) return false;
  FontSlot& s = s_fonts[size_t(index)];
  if (index < Font_GetChunkCount() && s_chunkFonts[size_t(index)] == s.font) s_chunkFonts[size_t(index)] = nullptr;
  delete s.font;
  s.font = nullptr;
  // The hole is never reused, and a name left behind would still be found.
  EngineString_Free(s.name);
  return true;
}

void Font_FreeAll() {
  for (size_t i = 0; i < s_fonts.size(); ++i) {
    FontSlot& s = s_fonts[i];
    if (i < s_chunkFonts.size() && s_chunkFonts[i] != nullptr && s_chunkFonts[i] != s.font) delete s_chunkFonts[i];
    FreeSlot(s);
  }
  s_fonts.clear();
  s_chunkFonts.clear();
}

void Font_Shutdown() {
  Font_FreeTextures();
  Font_FreeAll();
}

void Font_FreeTextures() {
  for (FontSlot& s : s_fonts) {
    if (s.font != nullptr) s.font->FreeTexture();
  }
  if (s_default != nullptr) s_default->FreeTexture();
}

CFontKw* Font_Default() {
  if (s_default == nullptr) {
    s_default = new CFontKw();
    s_default->MakeDefault();
  }
  return s_default;
}

void Font_ResetDefault() {
  // Selecting -1 makes the default font when there is none, so it goes after.
  GR_Text_SetFont(-1);
  delete s_default;
  s_default = nullptr;
}

CFontKw* Font_Current() {
  const int32_t index = GR_Text_GetFont();
  return Font_Exists(index) ? Font_Get(index) : Font_Default();
}

void Font_SetAddAntiAlias(bool on) { s_addAntiAlias = on; }
bool Font_AddAntiAlias() { return s_addAntiAlias; }
