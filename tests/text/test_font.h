// A small font built in memory for the text tests: fixed advances, one kerning
// pair and the U+25AF stand-in, optionally drawn from a texture page entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/platform/memory_manager.h"
#include "runtime/text/font.h"

namespace texttest {

struct GlyphSpec {
  uint16_t code;
  int16_t shift;
  int16_t x = 0, y = 0, width = 0, height = 0;
  int16_t xOffset = 0, yOffset = 0;
  std::vector<FontKerning> kerning = {};
};

// Advances: ' ' 3, 'a' 5, 'b' 7, 'c' 3, 'd' 4, 'k' 6 (-2 after 'a'), U+25AF 8.
inline std::vector<GlyphSpec> DefaultGlyphs() {
  return {{' ', 3}, {'a', 5}, {'b', 7}, {'c', 3}, {'d', 4}, {'k', 6, 0, 0, 0, 0, 0, 0, {{'a', -2}}}, {0x25AF, 8}};
}

// A font owning one block of records (sorted by code as given).
inline CFontKw* MakeFont(const std::vector<GlyphSpec>& specs, int32_t lineHeight, TPageEntry* page = nullptr) {
  size_t bytes = 0;
  for (const GlyphSpec& s : specs) bytes += sizeof(CFontGlyph) + s.kerning.size() * sizeof(FontKerning);
  auto* block = static_cast<uint8_t*>(MemoryManager_calloc(1, bytes));
  auto** table = static_cast<CFontGlyph**>(MemoryManager_calloc(specs.size(), sizeof(CFontGlyph*)));
  uint8_t* at = block;
  for (size_t i = 0; i < specs.size(); ++i) {
    const GlyphSpec& s = specs[i];
    auto* g = reinterpret_cast<CFontGlyph*>(at);
    *g = CFontGlyph{s.code, s.x, s.y, s.width, s.height, s.shift, s.xOffset, s.yOffset,
                    static_cast<int16_t>(s.kerning.size())};
    for (size_t k = 0; k < s.kerning.size(); ++k) g->Kerning()[k] = s.kerning[k];
    table[i] = g;
    at += sizeof(CFontGlyph) + s.kerning.size() * sizeof(FontKerning);
  }
  auto* font = new CFontKw();
  font->SetGlyphs(table, static_cast<int32_t>(specs.size()), block, page, lineHeight);
  return font;
}

// The code points of a line as text (ASCII test lines).
inline std::string Ascii(const uint32_t* line) {
  std::string s;
  for (; line != nullptr && *line != 0; ++line) s.push_back(static_cast<char>(*line));
  return s;
}

}  // namespace texttest
