#include "game/catalogue/screen_pictures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "tools/builder/glyph_face.h"

namespace orvgame {

std::string MenuPageTitle(int frame) {
  static const char* const kTitles[] = {"Orvolith", "Join a game", "Options", "Touch controls",
                                        "About",    "Credits",     "Extras",  "Extras"};
  return frame >= 0 && frame < 8 ? kTitles[frame] : "";
}

MenuWindow MenuPageWindow(int frame) {
  // The credits scroll behind the bars; the achievements list (its rows 428
  // wide from x 26, the first at y 135) behind the tabs above it.
  if (frame == 5) return {60, 31, 476, 257};
  if (frame == 7) return {26, 133, 454, 257};
  return {};
}

namespace {

// A night-blue backdrop, lighter towards the bottom, with faint diagonal hills.
orvbuild::Image MenuPageBody(int frame, int width, int height) {
  orvbuild::Image img(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double t = double(y) / height;
      const bool hill = y > height * 0.7 + 18 * std::sin(x * 0.021 + frame);
      const int r = int(16 + 22 * t), g = int(22 + 30 * t), b = int(48 + 50 * t);
      const uint32_t c = hill ? uint32_t(r + 6) << 24 | uint32_t(g + 14) << 16 | uint32_t(b - 4) << 8 | 0xFF
                              : uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | 0xFF;
      img.set(x, y, c);
    }
  return img;
}

// The shop's frame whose window shows the achievements list; the pets and taunts
// pages wear it too, with nothing behind the window.
constexpr int kListFrame = 7;

}  // namespace

orvbuild::Image MenuBackdropPicture(int width, int height) { return MenuPageBody(kListFrame, width, height); }

namespace {

constexpr uint32_t kHint = 0x9FB0D0FFu;

}  // namespace

orvbuild::Image MenuMainHints(int width, int height) {
  orvbuild::Image img(width, height);
  static const orvbuild::GlyphFace small(orvbuild::kFixed5x8Path, 8);
  // The build label (the game's "v mod" and its build number) stands right of
  // the word that says what it is.
  small.Draw(img, "version", 4, height - 10, kHint);
  // The links at the lower right answer a click, not the keys.
  small.Draw(img, "links: click", 380, 224, kHint);
  return img;
}

orvbuild::Image MenuPagePicture(int frame, int width, int height) {
  // A frame with a window draws the list frame's hills, so that they run on
  // through the window over the backdrop.
  const bool windowed = MenuPageWindow(frame).right > 0;
  orvbuild::Image img = MenuPageBody(windowed ? kListFrame : frame, width, height);
  const bool main = frame == 0;
  const int bar = main ? 52 : 30;
  for (int y = 0; y < bar; ++y)
    for (int x = 0; x < width; ++x) img.set(x, y, y == bar - 1 ? 0x9FD8F0FFu : 0x0C1226FFu);
  for (int y = height - 12; y < height; ++y)
    for (int x = 0; x < width; ++x) img.set(x, y, y == height - 12 ? 0x9FD8F0FFu : 0x0C1226FFu);
  const std::string title = MenuPageTitle(frame);
  if (main) {
    static const orvbuild::GlyphFace big(orvbuild::kDejaVuBoldPath, 30);
    big.DrawCentred(img, title, width / 2, bar / 2, 0xFFD860FFu, 0x000000FFu);
  } else {
    static const orvbuild::GlyphFace face(orvbuild::kDejaVuBoldPath, 16);
    face.Draw(img, title, 9, (bar - face.LineHeight()) / 2 + 1, 0x000000FFu);
    face.Draw(img, title, 8, (bar - face.LineHeight()) / 2, 0xFFD860FFu);
  }
  static const orvbuild::GlyphFace small(orvbuild::kFixed5x8Path, 8);
  // The main page's key hint (y 160) is the game's: it names the keys bound now.
  // The join page's address box takes the keyboard with its row: the letter keys
  // type, Enter joins and Escape goes back.
  if (frame == 1) {
    const std::string hint = "type the address, Enter joins, Escape goes back";
    small.Draw(img, hint, 240 - small.Width(hint) / 2, 102, kHint);
  }
  // The options pages: the fixed keys every page answers (the arrows and the
  // press key may be bound anew; these two are not).
  if (frame == 2) small.Draw(img, "Enter presses, Escape: back to the main menu", 4, height - 10, kHint);
  // The shops' balance: the counter stands right of the word.
  if (frame >= 6) small.Draw(img, "Pelcoins", 334, 12, kHint);
  // A window onto the layer that scrolls behind the bars. The credits' has a light
  // edge; the list's has none, as the menu's backdrop behind it is this frame's
  // own body: with the list hidden (pets, taunts) the window is not seen.
  const MenuWindow w = MenuPageWindow(frame);
  const bool edged = frame != kListFrame;
  if (w.right > w.left) {
    for (int y = w.top - 1; y <= w.bottom; ++y)
      for (int x = w.left - 1; x <= w.right; ++x) {
        const bool inside = x >= w.left && x < w.right && y >= w.top && y < w.bottom;
        if (inside) img.set(x, y, 0x00000000u);
        else if (edged) img.set(x, y, 0x9FD8F0FFu);
      }
  }
  return img;
}

orvbuild::Image LogoPicture(int width, int height) {
  orvbuild::Image img(width, height);
  static const orvbuild::GlyphFace big(orvbuild::kDejaVuBoldPath, 48);
  static const orvbuild::GlyphFace small(orvbuild::kDejaVuBoldPath, 12);
  big.DrawCentred(img, "Orvolith", width / 2 + 2, height / 2 - 10 + 2, 0x000000FFu);
  big.DrawCentred(img, "Orvolith", width / 2, height / 2 - 10, 0xFFD860FFu);
  small.DrawCentred(img, "press any key", width / 2, height / 2 + 34, 0x9FD8F0FFu);
  return img;
}

orvbuild::Image TitleCardPicture(bool vertical, const std::string& map_name, int map, int width, int height) {
  orvbuild::Image img(width, height);
  // The name's words apart: "HideAndSeek2" reads "Hide And Seek 2".
  std::string words;
  for (size_t i = 0; i < map_name.size(); ++i) {
    const char c = map_name[i], before = i > 0 ? map_name[i - 1] : ' ';
    if (i > 0 && ((std::isupper(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(before))) ||
                  (std::isdigit(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(before)))))
      words += ' ';
    words += c;
  }
  static const orvbuild::GlyphFace big(orvbuild::kDejaVuBoldPath, 24);
  if (vertical) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 96 && x < width; ++x) img.set(x, y, x >= 92 ? 0xFFD860FFu : 0x1C2C5CFFu);
    big.DrawCentred(img, std::to_string(map + 1), 46, height / 2, 0xFFD860FFu, 0x000000FFu);
  } else {
    const int top = height / 2 - 22, bottom = height / 2 + 22;
    for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
      for (int x = 0; x < width; ++x) img.set(x, y, y < top + 3 || y >= bottom - 3 ? 0xFFD860FFu : 0xB02828FFu);
    big.DrawCentred(img, words, width / 2 + 48, height / 2, 0xFFFFFFFFu, 0x000000FFu);
  }
  return img;
}

orvbuild::Image EndingPicture(const std::string& outcome, int width, int height) {
  // A band across the middle, its edges soft, over the darkened match (clear
  // elsewhere), saying how the match ended for this player.
  orvbuild::Image img(width, height);
  const int middle = height / 2, half = 34;
  for (int y = middle - half - 12; y < middle + half + 12; ++y) {
    const int inside = half - std::abs(y - middle);
    const int alpha = inside >= 0 ? 230 : std::max(0, 230 + inside * 19);
    const bool edge = inside == 0 || inside == 1;
    for (int x = 0; x < width; ++x)
      img.set(x, y, edge ? 0xFFD86000u | uint32_t(alpha) : 0x501A24u << 8 | uint32_t(alpha));
  }
  static const orvbuild::GlyphFace big(orvbuild::kDejaVuBoldPath, 30);
  big.DrawCentred(img, outcome, width / 2, middle, 0xFFFFFFFFu, 0x000000FFu);
  return img;
}

orvbuild::Image ResultsCard(int frame, int width, int height) {
  // The card's edge, and over each statistic's column (the results code draws
  // them 17 px down, from these x) its name, in the small face between the
  // nickname's line and the numbers.
  struct Column {
    int x;
    const char* name;
  };
  static const std::vector<Column> kLayouts[3] = {
      {{47, "lasted"}, {92, "danger"}, {132, "rings"}, {168, "heal"}, {197, "hurt"}, {226, "stuns"}},
      {{47, "kills"}, {83, "damage"}, {116, "rings"}, {152, "stunned"}, {203, "lasted"}},
      {{47, "kills"}, {83, "damage"}, {116, "rings"}, {152, "stunned"}},
  };
  orvbuild::Image img(width, height);
  constexpr uint32_t kEdge = 0x606040FFu, kName = 0xB8C4DCFFu;
  for (int x = 0; x < width; ++x) {
    img.set(x, 0, kEdge);
    img.set(x, height - 1, kEdge);
  }
  for (int y = 0; y < height; ++y) {
    img.set(0, y, kEdge);
    img.set(width - 1, y, kEdge);
  }
  static const orvbuild::GlyphFace tiny(orvbuild::kFixed4x6Path, 6);
  if (frame >= 0 && frame < 3)
    for (const Column& c : kLayouts[frame]) tiny.Draw(img, c.name, c.x, 11, kName);
  return img;
}

}  // namespace orvgame
