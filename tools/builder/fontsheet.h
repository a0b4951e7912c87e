// Fonts for the builder: a TrueType face rasterised with FreeType into one glyph
// sheet (white pixels, coverage in alpha) and the glyph records that point into it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/builder/image.h"

namespace orvbuild {

struct GlyphInfo {
  uint16_t code;
  int16_t x, y, width, height;  // cell on the sheet
  int16_t shift;                // pen advance
  int16_t x_offset, y_offset;   // pen to cell left; line top to cell top
  std::vector<std::pair<uint16_t, int16_t>> kerning;  // preceding code, adjustment; sorted
};

struct FontSheet {
  Image image;
  std::vector<GlyphInfo> glyphs;  // sorted by code
  int ascender = 0;
  int line_height = 0;
  std::string face_name;
};

// Characters first..last that the face maps; the others are left out.
bool RenderFontSheet(const std::string& ttf_file, int pixel_size, int first, int last, FontSheet& out,
                     std::string& error);

}  // namespace orvbuild
