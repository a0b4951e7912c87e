#include "game/catalogue/screen_pictures.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "tools/builder/glyph_face.h"

namespace orvgame {

std::string MenuPageTitle(int frame) {
  static const char* const kTitles[] = {"Orvolith", "Join a game", "Options",  "Touch controls",
                                        "About",    "Credits",     "Extras",   "Achievements"};
  return frame >= 0 && frame < 8 ? kTitles[frame] : "";
}

orvbuild::Image MenuPagePicture(int frame, int width, int height) {
  orvbuild::Image img(width, height);
  // A night-blue backdrop, lighter towards the bottom, with faint diagonal hills.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double t = double(y) / height;
      const bool hill = y > height * 0.7 + 18 * std::sin(x * 0.021 + frame);
      const int r = int(16 + 22 * t), g = int(22 + 30 * t), b = int(48 + 50 * t);
      const uint32_t c = hill ? uint32_t(r + 6) << 24 | uint32_t(g + 14) << 16 | uint32_t(b - 4) << 8 | 0xFF
                              : uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | 0xFF;
      img.set(x, y, c);
    }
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

orvbuild::Image EndingPicture(int width, int height) {
  orvbuild::Image img(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double t = std::fabs(double(y) / height - 0.62);
      const int v = int(60 * std::max(0.0, 1.0 - t * 4));
      img.set(x, y, uint32_t(12 + v) << 24 | uint32_t(8 + v / 2) << 16 | uint32_t(16 + v / 3) << 8 | 0xFF);
    }
  return img;
}

}  // namespace orvgame
