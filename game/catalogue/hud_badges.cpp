/*
 * Turns a look string into the picture of a captioned badge, in two steps. ParseBadgeLook splits
 * the string into a column range and a list of captions; BadgeFrame then picks the frame's
 * caption, draws it alone on a scratch image to measure its ink, and paints the badge into a clear
 * cell. Malformed looks and captions that don't fit throw, so a bad table row is reported instead
 * of drawn cut off.
 */
#include "game/catalogue/hud_badges.h"

#include <algorithm>
#include <climits>

#include "game/catalogue/tsv.h"
#include "tools/builder/glyph_face.h"

namespace orvgame {

namespace {

constexpr uint32_t kFace = 0x18203CFFu, kText = 0xFFFFFFFFu;
// Face showing around the ink on every side.
constexpr int kMargin = 1;

// The four-digit limit keeps std::stoi within int, and the digits-only test rules out signs and
// spaces; `out` changes only on success.
bool WholeNumber(const std::string& s, int& out) {
  if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoi(s);
  return true;
}

}  // namespace

bool IsBadgeLook(const std::string& look) { return look.rfind("badge ", 0) == 0; }

BadgeLook ParseBadgeLook(const std::string& look, const std::string& sprite) {
  // "badge LEFT RIGHT TEXT": the texts may hold spaces of their own.
  const size_t a = look.find(' '), b = look.find(' ', a + 1), c = look.find(' ', b + 1);
  BadgeLook out;
  // All three positions are tested because npos + 1 wraps to 0, so a find after a failed one
  // starts over and may succeed.
  if (a == std::string::npos || b == std::string::npos || c == std::string::npos ||
      !WholeNumber(look.substr(a + 1, b - a - 1), out.left) || !WholeNumber(look.substr(b + 1, c - b - 1), out.right) ||
      out.left >= out.right)
    throw CatalogueError("sprites.tsv: " + sprite + ": look \"" + look + "\" is not \"badge LEFT RIGHT TEXT\"");
  std::string t;
  for (char ch : look.substr(c + 1)) {
    if (ch == ';') out.texts.push_back(t), t.clear();
    else t += ch;
  }
  // The last text has no semicolon after it, so it is added here; the list is never empty, which
  // BadgeFrame's modulo relies on. "badge 4 40 A;B" gives 4, 40 and the texts A and B.
  out.texts.push_back(t);
  return out;
}

orvbuild::Image BadgeFrame(const BadgeLook& look, int frame, int origin_y, int width, int height,
                           const std::string& sprite) {
  const std::string& text = look.texts[size_t(frame) % look.texts.size()];
  orvbuild::Image img(width, height);
  // An empty text, as from "A;", leaves its frame wholly clear.
  if (text.empty()) return img;
  static const orvbuild::GlyphFace face(orvbuild::kFixed5x8Path, 8);
  // The caption's ink box, from the text drawn alone.
  orvbuild::Image ink(face.Width(text) + 8, face.LineHeight() + 8);
  face.Draw(ink, text, 4, 4, kText);
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x)
      if (ink.alpha(x, y) != 0) {
        x0 = std::min(x0, x), y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
      }
  // The bounds are still crossed only if no pixel had ink; this must come before the subtractions
  // below, which would overflow.
  if (x0 > x1)
    throw CatalogueError("sprites.tsv: " + sprite + ": caption \"" + text + "\" has no glyphs in the HUD face");
  // Ink of 20 x 7 makes a 22 x 9 badge; with right 40 and origin_y 8 it covers columns 18 to 39
  // and rows 4 to 12.
  const int bw = x1 - x0 + 2 * kMargin, bh = y1 - y0 + 2 * kMargin;
  const int right = std::min(look.right, width), left = right - bw, top = origin_y - bh / 2;
  if (left < look.left || left < 0)
    throw CatalogueError("sprites.tsv: " + sprite + ": caption \"" + text + "\" needs " + std::to_string(bw) +
                         " columns; " + std::to_string(right - std::max(0, look.left)) + " show on screen");
  if (top < 0 || top + bh > height)
    throw CatalogueError("sprites.tsv: " + sprite + ": caption \"" + text + "\" needs " + std::to_string(bh) +
                         " rows around row " + std::to_string(origin_y) + " of a cell " + std::to_string(height) +
                         " high");
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const int sx = x0 + x - kMargin, sy = y0 + y - kMargin;
      // The margin may reach past the scratch image, hence the bounds test before alpha is read.
      const bool lit = sx >= 0 && sy >= 0 && sx < ink.width && sy < ink.height && ink.alpha(sx, sy) > 127;
      img.set(left + x, top + y, lit ? kText : kFace);
    }
  return img;
}

}  // namespace orvgame
