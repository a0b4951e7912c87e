// Fonts rasterised at run time from TrueType/OpenType files through FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <exception>
#include <vector>

#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/text/font.h"
#include "runtime/text/font_freetype.h"
#include "runtime/text/font_table.h"
#include "runtime/text/glyph_cache.h"

namespace {

// Font file tables are big-endian: bytes 0x01 0x02 give 258.
uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Kerning pairs of the 'kern' table whose right glyph is `glyph` and whose left
// glyph is one of the collected codes.
void KernPairs(const std::vector<uint8_t>& kern, FT_UInt glyph, const std::vector<std::pair<uint32_t, FT_UInt>>& codes,
               FT_Fixed xScale, std::vector<FontKerning>* out) {
  // Walks the subtables after the 4-byte table header, with each read bounded by the real size of
  // the data and not by the lengths it declares.
  const size_t size = kern.size();
  if (size < 4) return;
  const uint8_t* t = kern.data();
  const uint16_t tables = BE16(t + 2);
  size_t at = 4;
  for (uint16_t i = 0; i < tables && at + 10 <= size; ++i) {
    const uint16_t length = BE16(t + at + 2);
    const uint16_t coverage = BE16(t + at + 4);
    const size_t end = std::min(size, at + std::max<size_t>(length, 6));
    // Accepts format 0 subtables with horizontal kerning values, skipping those that hold minimum
    // values. The 14 bytes are the 6-byte subtable header and the 8-byte pair header.
    if ((coverage >> 8) == 0 && (coverage & 3) == 1 && at + 14 <= size) {
      size_t pairs = BE16(t + at + 6);
      const size_t first = at + 14;
      // The declared pair count is cut to the 6-byte pairs that fit: a length of 32 leaves 18
      // bytes, so 3 pairs at most.
      pairs = std::min(pairs, (end > first ? end - first : 0) / 6);
      for (size_t p = 0; p < pairs; ++p) {
        const uint8_t* e = t + first + 6 * p;
        if (BE16(e + 2) != glyph) continue;
        const FT_UInt left = BE16(e);
        for (const auto& [code, index] : codes) {
          if (index != left) continue;
          // The value is signed font units. Scaling gives 1/64 pixels, and adding 32 before the
          // shift rounds to the nearest pixel: -80 becomes -48 >> 6, which is -1.
          const FT_Long value = static_cast<int16_t>(BE16(e + 4));
          const FT_Long scaled = FT_MulFix(value, xScale);
          out->push_back(FontKerning{static_cast<uint16_t>(code), static_cast<int16_t>((scaled + 32) >> 6)});
          // If several codes share the left glyph, the first in the list gets the pair.
          break;
        }
      }
    }
    // With a zero length the offset would not move and the same subtable would be read again.
    if (length == 0) break;
    at += length;
  }
}

// The pairs share the record's allocation because Kerning() reads them straight after it: two
// pairs take 18 + 8 = 26 bytes. Metrics start at zero, and the cell at -1, -1.
CFontGlyph* NewGlyph(uint16_t code, const std::vector<FontKerning>& pairs) {
  auto* g = static_cast<CFontGlyph*>(
      MemoryManager_calloc(1, sizeof(CFontGlyph) + pairs.size() * sizeof(FontKerning)));
  if (g == nullptr) return nullptr;
  g->code = code;
  g->x = g->y = -1;
  g->kerningCount = static_cast<int16_t>(pairs.size());
  std::copy(pairs.begin(), pairs.end(), g->Kerning());
  return g;
}

// Empties the font when the scope is left by a raised error (the font's
// destructor does not run for a constructor that raises).
class ClearWhenRaised {
 public:
  // Remembering the count of exceptions in flight lets the destructor react only to one raised
  // inside this scope, even if the object was made during another unwinding.
  explicit ClearWhenRaised(CFontKw* font) : m_font(font), m_raised(std::uncaught_exceptions()) {}
  ~ClearWhenRaised() {
    if (std::uncaught_exceptions() > m_raised) m_font->Clear();
  }
  ClearWhenRaised(const ClearWhenRaised&) = delete;
  ClearWhenRaised& operator=(const ClearWhenRaised&) = delete;

 private:
  CFontKw* m_font;
  int m_raised;
};

}  // namespace

// A failed load does not raise an error here but marks the font invalid, except for a missing
// cache texture, which LoadFromFile raises.
CFontKw::CFontKw(const char* fileName, bool bold, bool italic, int32_t first, int32_t last, float size) {
  SetDefaults();
  Clear();
  m_faceName = EngineString_Dup(fileName != nullptr ? fileName : "", __FILE__, __LINE__);
  m_size = size;
  m_bold = bold;
  m_italic = italic;
  m_first = std::max(first, 0);
  m_last = std::min(last, 255);
  m_antiAlias = Font_AddAntiAlias() ? 3 : 0;
  if (!LoadFromFile(fileName)) m_valid = false;
}

// Steps that fail after the face is opened close it themselves until the glyph cache takes it
// over. The file bytes and records already belong to the font, so Clear frees them.
bool CFontKw::LoadFromFile(const char* fileName) {
  CFontKw* font = this;
  if (fileName == nullptr) return false;
  size_t length = 0;
  char* bytes = nullptr;
  if (LoadSave_SaveFileExists(fileName)) bytes = LoadSave_ReadSaveFile(fileName, &length);
  // Also reached when the save file exists but reading it gave null.
  if (bytes == nullptr && LoadSave_BundleFileExists(fileName)) bytes = LoadSave_ReadBundleFile(fileName, &length);
  if (bytes == nullptr) {
    g_Console->Output("FreeType :: unable to find font file %s\n", fileName);
    return false;
  }
  // FreeType reads a memory face from this buffer without copying it, so the font has to keep the
  // bytes as long as the face is open.
  font->m_fileBytes = reinterpret_cast<uint8_t*>(bytes);
  FT_Library library = Font_FreeTypeLibrary();
  if (library == nullptr) return false;
  FT_Face face = nullptr;
  FT_Error e = FT_New_Memory_Face(library, font->m_fileBytes, static_cast<FT_Long>(length), 0, &face);
  if (e != 0) {
    g_Console->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e, fileName);
    return false;
  }
  // A script's size: NaN or huge saturates, and FreeType refuses what it cannot use.
  e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(Real_ToInt64(font->m_size * 64.0)), 96, 96);
  // The size is in points at 96 dpi: 12 becomes 768 in 26.6 units and renders at 16 pixels per em.
  if (e != 0) {
    g_Console->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
    FT_Done_Face(face);
    return false;
  }
  e = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  if (e != 0) {
    g_Console->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", e, e);
    FT_Done_Face(face);
    return false;
  }
  // The character map in map order: codes up to U+FFFF have records.
  std::vector<std::pair<uint32_t, FT_UInt>> mapped;
  // Counts codes above U+FFFF too, though they get no record; it is used to size the cache
  // texture.
  int32_t mappedAll = 0;
  FT_UInt index = 0;
  uint32_t largest = 0;
  for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
    ++mappedAll;
    if (c > 0xFFFF) continue;
    mapped.emplace_back(static_cast<uint32_t>(c), index);
    largest = std::max<uint32_t>(largest, static_cast<uint32_t>(c));
  }
  // Replaces the limit set by the constructor, so the range tests below run up to the largest
  // mapped code.
  font->m_last = static_cast<int32_t>(largest);
  const int32_t count = 1 + static_cast<int32_t>(mapped.size());
  auto** table = static_cast<CFontGlyph**>(MemoryManager_calloc(size_t(count), sizeof(CFontGlyph*)));
  if (table == nullptr) {
    FT_Done_Face(face);
    return false;
  }
  font->m_glyphs = table;
  // Set before any record is stored, so Clear frees records one by one if a later step fails.
  font->m_ownsRecords = true;
  // Record 0: the space, from the advance of U+0020's glyph.
  std::vector<FontKerning> none;
  CFontGlyph* space = NewGlyph(32, none);
  if (space != nullptr && FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), 0) == 0) {
    // Adding 63 before the shift rounds up: 272 (4.25 pixels) becomes 335 >> 6 = 5. If the glyph
    // does not load, the advance stays 0.
    space->shift = static_cast<int16_t>((face->glyph->advance.x + 63) >> 6);
  }
  table[0] = space;
  font->m_glyphCount = space != nullptr ? 1 : 0;

  // These are the candidates for the left side of a kerning pair.
  std::vector<std::pair<uint32_t, FT_UInt>> ranged;
  for (const auto& m : mapped) {
    if (m.first >= uint32_t(font->m_first) && m.first <= uint32_t(font->m_last)) ranged.push_back(m);
  }
  std::vector<uint8_t> kern;
  if (FT_HAS_KERNING(face)) {
    FT_ULong kernLength = 0;
    // The first call, without a buffer, only asks for the length; the second fills the buffer. If
    // that fails, the font simply has no pairs.
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &kernLength) == 0 && kernLength >= 4) {
      kern.resize(kernLength);
      if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, kern.data(), &kernLength) != 0) kern.clear();
    }
  }
  const FT_Fixed xScale = face->size->metrics.x_scale;
  const FT_Pos ascender = face->size->metrics.ascender;
  for (const auto& [code, glyphIndex] : mapped) {
    // A glyph that does not load gets no record, so looking up its code falls back to the
    // missing-character glyph.
    if (FT_Load_Glyph(face, glyphIndex, 0) != 0) continue;
    std::vector<FontKerning> pairs;
    if (!kern.empty() && code >= uint32_t(font->m_first) && code <= uint32_t(font->m_last)) {
      KernPairs(kern, glyphIndex, ranged, xScale, &pairs);
      // CFontKw::Kerning searches the pairs by halves, so they must be in code order.
      std::sort(pairs.begin(), pairs.end(), [](const FontKerning& a, const FontKerning& b) { return a.code < b.code; });
    }
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    CFontGlyph* g = NewGlyph(static_cast<uint16_t>(code), pairs);
    if (g == nullptr) continue;
    g->width = static_cast<int16_t>((m.width + 63) >> 6);
    // The cell runs from the top of the line to the bottom of the glyph, which is why yOffset
    // stays 0. With ascender 1024, bearing 640 and height 768, it is 1215 >> 6 = 18 pixels.
    g->height = static_cast<int16_t>((m.height + ascender + 63 - m.horiBearingY) >> 6);
    g->shift = static_cast<int16_t>((m.horiAdvance + 63) >> 6);
    g->xOffset = static_cast<int16_t>((m.horiBearingX + 63) >> 6);
    table[font->m_glyphCount++] = g;
  }
  // Find needs code order. Where the map also has U+0020, two records share code 32 and the stable
  // sort keeps record 0 ahead.
  std::stable_sort(table, table + font->m_glyphCount,
                   [](const CFontGlyph* a, const CFontGlyph* b) { return a->code < b->code; });
  font->m_lineHeight = static_cast<int32_t>((face->size->metrics.height + 63) >> 6);

  // A cache texture with room for about four cells per mapped character.
  const int32_t cw = static_cast<int32_t>((face->size->metrics.max_advance + 63) >> 6) + 4;
  const int32_t ch = font->m_lineHeight + 4;
  // Halving stops once no more than 4 * m cells fit, so the result can fall below that: from 1024
  // with 20 by 24 cells and m = 100, 2184 and 546 cells exceed 400, and 256 is kept with 136.
  int32_t side = g_FontTexturePageSize;
  const int64_t m = 1 + mappedAll;
  while (side > 1 && (int64_t(side) * side) / std::max<int64_t>(int64_t(cw) * ch, 1) > 4 * m) side /= 2;
  font->m_cache = new GlyphCache(face, side, font->m_sdfSpread, font->m_antiAlias != 0);  // the face's owner now
  // Stored before the validity check so that Clear also releases the texture when the cache is
  // unusable.
  font->m_ownTexture = font->m_cache->Texture();
  if (!font->m_cache->Valid()) {
    // The raise leaves the font's constructor: the face, the file bytes, the
    // glyph records and any texture go with it.
    const ClearWhenRaised clear(font);
    Code_Error("Couldn't initialise glyph cache due to missing texture");
  }
  // Slots run parallel to glyph indices, so they are made after the sort has fixed those; null
  // means no slot yet.
  font->m_slots = static_cast<void**>(MemoryManager_calloc(size_t(std::max(count, 1)), sizeof(void*)));
  return true;
}
