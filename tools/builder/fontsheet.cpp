// FreeType glyph sheets for FONT records.
#include "tools/builder/fontsheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

namespace orvbuild {

namespace {

// Renders a character range of a font file into one white RGBA image, with the glyph shape in
// alpha, plus per-glyph metrics and kerning. The work runs in passes: load and copy the glyphs,
// collect kerning, choose a sheet width, place the glyphs in rows, then paint. Placement comes
// before painting because the image is allocated from the extent actually used. The holder
// releases FreeType on every return path, the face before the library that owns it.
struct FtHolder {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  ~FtHolder() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

struct Bitmap {
  int w = 0, h = 0;
  std::vector<uint8_t> cov;
};

}  // namespace

bool RenderFontSheet(const std::string& ttf_file, int pixel_size, int first, int last, FontSheet& out,
                     std::string& error) {
  if (pixel_size < 1 || pixel_size > 512) {
    error = "font size " + std::to_string(pixel_size) + " out of range 1..512";
    return false;
  }
  if (first < 0 || last > 0xFFFF || first > last) {
    error = "character range " + std::to_string(first) + ".." + std::to_string(last) + " is not valid";
    return false;
  }
  FtHolder ft;
  if (FT_Init_FreeType(&ft.lib) != 0) {
    error = "cannot start FreeType";
    return false;
  }
  if (FT_New_Face(ft.lib, ttf_file.c_str(), 0, &ft.face) != 0) {
    error = "cannot open font file \"" + ttf_file + "\"";
    return false;
  }
  FT_Face face = ft.face;
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_size)) != 0) {
    error = "font file \"" + ttf_file + "\" cannot be set to " + std::to_string(pixel_size) + " pixels";
    return false;
  }
  // Argument and font-opening errors leave the caller's sheet untouched; from here on it is
  // overwritten, so the size failure below returns it partly filled.
  out = FontSheet{};
  out.face_name = face->family_name ? face->family_name : "";
  // FreeType metrics are in 1/64 pixel, so the shift by 6 gives whole pixels, rounding down: 1000
  // becomes 15.
  out.ascender = int(face->size->metrics.ascender >> 6);
  out.line_height = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);

  std::vector<Bitmap> bitmaps;
  // Runs parallel to bitmaps and out.glyphs: one index addresses the same glyph in all three, so a
  // skipped character must add to none.
  std::vector<FT_UInt> indices;
  for (int c = first; c <= last; ++c) {
    FT_UInt gi = FT_Get_Char_Index(face, FT_ULong(c));
    // Index 0 means the font has no such character. Space is kept even then, so its entry takes
    // the advance of the missing-glyph shape.
    if (gi == 0 && c != ' ') continue;
    if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    Bitmap bm;
    bm.w = int(g->bitmap.width);
    bm.h = int(g->bitmap.rows);
    // The glyph slot is reused by the next load, so coverage is copied out row by row; pitch, the
    // source row stride, can differ from the width.
    bm.cov.resize(size_t(bm.w) * size_t(bm.h));
    for (int r = 0; r < bm.h; ++r)
      std::memcpy(&bm.cov[size_t(r) * size_t(bm.w)], g->bitmap.buffer + r * g->bitmap.pitch, size_t(bm.w));
    GlyphInfo gl{};
    gl.code = uint16_t(c);
    gl.width = int16_t(bm.w);
    gl.height = int16_t(bm.h);
    gl.shift = int16_t(g->advance.x >> 6);
    gl.x_offset = int16_t(g->bitmap_left);
    // Distance from the line top down to the bitmap top: ascender 20 and bitmap_top 15 give 5.
    gl.y_offset = int16_t(out.ascender - g->bitmap_top);
    out.glyphs.push_back(gl);
    bitmaps.push_back(std::move(bm));
    indices.push_back(gi);
  }
  // Kerning pairs from the face's kerning table, on the glyph that follows.
  if (FT_HAS_KERNING(face)) {
    for (size_t i = 0; i < out.glyphs.size(); ++i)
      for (size_t p = 0; p < out.glyphs.size(); ++p) {
        FT_Vector k;
        // Here p is the left glyph and i the right one; adjustments that shift down to zero pixels
        // are not stored.
        if (FT_Get_Kerning(face, indices[p], indices[i], FT_KERNING_DEFAULT, &k) == 0 && (k.x >> 6) != 0)
          out.glyphs[i].kerning.push_back({out.glyphs[p].code, int16_t(k.x >> 6)});
      }
  }
  // Rows of glyphs on a sheet about as wide as it is tall, one pixel apart.
  long area = 0;
  for (auto& b : bitmaps) area += long(b.w + 1) * long(b.h + 1);
  int sheet_w = 16;
  while (long(sheet_w) * sheet_w < area) sheet_w *= 2;
  // Doubling stops once the square holds the area (1000 gives 32), but one wide glyph may still
  // need more.
  for (auto& b : bitmaps) sheet_w = std::max(sheet_w, b.w + 1);
  int x = 0, y = 0, row_h = 0, used_w = 1;
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const Bitmap& b = bitmaps[i];
    if (x + b.w > sheet_w) {
      x = 0;
      y += row_h + 1;
      row_h = 0;
    }
    out.glyphs[i].x = int16_t(x);
    out.glyphs[i].y = int16_t(y);
    x += b.w + 1;
    // Includes the one-pixel gap after the last glyph in the row.
    used_w = std::max(used_w, x);
    row_h = std::max(row_h, b.h);
  }
  int sheet_h = std::max(1, y + row_h);
  if (sheet_h > 0x7FFF || used_w > 0x7FFF) {
    error = "glyph sheet too large";
    return false;
  }
  out.image = Image(used_w, sheet_h);
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const Bitmap& b = bitmaps[i];
    for (int r = 0; r < b.h; ++r)
      for (int c = 0; c < b.w; ++c) {
        uint8_t* p = out.image.at(out.glyphs[i].x + c, out.glyphs[i].y + r);
        p[0] = p[1] = p[2] = 255;
        p[3] = b.cov[size_t(r) * size_t(b.w) + size_t(c)];
      }
  }
  return true;
}

}  // namespace orvbuild
