#include "game/catalogue/menu_pictures.h"

#include <algorithm>

#include "game/catalogue/catalogue.h"
#include "game/catalogue/figures.h"
#include "game/catalogue/glyph_sheets.h"
#include "game/menu/about_texts.h"
#include "tools/builder/glyph_face.h"

namespace orvgame {

namespace {

constexpr uint32_t kPanel = 0x0A0F20FFu, kEdge = 0x9FD8F0FFu, kGold = 0xFFD860FFu, kHeading = 0xE4ECFFFFu;

// The sprite font's step (6), its space (5) and line (8), and the wide letters
// that take two more pixels; its frames (8 x 10) stand one pixel up and left
// of the pen, where the sprite's origin is.
constexpr int kCell = 6, kSpace = 5, kLine = 8, kFrameWidth = 8, kFrameHeight = 10, kOrigin = 1;

// The letter sheet's frame for a character, as the game's text script picks it.
int LetterFrame(char32_t c) {
  if (c >= U'a' && c <= U'z') return int(c - U'a');
  if (c >= 0x430 && c <= 0x44F) return int(c - 0x430) + 45;
  static const char32_t kAfterZ[] = {U'-', U',', U'1', U'2', U'3', U'4', U'5', U'6', U'7',
                                     U'8', U'9', U'0', U'.', U'\'', U':', U'(', U')', U'%'};
  for (int k = 0; k < int(std::size(kAfterZ)); ++k)
    if (c == kAfterZ[k]) return 26 + k;
  if (c == U'+') return 77;
  return 44;
}

bool Wide(char32_t c) {
  static const std::u32string kWide = U"wmxnмдийюьлшщцж";
  return kWide.find(c) != std::u32string::npos;
}

// The colour a colour code switches to (0xRRGGBB), or -1 for no code; "~" is
// the base colour, white.
int64_t CodeColour(char32_t c) {
  switch (c) {
    case U'\\': return 0xC20037;
    case U'@': return 0x0FFF39;
    case U'&': return 0xB824FF;
    case U'/': return 0x5D67FF;
    case U'|': return 0x646464;
    case U'`': return 0xFFDB00;
    case 0x2116: return 0xEA6014;
    case U'~': return 0xFFFFFF;
    default: return -1;
  }
}

// Draws text as the game's sprite font does, the glyphs tinted by the colour
// codes, with its pen starting at (x, y).
void SpriteFontText(orvbuild::Image& img, const std::string& text, int x, int y) {
  int penX = x, penY = y;
  uint32_t colour = 0xFFFFFF;
  for (char32_t c : orvbuild::DecodeUtf8(text)) {
    if (c == U'\n') {
      penX = x;
      penY += kLine;
      continue;
    }
    if (c == U' ') {
      penX += kSpace;
      continue;
    }
    if (const int64_t code = CodeColour(c); code >= 0) {
      colour = uint32_t(code);
      continue;
    }
    const orvbuild::Image glyph = GlyphSheetFrame("letters", LetterFrame(c), kFrameWidth, kFrameHeight);
    for (int gy = 0; gy < glyph.height; ++gy)
      for (int gx = 0; gx < glyph.width; ++gx) {
        const uint8_t* p = glyph.at(gx, gy);
        const int px = penX + gx - kOrigin, py = penY + gy - kOrigin;
        if (p[3] == 0 || px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
        const uint32_t r = p[0] * ((colour >> 16) & 255) / 255, g = p[1] * ((colour >> 8) & 255) / 255,
                       b = p[2] * (colour & 255) / 255;
        img.set(px, py, r << 24 | g << 16 | b << 8 | p[3]);
      }
    penX += kCell + (Wide(c) ? 2 : 0);
  }
}

int LineCount(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')) + 1; }

}  // namespace

orvbuild::Image MenuHeading(const std::string& text, bool lit, int width, int height) {
  orvbuild::Image img(width, height);
  static const orvbuild::GlyphFace face(orvbuild::kDejaVuBoldPath, 13);
  const int top = (height - face.LineHeight()) / 2;
  face.Draw(img, text, 1, top + 1, 0x000000FFu);
  face.Draw(img, text, 0, top, lit ? kGold : kHeading);
  return img;
}

orvbuild::Image MenuPortrait(int owner, const std::string& name, int width, int height) {
  orvbuild::Image img(width, height);
  img.fill(0, 0, width, height, kEdge);
  img.fill(1, 1, width - 1, height - 1, kPanel);
  // The figure fills the top, the name the bottom: the character select's
  // window shows the figure alone (its frame covers the rest of the card).
  const int figure = std::min(width - 8, height - 24);
  const orvbuild::Image body = FigureFrame(owner, PaletteColours(owner), "stand", 0, 1, figure, figure);
  const int left = (width - figure) / 2;
  for (int y = 0; y < body.height; ++y)
    for (int x = 0; x < body.width; ++x) {
      const uint8_t* p = body.at(x, y);
      if (p[3] > 0) img.set(left + x, 2 + y, uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
    }
  static const orvbuild::GlyphFace face(orvbuild::kDejaVuBoldPath, 11);
  face.DrawCentred(img, name, width / 2, height - 9, kGold, 0x000000FFu);
  return img;
}

int CreditsHeight() { return LineCount(game::menu::about::kCredits) * kLine; }

orvbuild::Image CreditsPicture(int width, int height) {
  orvbuild::Image img(width, height);
  SpriteFontText(img, game::menu::about::kCredits, 0, 0);
  return img;
}

}  // namespace orvgame
