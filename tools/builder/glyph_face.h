// Text drawn into generated pictures with a font face read by FreeType: a scalable
// face (DejaVu) or a bitmap face (the X11 misc-fixed faces, "5x8.pcf.gz"), whose
// pixels are copied as they are, so small glyphs stay crisp.
#pragma once

#include <cstdint>
#include <string>

#include "tools/builder/image.h"

namespace orvbuild {

class GlyphFace {
 public:
  // Opens the face at `pixel_size` (a bitmap face takes its strike nearest to it).
  // Throws BuildError when the file cannot be read as a face.
  GlyphFace(const std::string& path, int pixel_size);
  ~GlyphFace();
  GlyphFace(const GlyphFace&) = delete;
  GlyphFace& operator=(const GlyphFace&) = delete;

  int Ascender() const { return m_ascender; }
  int LineHeight() const { return m_line; }
  bool Has(char32_t c) const;
  // The pen advance of a line of text (UTF-8).
  int Width(const std::string& utf8) const;
  // The ink box of a line: columns [left, right) relative to the pen start.
  void InkSpan(const std::string& utf8, int& left, int& right) const;
  // Draws a line of text (UTF-8) with its pen starting at x and the line's top at
  // `top`; covered pixels are blended over the image in `rgba` (0xRRGGBBAA).
  void Draw(Image& img, const std::string& utf8, int x, int top, uint32_t rgba) const;
  // Draws the text centred on (cx, cy) by its ink box, with a one-pixel shadow when
  // `shadow` is not 0.
  void DrawCentred(Image& img, const std::string& utf8, int cx, int cy, uint32_t rgba, uint32_t shadow = 0) const;

 private:
  struct Face;
  Face* m_face;
  bool m_bitmap = false;
  int m_ascender = 0, m_line = 0;
};

std::u32string DecodeUtf8(const std::string& utf8);
std::string EncodeUtf8(char32_t c);

// Debian faces the art uses (xfonts-base, fonts-dejavu-core).
extern const char* const kFixed4x6Path;
extern const char* const kFixed5x7Path;
extern const char* const kFixed5x8Path;
extern const char* const kFixed6x12Path;
extern const char* const kDejaVuBoldPath;

}  // namespace orvbuild
