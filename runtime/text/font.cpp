/*
 * Fills, frees and measures a font around one table of glyph record pointers. LoadFromChunk,
 * MakeDefault and SetGlyphs each install a table, and GetGlyph finds records in it by binary
 * search, so it has to stay sorted by code. The measuring methods go through GetGlyph without
 * touching the glyph cache and add kerning where a glyph has pairs. Ownership differs by kind of
 * font: m_ownsRecords, m_glyphBlock and m_sheetPage tell Clear what to release.
 */
#include "runtime/text/font.h"

#include <cstdlib>
#include <cstring>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/text/default_font_sheet.h"
#include "runtime/text/glyph_cache.h"

namespace {
// SetDefaults copies this value into each font, so a change reaches fonts made afterwards and not
// those that already exist.
int32_t s_sdfSpread = 8;
}

int32_t Font_CurrentSDFSpread() { return s_sdfSpread; }
void Font_SetCurrentSDFSpread(int32_t spread) { s_sdfSpread = spread; }

// Clear runs second, so its outline colour 0xFFFFFFFF replaces the 0xFF000000 that SetDefaults
// wrote.
CFontKw::CFontKw() {
  SetDefaults();
  Clear();
}

CFontKw::~CFontKw() { Clear(); }

void CFontKw::SetDefaults() {
  m_size = 12.0f;
  m_scaleX = m_scaleY = 1.0f;
  m_topOffset = m_baseline = 0;
  m_bold = m_italic = false;
  m_first = 32;
  m_last = 128;
  m_valid = true;
  m_sprite = -1;
  m_sdfSpread = Font_CurrentSDFSpread();
  m_sdf = false;
  m_effects = FontEffects{};
  m_effects.outlineColour = 0xFF000000u;
}

// Each pointer is nulled once released, so a second call, such as the destructor's after
// MakeDefault's, finds nothing left to free. Name, glyphs and textures go, but size, style and
// character range keep their values.
void CFontKw::Clear() {
  EngineString_Free(m_faceName);
  m_faceName = nullptr;
  // The face reads the file bytes until it is closed.
  delete m_cache;
  m_cache = nullptr;
  MemoryManager_free(m_fileBytes);
  m_fileBytes = nullptr;
  // This needs both the table and the count, so it comes before either is dropped. Chunk records
  // lie inside the game data and block records are freed in one piece, so both kinds leave the
  // flag false.
  if (m_ownsRecords) {
    for (int32_t i = 0; i < m_glyphCount; ++i) MemoryManager_free(m_glyphs[i]);
  }
  m_ownsRecords = false;
  MemoryManager_free(m_glyphBlock);
  m_glyphBlock = nullptr;
  MemoryManager_free(m_glyphs);
  m_glyphs = nullptr;
  m_glyphCount = 0;
  MemoryManager_free(m_slots);
  m_slots = nullptr;
  // FreeTexture writes to m_sheetPage, so it has to run before that entry is freed.
  FreeTexture();
  TextureHandle_ForgetEntries(m_sheetPage);
  MemoryManager_free(m_sheetPage);
  m_sheetPage = nullptr;
  m_page = nullptr;
  m_pageWidth = m_pageHeight = 0;
  m_lineHeight = 0;
  m_effects.outlineColour = 0xFFFFFFFFu;
}

// Setting the entry's texture back to -1 lets EnsureSheetTexture build the sheet again later.
void CFontKw::FreeTexture() {
  if (m_ownTexture >= 0) GR_Texture_Free(m_ownTexture);
  m_ownTexture = -1;
  if (m_sheetPage != nullptr) m_sheetPage->texture = -1;
}

// An empty table gives a line height of 0.
void CFontKw::TallestLine() {
  int32_t tallest = 0;
  for (int32_t i = 0; i < m_glyphCount; ++i) {
    if (m_glyphs[i]->height > tallest) tallest = m_glyphs[i]->height;
  }
  m_lineHeight = tallest;
}

// Expects a new or cleared font, because the face name and glyph table are assigned without
// freeing earlier ones. A false return can leave fields partly filled; Clear or the destructor
// then releases what was allocated.
bool CFontKw::LoadFromChunk(const uint8_t* r, const uint8_t* block, size_t blockSize, uint8_t formatVersion,
                            ChunkBudget& records, ChunkBudget& texts) {
  using namespace gamedata;
  using chunk_le::F32;
  using chunk_le::I32;
  using chunk_le::U32;
  const bool newer = formatVersion >= VERSION_FONT_NEWER;
  const size_t at = static_cast<size_t>(r - block);
  // The older layout has 44 fixed bytes, with the glyph count at 40 and the glyph offsets from 44
  // on.
  const size_t fixed = newer ? FONT_FIXED_SIZE : 44;
  if (at + fixed > blockSize) return false;
  const uint32_t faceAt = U32(r, FONT_FACE_NAME);
  const char* face = texts.Text(block, blockSize, faceAt);
  // Offset 0 means the font has no name, while a non-zero offset that yields no text rejects the
  // record.
  if (face == nullptr && faceAt != 0) return false;
  m_faceName = EngineString_Dup(face != nullptr ? face : "", __FILE__, __LINE__);
  if (newer) {
    const float size = F32(r, FONT_SIZE);
    // Newer records hold the size as a float whose sign is dropped, so -12.0 loads as 12.0.
    m_size = size < 0 ? -size : size;
  } else {
    m_size = static_cast<float>(I32(r, FONT_SIZE));
  }
  m_bold = U32(r, FONT_BOLD) != 0;
  m_italic = U32(r, FONT_ITALIC) != 0;
  // One word packs three values: first code in the low 16 bits, then 8 bits of charset, then 8
  // bits of anti-alias level plus one. 0x03010020 gives first 32, charset 1 and level 2. A zero
  // charset or level byte leaves the field as it was.
  const uint32_t range = U32(r, FONT_RANGE);
  m_first = static_cast<int32_t>(range & 0xFFFF);
  if (((range >> 16) & 0xFF) != 0) m_charset = static_cast<int32_t>((range >> 16) & 0xFF);
  if ((range >> 24) != 0) m_antiAlias = static_cast<int32_t>(range >> 24) - 1;
  m_last = I32(r, FONT_LAST);
  const uint32_t page = U32(r, FONT_TPAG);
  // An offset outside the block does not fail the load; the font just stays without a page entry.
  if (page != 0 && uint64_t(page) + sizeof(TPageEntry) <= blockSize) {
    m_page = reinterpret_cast<TPageEntry*>(const_cast<uint8_t*>(block) + page);
    m_pageWidth = m_page->w;
    m_pageHeight = m_page->h;
  }
  m_scaleX = F32(r, FONT_SCALE_X);
  m_scaleY = F32(r, FONT_SCALE_Y);
  int32_t lineHeight = 0;
  size_t table = 0;
  uint32_t count = 0;
  if (newer) {
    m_topOffset = I32(r, FONT_TOP_OFFSET);
    m_baseline = I32(r, FONT_BASELINE);
    const int32_t spread = I32(r, FONT_SDF_SPREAD);
    m_sdfSpread = spread;
    m_sdf = spread > 0;
    lineHeight = I32(r, FONT_LINE_HEIGHT);
    count = U32(r, FONT_GLYPH_COUNT);
    table = FONT_GLYPHS;
  } else {
    count = U32(r, 40);
    table = 44;
  }
  // Dividing the bytes left avoids multiplying an untrusted count: 100 bytes after the table start
  // admit at most 25 offsets.
  if ((blockSize - at - table) / 4 < count || !records.Spend(table + 4 * uint64_t(count))) return false;
  // At least one slot is requested, so a null result means the allocation failed and not that the
  // font is empty.
  m_glyphs = static_cast<CFontGlyph**>(MemoryManager_calloc(count == 0 ? 1 : count, sizeof(CFontGlyph*)));
  if (m_glyphs == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t off = U32(r, table + 4 * i);
    if (off == 0 || uint64_t(off) + sizeof(CFontGlyph) > blockSize) return false;
    auto* g = reinterpret_cast<CFontGlyph*>(const_cast<uint8_t*>(block) + off);
    const int32_t pairs = g->kerningCount < 0 ? 0 : g->kerningCount;
    if (uint64_t(off) + sizeof(CFontGlyph) + uint64_t(pairs) * sizeof(FontKerning) > blockSize) return false;
    // A negative pair count would make the kerning search read backwards.
    if (g->kerningCount < 0) return false;
    m_glyphs[i] = g;
    // The count grows only after a record passes its checks, so it never covers an unfilled slot,
    // even when a later record fails.
    m_glyphCount = static_cast<int32_t>(i + 1);
  }
  if (!newer || lineHeight == 0) {
    TallestLine();
  } else {
    m_lineHeight = lineHeight;
  }
  return true;
}

// If an allocation fails, the font keeps its name and metrics but has no glyphs, so GetGlyph
// returns null for every code.
void CFontKw::MakeDefault() {
  Clear();
  m_faceName = EngineString_Dup("Roboto Mono", __FILE__, __LINE__);
  m_size = 11.0f;
  m_bold = true;
  m_first = kDefaultFontFirst;
  m_last = kDefaultFontFirst + kDefaultFontCount - 1;
  m_charset = 1;
  m_antiAlias = 2;
  auto* records = static_cast<CFontGlyph*>(MemoryManager_calloc(kDefaultFontCount, sizeof(CFontGlyph)));
  auto** table = static_cast<CFontGlyph**>(MemoryManager_calloc(kDefaultFontCount, sizeof(CFontGlyph*)));
  auto* page = static_cast<TPageEntry*>(MemoryManager_calloc(1, sizeof(TPageEntry)));
  if (records == nullptr || table == nullptr || page == nullptr) {
    MemoryManager_free(records);
    MemoryManager_free(table);
    MemoryManager_free(page);
    return;
  }
  for (int32_t i = 0; i < kDefaultFontCount; ++i) {
    const DefaultFontCell& cell = kDefaultFontCells[i];
    CFontGlyph& g = records[i];
    g.code = static_cast<uint16_t>(kDefaultFontFirst + i);
    g.x = cell.x;
    g.y = cell.y;
    g.width = cell.width;
    g.height = cell.height;
    g.shift = static_cast<int16_t>(kDefaultFontAdvance);
    g.xOffset = cell.xOffset;
    g.yOffset = cell.yOffset;
    table[i] = &g;
  }
  const auto w = static_cast<int16_t>(kDefaultFontSheetWidth);
  const auto h = static_cast<int16_t>(kDefaultFontSheetHeight);
  *page = TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, -1};
  // m_sheetPage owns the entry and m_page is only an alias for drawing. The entry's texture starts
  // at -1, meaning not created yet.
  m_sheetPage = page;
  TextureHandle_TrackEntries(page, 1);  // font_get_texture hands it out
  m_page = page;
  m_pageWidth = w;
  m_pageHeight = h;
  m_glyphs = table;
  m_glyphBlock = records;
  m_glyphCount = kDefaultFontCount;
  m_lineHeight = kDefaultFontLineHeight;
  // The result is ignored because the device may not be running yet; the call can be repeated
  // later.
  EnsureSheetTexture();
}

bool CFontKw::EnsureSheetTexture() {
  if (m_sheetPage == nullptr) return false;
  if (m_sheetPage->texture >= 0) return true;
  if (!GR_D3D_Running()) return false;
  const int32_t id = GR_Texture_CreateFromAlpha8(kDefaultFontSheetWidth, kDefaultFontSheetHeight, kDefaultFontSheetAlpha);
  // The page entry keeps the texture in 16 bits, so an id above 32767 cannot be stored and its
  // texture is released at once.
  if (id < 0 || id > INT16_MAX) {
    if (id >= 0) GR_Texture_Free(id);
    return false;
  }
  m_ownTexture = id;
  m_sheetPage->texture = static_cast<int16_t>(id);
  return true;
}

// Takes over the pointer array and the block, freeing the previous ones first, so the current ones
// must not be passed back in. The page entry is only borrowed.
void CFontKw::SetGlyphs(CFontGlyph** glyphs, int32_t count, void* ownedBlock, TPageEntry* page, int32_t lineHeight) {
  MemoryManager_free(m_glyphs);
  MemoryManager_free(m_glyphBlock);
  m_glyphs = glyphs;
  m_glyphCount = count;
  m_glyphBlock = ownedBlock;
  m_page = page;
  m_pageWidth = page != nullptr ? page->w : 0;
  m_pageHeight = page != nullptr ? page->h : 0;
  if (lineHeight > 0) {
    m_lineHeight = lineHeight;
  } else {
    TallestLine();
  }
}

// Returns the table index, or -1. With codes 32, 65, 66, 90 and a search for 66, the middle is 1
// (65, too small), then 2, which matches.
int32_t CFontKw::Find(uint32_t code) const {
  int32_t low = 0;
  int32_t high = m_glyphCount - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const uint32_t c = m_glyphs[middle]->code;
    if (c == code) return middle;
    if (c < code) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return -1;
}

CFontGlyph* CFontKw::GetGlyph(uint32_t code, bool cache) {
  int32_t index = code <= 0xFFFF ? Find(code) : -1;
  if (index < 0) {
    if (code == kFontMissingGlyph) return nullptr;
    index = Find(kFontMissingGlyph);
    if (index < 0) return nullptr;
  }
  CFontGlyph* g = m_glyphs[index];
  if (cache && m_cache != nullptr && g->width > 0 && g->height > 0) m_cache->Use(this, index);
  return g;
}

// Pairs belong to the right-hand glyph and are keyed by the character before it, so `g` is the
// later of the two. No match gives 0.
int32_t CFontKw::Kerning(const CFontGlyph* g, uint32_t previous) {
  const FontKerning* pairs = g->Kerning();
  int32_t low = 0;
  int32_t high = g->kerningCount - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const uint32_t c = pairs[middle].code;
    if (c == previous) return pairs[middle].amount;
    if (c < previous) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return 0;
}

int32_t CFontKw::GetAdvance(uint32_t code) {
  const CFontGlyph* g = GetGlyph(code, false);
  return g != nullptr ? g->shift : 0;
}

// With a shift of 10 and a pair of -2 for the previous code, the result is 8.
int32_t CFontKw::GetKernedAdvance(uint32_t previous, uint32_t code) {
  const CFontGlyph* g = GetGlyph(code, false);
  if (g == nullptr) return 0;
  return g->shift + (g->kerningCount > 0 ? Kerning(g, previous) : 0);
}

int32_t CFontKw::LineWidth(const uint32_t* line, float spacing) {
  if (line == nullptr) return 0;
  int32_t w = 0;
  uint32_t previous = 0;
  for (const uint32_t* p = line; *p != 0; ++p) {
    const CFontGlyph* g = GetGlyph(*p, false);
    int32_t step = 0;
    if (g != nullptr) step = g->shift + (p != line && g->kerningCount > 0 ? Kerning(g, previous) : 0);
    w = Real_ToInt32(static_cast<float>(w) + static_cast<float>(step) * m_scaleX);
    // Spacing goes between characters and not after the last; a character without a glyph still
    // gets it.
    if (p[1] != 0) w = Real_ToInt32(static_cast<float>(w) + spacing);
    previous = *p;
  }
  return w;
}

float CFontKw::SpanWidth(const uint32_t* line, int32_t n, float spacing) {
  if (line == nullptr) return 0.0f;
  float w = 0.0f;
  uint32_t previous = 0;
  for (int32_t i = 0; i < n && line[i] != 0; ++i) {
    const CFontGlyph* g = GetGlyph(line[i], false);
    int32_t step = 0;
    if (g != nullptr) step = g->shift + (i > 0 && g->kerningCount > 0 ? Kerning(g, previous) : 0);
    w += static_cast<float>(step) * m_scaleX;
    // Testing i + 1 < n first keeps the read inside the n code points, which need not end in zero.
    if (i + 1 < n && line[i + 1] != 0) w += spacing;
    previous = line[i];
  }
  return w;
}

// Does nothing for a font without a glyph cache, so chunk fonts keep the SDF state they were
// loaded with.
void CFontKw::EnableSDF(bool on) {
  if (m_cache == nullptr) return;
  m_sdf = on;
  m_cache->SetSDF(this, on, m_sdfSpread);
}

void CFontKw::SetSDFSpread(int32_t spread) {
  if (m_cache == nullptr) return;
  m_sdfSpread = spread;
  m_cache->SetSDF(this, m_sdf, spread);
}
