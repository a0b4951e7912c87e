// A font: a table of glyph records sorted by character code and what drawing
// them needs. Chunk fonts point into the game data (their records are used in
// place); rasterised fonts own their records and fill a glyph cache texture from
// a FreeType face; the built-in default font owns one block of records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/real_to_int.h"

struct ChunkBudget;
struct TPageEntry;
struct RValue;
class GlyphCache;
class QkObjectBase;

#pragma pack(push, 1)
struct FontKerning {
  uint16_t code;  // the preceding character
  int16_t amount;
};
// Nine 16-bit words, then `kerningCount` pairs sorted by code (the chunk layout).
struct CFontGlyph {
  uint16_t code;
  int16_t x, y;  // cell in the texture (-1, -1: not in a glyph cache)
  int16_t width, height;
  int16_t shift;  // pen advance
  int16_t xOffset, yOffset;
  int16_t kerningCount;
  FontKerning* Kerning() { return reinterpret_cast<FontKerning*>(this + 1); }
  const FontKerning* Kerning() const { return reinterpret_cast<const FontKerning*>(this + 1); }
};
#pragma pack(pop)
static_assert(sizeof(CFontGlyph) == 18 && sizeof(FontKerning) == 4);

// The SDF effect settings of a font or of one text item.
struct FontEffects {
  bool enabled = false;
  float thickness = 0.0f;
  uint32_t coreColour = 0xFFFFFFFFu;
  float coreAlpha = 1.0f;
  bool glowEnable = false;
  float glowStart = 0.0f;
  float glowEnd = 32.0f;
  uint32_t glowColour = 0xFFFFFFFFu;
  float glowAlpha = 1.0f;
  bool outlineEnable = false;
  float outlineDistance = 1.0f;
  uint32_t outlineColour = 0xFFFFFFFFu;
  float outlineAlpha = 1.0f;
  bool dropShadowEnable = false;
  float dropShadowSoftness = 0.0f;
  float dropShadowOffsetX = 0.0f;
  float dropShadowOffsetY = 0.0f;
  uint32_t dropShadowColour = 0xFF000000u;
  float dropShadowAlpha = 1.0f;
};

// The U+25AF glyph stands in for characters a font lacks.
constexpr uint16_t kFontMissingGlyph = 0x25AF;

class CFontKw {
 public:
  CFontKw();
  // Rasterised from a font file (save area first, then the bundle).
  CFontKw(const char* fileName, bool bold, bool italic, int32_t first, int32_t last, float size);
  // One glyph per frame of a sprite, for the characters of a UTF-8 map (a space
  // is added when the map has none); invalid when the sprite does not exist.
  CFontKw(int32_t sprite, const char* characterMap, bool proportional, int32_t separation);
  virtual ~CFontKw();
  CFontKw(const CFontKw&) = delete;
  CFontKw& operator=(const CFontKw&) = delete;

  // Fills the font from a FONT record at `record` (inside `block`); false when
  // the record or its glyphs do not lie inside the block, or when the record
  // and its glyph table (from `records`) or its face name (from `texts`) cannot
  // be paid for: a damaged file may name one record many times.
  bool LoadFromChunk(const uint8_t* record, const uint8_t* block, size_t blockSize, uint8_t formatVersion,
                     ChunkBudget& records, ChunkBudget& texts);
  // The built-in default font: 96 monospace glyphs (codes 32 to 127) on the
  // sheet made at build time, drawn from a page entry of its own.
  void MakeDefault();
  // A sprite font for `count` code points (the sprite constructor's work);
  // invalid when the sprite does not exist.
  void MakeSpriteFont(int32_t sprite, const uint32_t* codes, int32_t count, bool proportional, int32_t separation);
  // Makes the built-in sheet's texture when the font has one and it is missing
  // (the font can be made before the graphics device runs); false without it.
  bool EnsureSheetTexture();
  // Releases everything owned and restores the defaults.
  void Clear();

  // The glyph of a code, else the U+25AF glyph, else null. With `cache` set a
  // rasterised font renders the glyph into its cache and stamps its slot.
  CFontGlyph* GetGlyph(uint32_t code, bool cache);
  int32_t GetAdvance(uint32_t code);
  int32_t GetKernedAdvance(uint32_t previous, uint32_t code);
  static int32_t Kerning(const CFontGlyph* glyph, uint32_t previous);

  // Width of a zero-terminated line of code points (truncated after each step).
  int32_t LineWidth(const uint32_t* line, float spacing);
  // The same sum in float over at most n code points.
  float SpanWidth(const uint32_t* line, int32_t n, float spacing);
  int32_t LineHeight() const { return Real_ToInt32(static_cast<float>(m_lineHeight) * m_scaleY); }
  float LineHeightF() const { return static_cast<float>(m_lineHeight) * m_scaleY; }

  const char* GetFaceName() const { return m_faceName != nullptr ? m_faceName : ""; }
  float GetSize() const { return m_size; }
  bool GetBold() const { return m_bold; }
  bool GetItalic() const { return m_italic; }
  int32_t GetFirst() const { return m_first; }
  int32_t GetLast() const { return m_last; }
  bool HasFace() const { return m_cache != nullptr; }
  GlyphCache* Cache() const { return m_cache; }
  bool IsSDF() const { return m_sdf; }
  int32_t GetSDFSpread() const { return m_sdfSpread; }
  bool IsValid() const { return m_valid; }
  // The texture page entry, or null (then OwnTexture is the texture).
  TPageEntry* GetPageEntry() const { return m_page; }
  int32_t OwnTexture() const { return m_ownTexture; }
  void FreeTexture();

  void EnableSDF(bool on);
  void SetSDFSpread(int32_t spread);
  FontEffects& Effects() { return m_effects; }
  const FontEffects& Effects() const { return m_effects; }
  // The effect settings a struct has, clamped (absent ones stay; the enabled
  // flag is font_enable_effects'), and a new struct of the 18 settings.
  void SetEffects(QkObjectBase* settings);
  QkObjectBase* GetEffects() const;

  // The line drawers (zero-terminated code points), text_draw.cpp; sprite
  // fonts draw their frames instead (sprite_font_draw.cpp).
  void DrawLine(const uint32_t* line, uint32_t colour, float x, float y, float alpha);
  void DrawLineSpaced(const uint32_t* line, uint32_t colour, bool baseline, float x, float y, float alpha,
                      float charSpacing, float wordSpacing);
  void DrawLineTransformed(const uint32_t* line, uint32_t colour, float x, float y, float xScale, float yScale,
                           float angle, float alpha);
  void DrawLineColour(const uint32_t* line, const uint32_t colours[4], float x, float y, float alpha);
  void DrawLineTransformedColour(const uint32_t* line, const uint32_t colours[4], float x, float y, float xScale,
                                 float yScale, float angle, float alpha);

  int32_t GlyphCount() const { return m_glyphCount; }
  CFontGlyph* GlyphAt(int32_t i) { return m_glyphs[i]; }
  int32_t SpriteIndex() const { return m_sprite; }
  bool IsSpriteFont() const { return m_sprite >= 0; }
  int32_t TopOffset() const { return m_topOffset; }
  int32_t Baseline() const { return m_baseline; }
  int32_t RawLineHeight() const { return m_lineHeight; }
  float ScaleX() const { return m_scaleX; }
  float ScaleY() const { return m_scaleY; }
  int32_t Charset() const { return m_charset; }
  int32_t AntiAlias() const { return m_antiAlias; }

  // Test and builder hook: takes the records (sorted by code) as the glyph
  // table, owned by the font, drawn from `page`.
  void SetGlyphs(CFontGlyph** glyphs, int32_t count, void* ownedBlock, TPageEntry* page, int32_t lineHeight);
  void SetScale(float x, float y) {
    m_scaleX = x;
    m_scaleY = y;
  }
  void SetOffsets(int32_t top, int32_t baseline) {
    m_topOffset = top;
    m_baseline = baseline;
  }
  void SetSDFState(bool on, int32_t spread) {
    m_sdf = on;
    m_sdfSpread = spread;
  }

 private:
  friend class GlyphCache;
  // Fills a rasterised font from its file; false (message on the console) on failure.
  bool LoadFromFile(const char* fileName);
  void SetDefaults();
  int32_t Find(uint32_t code) const;
  void TallestLine();

  char* m_faceName = nullptr;
  TPageEntry* m_page = nullptr;
  CFontGlyph** m_glyphs = nullptr;
  void* m_glyphBlock = nullptr;  // owned records (default, sprite and test fonts)
  TPageEntry* m_sheetPage = nullptr;  // the default font's own entry (owned)
  bool m_ownsRecords = false;    // rasterised fonts: each record allocated alone
  uint8_t* m_fileBytes = nullptr;
  GlyphCache* m_cache = nullptr;
  void** m_slots = nullptr;  // glyph index -> cache slot
  float m_size = 12.0f;
  int32_t m_topOffset = 0;
  int32_t m_baseline = 0;
  int32_t m_sdfSpread = 8;
  FontEffects m_effects;
  int32_t m_charset = 0;
  int32_t m_antiAlias = 0;
  int32_t m_first = 32, m_last = 128;
  int32_t m_sprite = -1;
  int32_t m_pageWidth = 0, m_pageHeight = 0;
  int32_t m_lineHeight = 0;
  int32_t m_ownTexture = -1;
  int32_t m_glyphCount = 0;
  float m_scaleX = 1.0f, m_scaleY = 1.0f;
  bool m_bold = false, m_italic = false;
  bool m_valid = true;
  bool m_sdf = false;
};

// The spread FreeType's SDF renderer uses (8 until changed).
int32_t Font_CurrentSDFSpread();
void Font_SetCurrentSDFSpread(int32_t spread);
