// Reading the game's texts back from a picture of the runner's window, against
// glyphs the test renders from the same faces the data file's glyph sheets
// are made of: the sprite font's letters (the game's own pen advances; the
// wide letters as the sheet draws them) and the large digit sheets, one frame
// at a place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game/catalogue/glyph_sheets.h"
#include "tools/builder/glyph_face.h"

namespace gametest {

// The window's pixels as 0xRRGGBB; black outside it.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : px[size_t(y) * size_t(width) + size_t(x)];
  }
};

// Whether a pixel is the ink colour (0xRRGGBB), give or take the renderer's rounding.
inline bool Near(uint32_t p, uint32_t ink) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(int((p >> (8 * k)) & 255) - int((ink >> (8 * k)) & 255)) > 40) return false;
  return true;
}
// A large glyph's ink: white, or nearly (its solid pixels keep a little of
// the shadow they were drawn over).
inline bool Whitish(uint32_t p) { return std::min({p >> 16 & 255, p >> 8 & 255, p & 255}) >= 180; }

inline const orvbuild::GlyphFace& LetterFace() {
  static const orvbuild::GlyphFace face(orvbuild::kFixed5x8Path, 8);
  return face;
}

// The letters the game's text drawing steps 8 pixels instead of 6.
inline bool WideLetter(char c) { return c == 'w' || c == 'm' || c == 'x' || c == 'n'; }

// A letter's ink as the sprite font draws it, from its pen: the face's glyph
// in a 5 x 8 cell, or for a wide letter the letter sheet's own 6 x 8 glyph
// (drawn wider than the face, to fill its wider step). Alpha 255 where ink.
inline orvbuild::Image LetterCell(char c) {
  orvbuild::Image cell(6, 8);
  if (WideLetter(c)) {
    const orvbuild::Image frame = orvgame::GlyphSheetFrame("letters", c - 'a', 8, 10);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint8_t* p = frame.at(x + 1, y + 1);
        if (p[3] > 200 && std::min({p[0], p[1], p[2]}) > 200) cell.set(x, y, 0xFFFFFFFFu);
      }
    return cell;
  }
  LetterFace().Draw(cell, std::string(1, c), 0, 0, 0xFFFFFFFFu);
  return cell;
}
inline int LetterColumns(char c) { return WideLetter(c) ? 6 : 5; }

// How well the shot shows `text` (ASCII, one line, no colour codes) in the
// sprite font's letters in `ink` with the pen at (x, y): the least share, over
// its glyphs, of a glyph's 5 x 8 cell whose pixels are ink exactly where the
// glyph is (so one wrong letter in a long line reads as wrong). The pen
// advances as the game's text drawing does.
inline double LettersAt(const Shot& s, const std::string& text, int x, int y, uint32_t ink) {
  int pen = x;
  double least = 0;
  bool any = false;
  for (char c : text) {
    if (c == ' ') {
      pen += 5;
      continue;
    }
    const orvbuild::Image cell = LetterCell(c);
    const int columns = LetterColumns(c);
    int match = 0;
    for (int cy = 0; cy < 8; ++cy)
      for (int cx = 0; cx < columns; ++cx) match += (cell.alpha(cx, cy) > 127) == Near(s.at(pen + cx, y + cy), ink);
    least = any ? std::min(least, match / (8.0 * columns)) : match / (8.0 * columns);
    any = true;
    pen += WideLetter(c) ? 8 : 6;
  }
  return least;
}

// Whether the text shows in one of the inks with its pen anywhere in the box
// [x0, x1] x [y0, y1], each glyph but for a pixel or two.
inline bool FindLetters(const Shot& s, const std::string& text, const std::vector<uint32_t>& inks, int x0, int x1,
                        int y0, int y1) {
  for (uint32_t ink : inks)
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (LettersAt(s, text, x, y, ink) >= 0.95) return true;
  return false;
}

// How well the shot shows a frame of a glyph sheet with its top-left at
// (left, top), drawn untinted: the lesser of the share of the frame's solid
// white ink that is white in the shot and the share of its clear pixels and
// shadow that is not (the glyphs' blended edges count neither way), so that
// neither a glyph with less ink (":" over "0") nor one with more reads well.
inline double FrameMatch(const Shot& s, const orvbuild::Image& frame, int left, int top) {
  int inkMatch = 0, inks = 0, clearMatch = 0, clears = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const uint8_t* p = frame.at(x, y);
      const bool white = Whitish(s.at(left + x, top + y));
      if (p[3] > 230 && p[0] > 230) {
        ++inks;
        inkMatch += white;
      } else if (p[3] < 20 || (p[3] > 100 && p[0] < 60)) {
        ++clears;
        clearMatch += !white;
      }
    }
  return inks == 0 || clears == 0 ? 0 : std::min(double(inkMatch) / inks, double(clearMatch) / clears);
}

// The text of the one frame of the sheet (`frames` of width x height) that the
// shot shows at (left, top), or "" when none does, or two do alike.
inline std::string ReadFrame(const Shot& s, const std::string& set, int frames, int width, int height, int left,
                             int top) {
  // Rendered once per sheet: a reading is polled while the runner plays.
  static std::map<std::tuple<std::string, int, int, int>, std::vector<orvbuild::Image>> sheets;
  std::vector<orvbuild::Image>& sheet = sheets[{set, frames, width, height}];
  for (int f = int(sheet.size()); f < frames; ++f) sheet.push_back(orvgame::GlyphSheetFrame(set, f, width, height));
  double best = 0, second = 0;
  int found = -1;
  for (int f = 0; f < frames; ++f) {
    const double m = FrameMatch(s, sheet[size_t(f)], left, top);
    if (m > best) {
      second = best;
      best = m;
      found = f;
    } else {
      second = std::max(second, m);
    }
  }
  return best >= 0.95 && best - second >= 0.05 ? orvgame::GlyphSheetText(set, found) : "";
}

}  // namespace gametest
