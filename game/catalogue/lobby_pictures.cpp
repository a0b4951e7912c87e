#include "game/catalogue/lobby_pictures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "game/catalogue/stage_pictures.h"
#include "tools/builder/glyph_face.h"

namespace orvgame {

namespace {

constexpr uint32_t kBar = 0x0C1226FFu, kEdge = 0x9FD8F0FFu, kGold = 0xFFD860FFu, kWhite = 0xFFFFFFFFu,
                   kPanel = 0x0A0F20FFu;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '|') out.emplace_back();
    else out.back() += c;
  }
  return out;
}


// A dark box with a one-pixel light edge.
void Box(orvbuild::Image& img, int x0, int y0, int x1, int y1, uint32_t fill) {
  img.fill(x0, y0, x1, y1, kEdge);
  img.fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
}

// The screens' backdrop: deep blue, lighter towards the bottom.
void Gradient(orvbuild::Image& img, int y0, int y1) {
  for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y) {
    const double t = double(y) / img.height;
    const uint32_t c = uint32_t(20 + 20 * t) << 24 | uint32_t(28 + 26 * t) << 16 | uint32_t(56 + 40 * t) << 8 | 0xFF;
    for (int x = 0; x < img.width; ++x) img.set(x, y, c);
  }
}

// The title bar across the top: the title on the left, clear of the centre where
// the game draws its countdown, timer or banner, and of the right end where it
// draws the key hint (naming the keys bound now).
void TitleBar(orvbuild::Image& img, const std::string& title) {
  img.fill(0, 0, img.width, 30, kBar);
  img.fill(0, 29, img.width, 30, kEdge);
  static const orvbuild::GlyphFace face(orvbuild::kDejaVuBoldPath, 14);
  const int top = (29 - face.LineHeight()) / 2;
  face.Draw(img, title, 9, top + 1, 0x000000FFu);
  face.Draw(img, title, 8, top, kGold);
}

}  // namespace

std::string MapWords(const std::string& name) {
  std::string words;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const auto before = static_cast<unsigned char>(i > 0 ? name[i - 1] : ' ');
    if (i > 0 && ((std::isupper(c) && !std::isupper(before)) || (std::isdigit(c) && !std::isdigit(before)))) words += ' ';
    words += char(c);
  }
  return words;
}

// The character select's portrait window (the portrait is drawn at (132, 230)
// from its centre, over the whole window), inside its light edge; and the top of
// the vote's lower panel.
constexpr int kWindowLeft = 110, kWindowTop = 208, kWindowRight = 154, kWindowBottom = 254, kVotePanel = 226;

bool IsLobbyScreen(const std::string& kind) {
  return kind == "gathering" || kind == "vote" || kind == "charselect" || kind == "waiting" || kind == "refused" ||
         kind == "taken";
}

orvbuild::Image LobbyScreenPicture(const std::string& kind, int frame, int width, int height) {
  orvbuild::Image img(width, height);
  if (kind == "gathering") {
    // The countdown or banner sits in the bar's centre, the players' icons over the
    // floor, the chat log in the lower panel (its text from y 142), the chat box
    // under it (y 211). The panel starts below the local player's name (y 131 to
    // 138), which stands under its icon on the floor.
    Gradient(img, 30, height);
    TitleBar(img, "Lobby");
    img.fill(0, 118, width, 120, 0x3C4C78FFu);
    Box(img, 0, 140, width, 211, kPanel);
    img.fill(0, 231, width, height, kBar);
    img.fill(0, 231, width, 232, kEdge);
  } else if (kind == "vote") {
    // The highlighted map's backdrop shows between the bar and the description panel.
    TitleBar(img, "Vote for the map");
    img.fill(0, kVotePanel, width, height, kBar);
    img.fill(0, kVotePanel, width, kVotePanel + 1, kEdge);
  } else if (kind == "charselect") {
    // The chosen map's backdrop shows between the bars, behind the players' figures.
    TitleBar(img, frame == 1 ? "Choose your killer" : "Choose your survivor");
    img.fill(0, 200, width, height, kBar);
    img.fill(0, 200, width, 201, kEdge);
    // The portrait's window.
    img.fill(kWindowLeft - 2, kWindowTop - 2, kWindowRight + 2, kWindowBottom + 2, kEdge);
    img.fill(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom, 0);
  } else if (kind == "taken") {
    // What the portrait window shows when the survivor under the cursor is
    // taken and no portrait is drawn over it: the lower part of an empty card,
    // a red band saying "taken" across it. It lies under the vote's lower
    // panel, so the vote's window never shows it, and the gathering screen
    // covers it whole.
    constexpr uint32_t kCard = 0x18203CFFu, kBand = 0xB01820FFu, kBandEdge = 0xFF7070FFu;
    img.fill(kWindowLeft, kVotePanel + 1, kWindowRight, kWindowBottom, kCard);
    const int band = kVotePanel + 6;
    img.fill(kWindowLeft, band, kWindowRight, band + 12, kBandEdge);
    img.fill(kWindowLeft, band + 1, kWindowRight, band + 11, kBand);
    static const orvbuild::GlyphFace face(orvbuild::kFixed5x8Path, 8);
    face.DrawCentred(img, "taken", (kWindowLeft + kWindowRight) / 2, band + 6, kWhite);
  } else {
    // The waiting room's mini-game plays between the bars.
    img.fill(0, 0, width, 24, kBar);
    img.fill(0, 23, width, 24, kEdge);
    static const orvbuild::GlyphFace face(orvbuild::kDejaVuBoldPath, 12);
    face.DrawCentred(img, kind == "refused" ? "A round is running: you join the next one" : "Waiting for the round to end",
                     width / 2, 12, kGold, 0x000000FFu);
    img.fill(0, height - 14, width, height, kBar);
    img.fill(0, height - 14, width, height - 13, kEdge);
  }
  return img;
}

orvbuild::Image LabelPanel(const std::string& text, int width, int height) {
  orvbuild::Image img(width, height);
  // Square and opaque to its corners, as the filled placeholders before it were.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      img.set(x, y, border ? kEdge : 0x18203CFFu);
    }
  if (text.empty()) return img;
  const std::vector<std::string> lines = Lines(text);
  // The bitmap face for small panels; a larger one where the lines have room.
  static const orvbuild::GlyphFace small(orvbuild::kFixed5x8Path, 8);
  static const orvbuild::GlyphFace large(orvbuild::kDejaVuBoldPath, 14);
  bool big = height >= int(lines.size()) * large.LineHeight() + 4;
  for (const std::string& l : lines) big = big && large.Width(l) + 6 <= width;
  const orvbuild::GlyphFace& face = big ? large : small;
  const int line_h = big ? face.LineHeight() : 9;
  const int total = int(lines.size()) * line_h;
  for (size_t k = 0; k < lines.size(); ++k) {
    const int cy = (height - total) / 2 + int(k) * line_h + line_h / 2;
    face.DrawCentred(img, lines[k], width / 2, cy, kWhite);
  }
  return img;
}

orvbuild::Image MapThumbnail(const std::string& group, int width, int height) {
  orvbuild::Image img = BackdropPicture(group, width, height);
  // The name in a band across the top: the vote's count stands over the
  // thumbnail's foot.
  img.fill(0, 0, width, 14, 0x000000C0u);
  static const orvbuild::GlyphFace face(orvbuild::kFixed5x8Path, 8);
  face.DrawCentred(img, MapWords(group), width / 2, 7, kWhite);
  for (int x = 0; x < width; ++x) img.set(x, 0, kEdge), img.set(x, height - 1, kEdge);
  for (int y = 0; y < height; ++y) img.set(0, y, kEdge), img.set(width - 1, y, kEdge);
  return img;
}

orvbuild::Image PlayerIcon(int frame, int width, int height) {
  // Symbols a player tells apart at a glance; the badge's hue turns with the frame.
  static const char32_t kSymbols[] = {U'\u2605', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u263A', U'\u2600',
                                      U'\u2602', U'\u2603', U'\u266B', U'\u2691', U'\u2693', U'\u26A1', U'\u2744',
                                      U'\u2618', U'\u262F', U'\u273F', U'\u2708', U'\u2709', U'\u270E', U'\u2714',
                                      U'\u2716', U'\u263C', U'\u2642', U'\u2640'};
  orvbuild::Image img(width, height);
  const double a = 2 * M_PI * frame / 25.0;
  auto ch = [&](double phase) { return uint32_t(std::clamp(0.45 + 0.35 * std::cos(a + phase), 0.0, 1.0) * 255); };
  const uint32_t fill = ch(0) << 24 | ch(2.094) << 16 | ch(4.189) << 8 | 0xFF;
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0, r = std::min(width, height) / 2.0 - 0.5;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      if (d <= r) img.set(x, y, d > r - 1.5 ? 0x101010FFu : fill);
    }
  static const orvbuild::GlyphFace face(orvbuild::kDejaVuBoldPath, std::max(8, height * 5 / 8));
  const char32_t symbol = kSymbols[size_t(frame) % std::size(kSymbols)];
  const std::string text = face.Has(symbol) ? orvbuild::EncodeUtf8(symbol) : std::string(1, char('A' + frame % 26));
  face.DrawCentred(img, text, width / 2, height / 2, kWhite, 0x000000FFu);
  return img;
}

orvbuild::Image ArrowPicture(uint32_t rgba, int width, int height) {
  orvbuild::Image img(width, height);
  const double cy = (height - 1) / 2.0;
  auto inside = [&](int x, int y, double grow) {
    const double u = double(x) / (width - 1), v = std::fabs(y - cy) / (height / 2.0);
    const bool head = u >= 0.45 && v <= (1 - u) / 0.55 + grow;  // the point's triangle
    const bool shaft = u >= 0.08 - grow && u < 0.5 && v <= 0.3 + grow;
    return head || shaft;
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (inside(x, y, 0)) img.set(x, y, rgba);
      else if (inside(x, y, 0.12)) img.set(x, y, 0x101010FFu);
    }
  return img;
}

orvbuild::Image MeterFrame(uint32_t rgba, int frame, int frames, int width, int height) {
  orvbuild::Image img(width, height);
  const int inside = std::max(0, width - 2);
  const int filled = frames > 1 ? int(std::lround(double(inside) * frame / (frames - 1))) : inside;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      img.set(x, y, edge ? 0xE0E0E0FFu : x - 1 < filled ? rgba : 0x202020FFu);
    }
  return img;
}

}  // namespace orvgame
