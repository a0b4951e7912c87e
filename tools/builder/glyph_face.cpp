// FreeType text for generated art (see glyph_face.h).
#include "tools/builder/glyph_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "tools/builder/builder.h"

namespace orvbuild {

// The header's extern declarations give these const pointers external linkage; without them a
// const at namespace scope would be private to this file.
const char* const kFixed4x6Path = "/usr/share/fonts/X11/misc/4x6.pcf.gz";
const char* const kFixed5x7Path = "/usr/share/fonts/X11/misc/5x7.pcf.gz";
const char* const kFixed5x8Path = "/usr/share/fonts/X11/misc/5x8.pcf.gz";
const char* const kFixed6x12Path = "/usr/share/fonts/X11/misc/6x12.pcf.gz";
const char* const kDejaVuBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Keeps the FreeType types out of the header. The face belongs to the library object, so it has to
// be released first.
struct GlyphFace::Face {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
};

// A byte that starts no complete sequence comes out as a code point of its own value, so malformed
// text still decodes to something.
std::u32string DecodeUtf8(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // The lead byte keeps its low 5, 4 or 3 bits for 1, 2 or 3 continuation bytes: C3 A9 gives 3,
    // then 3 << 6 | 0x29 = 0xE9.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    int k = 1;
    for (; k <= extra && i + size_t(k) < utf8.size() && (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0xC0) == 0x80;
         ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
    // The sequence was cut short by the end of the text or by a byte that does not continue it.
    // Advancing one byte only lets the rest be decoded afresh.
    if (k <= extra) {
      out.push_back(b);
      ++i;
      continue;
    }
    out.push_back(c);
    i += size_t(k);
  }
  return out;
}

std::string EncodeUtf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xF0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

GlyphFace::GlyphFace(const std::string& path, int pixel_size) : m_face(new Face) {
  // A constructor that throws gets no destructor call, so what was acquired so far is released
  // here first.
  auto fail = [&](const std::string& why) {
    if (m_face->face) FT_Done_Face(m_face->face);
    if (m_face->lib) FT_Done_FreeType(m_face->lib);
    delete m_face;
    throw BuildError("font \"" + path + "\": " + why);
  };
  if (FT_Init_FreeType(&m_face->lib) != 0) fail("cannot start FreeType");
  if (FT_New_Face(m_face->lib, path.c_str(), 0, &m_face->face) != 0) fail("cannot open it as a font face");
  FT_Face f = m_face->face;
  m_bitmap = !FT_IS_SCALABLE(f);
  if (m_bitmap) {
    if (f->num_fixed_sizes < 1) fail("a bitmap face without a size");
    int best = 0;
    // The strict comparison keeps the earlier of two equally near sizes.
    for (int i = 1; i < f->num_fixed_sizes; ++i)
      if (std::abs(f->available_sizes[i].height - pixel_size) < std::abs(f->available_sizes[best].height - pixel_size))
        best = i;
    if (FT_Select_Size(f, best) != 0) fail("cannot select its size");
  } else if (FT_Set_Pixel_Sizes(f, 0, FT_UInt(std::max(pixel_size, 4))) != 0) {
    fail("cannot be set to " + std::to_string(pixel_size) + " pixels");
  }
  m_ascender = int(f->size->metrics.ascender >> 6);
  // FreeType gives these metrics in 1/64 pixel, with the descender negative below the baseline:
  // 640 and -192 make 832 >> 6 = 13 pixels.
  m_line = int((f->size->metrics.ascender - f->size->metrics.descender) >> 6);
}

GlyphFace::~GlyphFace() {
  FT_Done_Face(m_face->face);
  FT_Done_FreeType(m_face->lib);
  delete m_face;
}

bool GlyphFace::Has(char32_t c) const { return FT_Get_Char_Index(m_face->face, FT_ULong(c)) != 0; }

namespace {

// Loads and renders one glyph; monochrome for bitmap faces.
bool Load(FT_Face f, char32_t c, bool bitmap) {
  FT_UInt gi = FT_Get_Char_Index(f, FT_ULong(c));
  // Index 0 means the face maps no such character; callers then skip it without moving the pen. A
  // loaded glyph sits in the face's single slot, so it has to be used before the next load.
  if (gi == 0 && c != ' ') return false;
  return FT_Load_Glyph(f, gi, FT_LOAD_RENDER | (bitmap ? FT_LOAD_TARGET_MONO : 0)) == 0;
}

uint8_t Coverage(const FT_Bitmap& bm, unsigned row, unsigned col) {
  const unsigned char* line = bm.buffer + int(row) * bm.pitch;
  // Mono rows pack eight pixels to a byte, leftmost in the highest bit: column 10 is byte 1
  // shifted right by 5.
  if (bm.pixel_mode == FT_PIXEL_MODE_MONO) return (line[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0;
  return line[col];
}

}  // namespace

int GlyphFace::Width(const std::string& utf8) const {
  int w = 0;
  for (char32_t c : DecodeUtf8(utf8))
    if (Load(m_face->face, c, m_bitmap)) w += int(m_face->face->glyph->advance.x >> 6);
  return w;
}

void GlyphFace::InkSpan(const std::string& utf8, int& left, int& right) const {
  left = INT_MAX;
  right = INT_MIN;
  int pen = 0;
  for (char32_t c : DecodeUtf8(utf8)) {
    if (!Load(m_face->face, c, m_bitmap)) continue;
    FT_GlyphSlot g = m_face->face->glyph;
    if (g->bitmap.width > 0) {
      left = std::min(left, pen + g->bitmap_left);
      right = std::max(right, pen + g->bitmap_left + int(g->bitmap.width));
    }
    pen += int(g->advance.x >> 6);
  }
  // Glyphs without ink, such as a space, only move the pen, so a line with no ink still has its
  // start values here and becomes an empty span at 0.
  if (left > right) left = right = 0;
}

void GlyphFace::Draw(Image& img, const std::string& utf8, int x, int top, uint32_t rgba) const {
  int pen = x;
  const int baseline = top + m_ascender;
  for (char32_t c : DecodeUtf8(utf8)) {
    if (!Load(m_face->face, c, m_bitmap)) continue;
    FT_GlyphSlot g = m_face->face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
      for (unsigned col = 0; col < bm.width; ++col) {
        // bitmap_top counts upward from the baseline while image rows count downward, hence the
        // subtraction.
        img.blend(pen + g->bitmap_left + int(col), baseline - g->bitmap_top + int(row), rgba, Coverage(bm, row, col));
      }
    }
    pen += int(g->advance.x >> 6);
  }
}

void GlyphFace::DrawCentred(Image& img, const std::string& utf8, int cx, int cy, uint32_t rgba, uint32_t shadow) const {
  int left = 0, right = 0;
  InkSpan(utf8, left, right);
  // Ink from 2 to 12 has its middle at 7, so cx = 50 puts the pen at 43 and the ink on columns 45
  // to 54.
  const int x = cx - (left + right) / 2;
  // Ink of a line of capitals and small letters sits between the top of the line
  // and the baseline; centre on that band.
  const int top = cy - (m_ascender + 1) / 2 - (m_line - m_ascender) / 4;
  if (shadow != 0) Draw(img, utf8, x + 1, top + 1, shadow);
  Draw(img, utf8, x, top, rgba);
}

}  // namespace orvbuild
