// The default data file's pictures and sounds are what a player needs to tell
// things apart: ten characters of ten shapes in their poses (the killers larger
// and darker), music that plays tunes, the text sheets holding the glyphs the
// game maps onto their frames, and ground whose slopes and one-way platforms do
// not look like solid blocks.
#include <gtest/gtest.h>

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/catalogue/catalogue.h"
#include "game/catalogue/terrain.h"
#include "runtime/platform/gamedata/layout.h"
#include "support/read_file.h"
#include "tools/builder/builder.h"
#include "tools/builder/glyph_face.h"

namespace {

using namespace orvgame;

const Catalogue& TheArtCatalogue() {
  static const Catalogue c = LoadCatalogue(std::string(ORV_SOURCE_DIR) + "/game/data");
  return c;
}

orvbuild::GameFileBuilder& TheBuilder() {
  static orvbuild::GameFileBuilder b = [] {
    orvbuild::GameFileBuilder built;
    FillBuilder(TheArtCatalogue(), built);
    return built;
  }();
  return b;
}

const orvbuild::Image& FirstFrame(int sprite) {
  const orvbuild::Sprite& s = TheBuilder().sprite(sprite);
  EXPECT_FALSE(s.frames.empty()) << sprite;
  static const orvbuild::Image kNone;
  return s.frames.empty() ? kNone : s.frames.front();
}

bool Opaque(const orvbuild::Image& img, int x, int y) { return img.alpha(x, y) > 127; }

// Pixels where one picture is opaque and the other is not (the pictures are the
// same size).
int ShapeDifference(const orvbuild::Image& a, const orvbuild::Image& b) {
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) n += Opaque(a, x, y) != Opaque(b, x, y);
  return n;
}

// The colours of a frame's opaque pixels among these (engine colours, 0xBBGGRR).
std::set<uint32_t> ColoursShown(const orvbuild::Image& img, const std::vector<uint32_t>& bgr) {
  std::set<uint32_t> shown;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.at(x, y);
      const uint32_t c = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      if (p[3] == 255 && std::find(bgr.begin(), bgr.end(), c) != bgr.end()) shown.insert(c);
    }
  return shown;
}

// ---- characters -------------------------------------------------------------

// Each character's sprites of six animation states, as the survivor and killer
// animation tables give them (state 0 idle, 2 run, 3 jump, 5 hurt, 6 down, 8 look
// down); the killers' tables have no down or look-down state (-1).
struct Character {
  const char* name;
  int stand, run, jump, hurt, down, crouch;
};
const Character kCharacters[] = {
    {"survivor 1", 844, 849, 845, 843, 837, 846}, {"survivor 2", 503, 508, 504, 502, 496, 505},
    {"survivor 3", 284, 288, 285, 283, 277, 286}, {"survivor 4", 116, 120, 117, 115, 110, 118},
    {"survivor 5", 195, 199, 196, 194, 188, 197}, {"survivor 6", 788, 792, 789, 787, 782, 790},
    {"killer 0", 356, 374, 368, 355, -1, -1},     {"killer 1", 154, 171, 155, 153, -1, -1},
    {"killer 2", 410, 420, 411, 409, -1, -1},     {"killer 3", 390, 398, 391, 389, -1, -1},
};
// The survivors' second form (their demon-form table), the same states.
const Character kDemonForms[] = {
    {"demon 1", 338, 342, 339, 337, 343, 340}, {"demon 2", 303, 307, 304, 302, 309, 305},
    {"demon 3", 268, 272, 269, 267, 273, 270}, {"demon 4", 237, 241, 238, 236, 242, 239},
    {"demon 5", 252, 256, 253, 251, 258, 254}, {"demon 6", 321, 325, 322, 320, 327, 323},
};
constexpr int kSurvivors = 6;

int OpaqueArea(const orvbuild::Image& img) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) n += Opaque(img, x, y);
  return n;
}

// Mean relative luminance (0 to 1) of the opaque pixels.
double MeanLuminance(const orvbuild::Image& img) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      if (!Opaque(img, x, y)) continue;
      const uint8_t* p = img.at(x, y);
      sum += (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
      ++n;
    }
  return n ? sum / n : 0;
}

TEST(CharacterArt, TenCharactersAreTenShapes) {
  // Two figures differing by less than this many pixels of their outline read as
  // one figure recoloured.
  constexpr int kApart = 40;
  for (size_t a = 0; a < std::size(kCharacters); ++a)
    for (size_t b = 0; b < a; ++b) {
      const int diff = ShapeDifference(FirstFrame(kCharacters[a].stand), FirstFrame(kCharacters[b].stand));
      EXPECT_GE(diff, kApart) << kCharacters[a].name << " against " << kCharacters[b].name;
    }
}

TEST(CharacterArt, EveryPoseHasItsOwnShape) {
  constexpr int kApart = 40;
  for (const Character& c : kCharacters) {
    SCOPED_TRACE(c.name);
    const std::pair<const char*, int> poses[] = {{"stand", c.stand}, {"run", c.run},   {"jump", c.jump},
                                                 {"hurt", c.hurt},   {"down", c.down}, {"crouch", c.crouch}};
    for (size_t a = 0; a < std::size(poses); ++a)
      for (size_t b = 0; b < a; ++b) {
        if (poses[a].second < 0 || poses[b].second < 0) continue;
        EXPECT_GE(ShapeDifference(FirstFrame(poses[a].second), FirstFrame(poses[b].second)), kApart)
            << poses[a].first << " against " << poses[b].first;
      }
    // Running moves the legs: the run's frames are not one still picture.
    const orvbuild::Sprite& run = TheBuilder().sprite(c.run);
    ASSERT_GE(run.frames.size(), 2u);
    EXPECT_GE(ShapeDifference(run.frames[0], run.frames[run.frames.size() / 4]), 60);
  }
}

// The opaque pixels' bounding box.
struct Box {
  int width = 0, height = 0;
};
Box OpaqueBox(const orvbuild::Image& img) {
  int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (Opaque(img, x, y)) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  return x1 < 0 ? Box{} : Box{x1 - x0 + 1, y1 - y0 + 1};
}

// A survivor's picture of each state reads as that state, in both forms: upright
// standing, a ball jumping (and spinning, the same sprite), lying across the
// frame when down, lower than standing when looking down, and the hurt pose its
// own.
TEST(CharacterArt, EachSurvivorStateShowsItsPose) {
  std::vector<Character> survivors(kCharacters, kCharacters + kSurvivors);
  survivors.insert(survivors.end(), std::begin(kDemonForms), std::end(kDemonForms));
  for (const Character& c : survivors) {
    SCOPED_TRACE(c.name);
    const Box stand = OpaqueBox(FirstFrame(c.stand)), jump = OpaqueBox(FirstFrame(c.jump)),
              down = OpaqueBox(FirstFrame(c.down)), crouch = OpaqueBox(FirstFrame(c.crouch));
    EXPECT_GT(stand.height, stand.width * 5 / 4);
    EXPECT_LE(std::abs(jump.width - jump.height), std::max(jump.width, jump.height) / 5);
    EXPECT_LT(jump.height, stand.height * 3 / 4);
    EXPECT_GT(down.width, down.height * 5 / 4);
    EXPECT_LT(crouch.height, stand.height * 4 / 5);
    EXPECT_GT(crouch.height, crouch.width);
    EXPECT_GE(ShapeDifference(FirstFrame(c.hurt), FirstFrame(c.stand)), 40);
  }
}

TEST(CharacterArt, KillersAreLargerAndDarkerThanAnySurvivor) {
  int largest_survivor = 0, smallest_killer = 1 << 30;
  double darkest_survivor = 1, brightest_killer = 0;
  for (size_t k = 0; k < std::size(kCharacters); ++k) {
    const orvbuild::Image& img = FirstFrame(kCharacters[k].stand);
    if (k < kSurvivors) {
      largest_survivor = std::max(largest_survivor, OpaqueArea(img));
      darkest_survivor = std::min(darkest_survivor, MeanLuminance(img));
    } else {
      smallest_killer = std::min(smallest_killer, OpaqueArea(img));
      brightest_killer = std::max(brightest_killer, MeanLuminance(img));
    }
  }
  EXPECT_GT(smallest_killer, largest_survivor);
  EXPECT_LT(brightest_killer, darkest_survivor);
}

// The two-tailed survivor's tails, drawn behind it from a point just behind its
// middle (its origin), in both forms: tails reaching back from the point (the
// game mirrors them to the way it faces) and nothing in front of it, where the
// survivor stands, in its exact pattern colours with light tips (the palette
// swap recolours them with the body) and a dark rim; trailing (jumping, rolling,
// turned to the way it moves) they spread above and below the point, so they
// show beyond the spinning ball.
TEST(CharacterArt, TheTailsReachBackBehindTheSurvivorInItsOwnColours) {
  constexpr uint32_t kRim = 0x201418;  // engine colour of the figures' rim
  const struct {
    int sprite, owner;
    bool trailing;
  } kCases[] = {{851, 1, false}, {850, 1, true}, {345, 21, false}, {344, 21, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sprite);
    const orvbuild::Sprite& s = TheBuilder().sprite(c.sprite);
    ASSERT_EQ(s.frames.size(), 1u);
    EXPECT_EQ(s.width, 32);
    EXPECT_EQ(s.height, 32);
    EXPECT_EQ(s.origin_x, 16);
    EXPECT_EQ(s.origin_y, 16);
    const orvbuild::Image& img = s.frames.front();
    std::vector<uint32_t> own = PaletteColours(c.owner);
    const uint32_t body = own.front();
    own.push_back(kRim);
    int behind = 0, above = 0, below = 0, front = 0, foreign = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const uint8_t* p = img.at(x, y);
        if (p[3] == 0) continue;
        foreign += p[3] != 255 ||
                   std::find(own.begin(), own.end(), uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]) == own.end();
        front += x > s.origin_x + 1;
        if (x > s.origin_x - 9) continue;
        ++behind;
        above += y < s.origin_y - 4;
        below += y > s.origin_y + 4;
      }
    EXPECT_EQ(foreign, 0) << "pixels in no pattern colour of owner " << c.owner;
    EXPECT_EQ(front, 0) << "drawn in front of the survivor";
    EXPECT_GT(behind, 40) << "no tails reaching out behind";
    if (c.trailing) {
      EXPECT_GT(above, 10);
      EXPECT_GT(below, 10);
    }
    EXPECT_EQ(ColoursShown(img, {body}).size(), 1u) << "not in the body's colour";
    EXPECT_EQ(ColoursShown(img, {kRim}).size(), 1u) << "no rim";
    // The tips: the palette's lightest colour.
    uint32_t light = 0;
    for (uint32_t bgr : PaletteColours(c.owner))
      if ((bgr & 0xFF) + (bgr >> 8 & 0xFF) + (bgr >> 16 & 0xFF) > (light & 0xFF) + (light >> 8 & 0xFF) + (light >> 16 & 0xFF))
        light = bgr;
    EXPECT_EQ(ColoursShown(img, {light}).size(), 1u) << "no light tips";
  }
}

// ---- text sheets ------------------------------------------------------------

// The text a sheet's frame stands for, as the game's drawing code maps it: the
// letter sheet by the small-text script's character table, the others by the
// number drawn (the countdown draws seconds - 1, the clock's separator is frame 10).
struct TextSheet {
  int sprite;
  const char* face;
  int size;
  bool cell;  // a bitmap cell drawn from its corner, else centred
  std::vector<std::string> texts;
};

std::vector<std::string> Each(const std::string& utf8) {
  std::vector<std::string> out;
  for (char32_t c : orvbuild::DecodeUtf8(utf8)) out.push_back(orvbuild::EncodeUtf8(c));
  return out;
}
std::vector<std::string> NumberTexts(int first, int last) {
  std::vector<std::string> out;
  for (int n = first; n <= last; ++n) out.push_back(std::to_string(n));
  return out;
}

std::vector<TextSheet> TextSheets() {
  return {
      {512, orvbuild::kFixed5x8Path, 8, true,
       Each("abcdefghijklmnopqrstuvwxyz-,1234567890.':()%?"
            "\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u0439\u043a\u043b\u043c\u043d\u043e\u043f"
            "\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044a\u044b\u044c\u044d\u044e\u044f+")},
      {632, orvbuild::kFixed5x7Path, 7, true, NumberTexts(0, 9)},
      {184, orvbuild::kDejaVuBoldPath, 14, false, Each("0123456789:")},
      {857, orvbuild::kDejaVuBoldPath, 18, false, NumberTexts(1, 10)},
      {862, orvbuild::kDejaVuBoldPath, 18, false, NumberTexts(0, 30)},
      {864, orvbuild::kDejaVuBoldPath, 13, false, NumberTexts(0, 7)},
      {441, orvbuild::kDejaVuBoldPath, 11, false, NumberTexts(0, 30)},
  };
}

// The light ink of a frame (the glyph is white over a darker shadow).
std::vector<bool> LightInk(const orvbuild::Image& img) {
  std::vector<bool> ink(size_t(img.width) * size_t(img.height));
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.at(x, y);
      ink[size_t(y * img.width + x)] = std::min({p[0], p[1], p[2]}) * p[3] > 127 * 255;
    }
  return ink;
}

// The letters the small-text script steps two pixels further than the others.
bool WideLetter(const std::string& text) {
  static const std::u32string kWide = U"wmxn\u043c\u0434\u0438\u0439\u044e\u044c\u043b\u0448\u0449\u0446\u0436";
  const std::u32string c = orvbuild::DecodeUtf8(text);
  return c.size() == 1 && kWide.find(c[0]) != std::u32string::npos;
}

// A bitmap cell's glyph stands at the sprite's origin, where the game's pen is.
std::vector<bool> FaceInk(const orvbuild::GlyphFace& face, const TextSheet& sheet, const std::string& text, int width,
                          int height, int originX, int originY) {
  orvbuild::Image img(width, height);
  if (sheet.cell) face.Draw(img, text, originX, originY, 0xFFFFFFFFu);
  else face.DrawCentred(img, text, width / 2, height / 2, 0xFFFFFFFFu);
  std::vector<bool> ink(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ink[size_t(y * width + x)] = img.alpha(x, y) > 127;
  return ink;
}

int Mismatch(const std::vector<bool>& a, const std::vector<bool>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Every frame reads as its own character: of all the sheet's characters drawn by
// the test from the same face, its own is the one the frame matches (a bitmap
// cell exactly; the wide letters are the face's rows drawn six columns wide),
// and it has ink.
TEST(TextSheetArt, EachFrameIsTheGlyphTheGameMapsOntoIt) {
  for (const TextSheet& sheet : TextSheets()) {
    SCOPED_TRACE(sheet.sprite);
    const orvbuild::Sprite& sprite = TheBuilder().sprite(sheet.sprite);
    ASSERT_EQ(sprite.frames.size(), sheet.texts.size());
    const orvbuild::GlyphFace face(sheet.face, sheet.size);
    const int w = sprite.frames.front().width, h = sprite.frames.front().height;
    std::vector<std::vector<bool>> expected;
    for (const std::string& t : sheet.texts)
      expected.push_back(FaceInk(face, sheet, t, w, h, sprite.origin_x, sprite.origin_y));
    for (size_t f = 0; f < sprite.frames.size(); ++f) {
      const std::vector<bool> ink = LightInk(sprite.frames[f]);
      const int own = Mismatch(ink, expected[f]);
      const int inked = int(std::count(ink.begin(), ink.end(), true));
      EXPECT_GE(inked, 3) << "frame " << f << " ('" << sheet.texts[f] << "') has no ink";
      if (sheet.sprite == 512 && WideLetter(sheet.texts[f])) {
        // Two columns wider than the face draws it, to fill its wider step: the
        // face's rows, six columns from the pen.
        int first = w, last = -1;
        for (int y = 0; y < h; ++y) {
          bool row = false, faceRow = false;
          for (int x = 0; x < w; ++x) {
            if (ink[size_t(y * w + x)]) {
              row = true;
              first = std::min(first, x);
              last = std::max(last, x);
            }
            faceRow = faceRow || expected[f][size_t(y * w + x)];
          }
          EXPECT_EQ(row, faceRow) << "frame " << f << " ('" << sheet.texts[f] << "') row " << y;
        }
        EXPECT_EQ(first, sprite.origin_x) << "frame " << f << " ('" << sheet.texts[f] << "')";
        EXPECT_EQ(last, sprite.origin_x + 5) << "frame " << f << " ('" << sheet.texts[f] << "')";
        continue;
      }
      if (sheet.cell) EXPECT_EQ(own, 0) << "frame " << f << " is not '" << sheet.texts[f] << "'";
      else EXPECT_LE(own, inked / 8) << "frame " << f << " is not '" << sheet.texts[f] << "'";
      size_t nearest = f;
      for (size_t other = 0; other < expected.size(); ++other) {
        if (other == f || expected[other] == expected[f]) continue;
        if (nearest == f || Mismatch(ink, expected[other]) < Mismatch(ink, expected[nearest])) nearest = other;
      }
      if (nearest != f) {
        EXPECT_LT(own, Mismatch(ink, expected[nearest]))
            << "frame " << f << " ('" << sheet.texts[f] << "') reads as '" << sheet.texts[nearest] << "'";
      }
    }
  }
}

// The small numbers (the rings over a survivor, the seconds and shards beside a
// survivor's icon on the bottom bar) fit what the bar leaves them: the bar draws
// them from y 264 of the 270-row view, so every frame's ink, shadow and all,
// lies in its top six rows, and its glyph stands the whole six rows tall.
TEST(TextSheetArt, TheSmallNumbersFitTheRowsTheBottomBarShows) {
  constexpr int kRows = 270 - 264;
  const orvbuild::Sprite& digits = TheBuilder().sprite(632);
  ASSERT_EQ(digits.frames.size(), 10u);
  EXPECT_EQ(digits.origin_y, 0);
  for (size_t f = 0; f < digits.frames.size(); ++f) {
    SCOPED_TRACE(f);
    const orvbuild::Image& img = digits.frames[f];
    const std::vector<bool> light = LightInk(img);
    int top = img.height, bottom = -1;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        if (y >= kRows) {
          EXPECT_EQ(img.alpha(x, y), 0) << x << ", " << y << " lies under the window's edge";
        }
        if (light[size_t(y * img.width + x)]) top = std::min(top, y), bottom = std::max(bottom, y);
      }
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, kRows - 1);
  }
}

// ---- survivors in the HUD ---------------------------------------------------

// Pixels of a frame in the health bar's lit green.
int LitSteps(const orvbuild::Image& img) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.at(x, y);
      n += p[3] == 255 && p[1] > 160 && p[0] < 120 && p[2] < 120;
    }
  return n;
}

// The bar along the bottom of a match tells the survivors apart and shows their
// health: each survivor's icon is its own head in its figure's pattern colours
// (the palette swap reaches it), unlike any other survivor's, and its bar has
// fewer steps lit at each step of lost health, none when none is left. The
// marker over another player fills as its health grows.
TEST(SurvivorHudArt, IconsTellSurvivorsApartAndShowTheirHealth) {
  constexpr int kHealth = 657, kRedRing = 658, kDemonized = 660, kOut = 661, kMarker = 481, kMarkerRed = 480;
  for (int sheet : {kHealth, kRedRing}) {
    SCOPED_TRACE(sheet);
    const orvbuild::Sprite& s = TheBuilder().sprite(sheet);
    ASSERT_EQ(s.frames.size(), 42u);
    for (int c = 1; c <= 6; ++c) {
      SCOPED_TRACE(c);
      const orvbuild::Image& full = s.frames[size_t(7 * (c - 1))];
      EXPECT_GE(ColoursShown(full, PaletteColours(c)).size(), 2u);
      for (int other = 1; other < c; ++other) {
        const orvbuild::Image& theirs = s.frames[size_t(7 * (other - 1))];
        int differ = 0;
        for (int y = 0; y < full.height; ++y)
          for (int x = 0; x < full.width; ++x)
            differ += std::memcmp(full.at(x, y), theirs.at(x, y), 4) != 0;
        EXPECT_GE(differ, 20) << "survivor " << c << "'s icon is " << other << "'s";
      }
      for (int step = 1; step <= 5; ++step)
        EXPECT_LT(LitSteps(s.frames[size_t(7 * (c - 1) + step)]), LitSteps(s.frames[size_t(7 * (c - 1) + step - 1)]))
            << "step " << step;
      EXPECT_GT(LitSteps(full), 0);
      EXPECT_EQ(LitSteps(s.frames[size_t(7 * (c - 1) + 5)]), 0);
      EXPECT_EQ(LitSteps(s.frames[size_t(7 * (c - 1) + 6)]), 0);
    }
  }
  // The red ring's icons differ from the plain ones; the demonized show the
  // demon form's colours; a survivor out of play shows none of its own.
  EXPECT_NE(TheBuilder().sprite(kHealth).frames[0].rgba, TheBuilder().sprite(kRedRing).frames[0].rgba);
  for (int c = 1; c <= 6; ++c) {
    SCOPED_TRACE(c);
    EXPECT_GE(ColoursShown(TheBuilder().sprite(kDemonized).frames[size_t(c - 1)], PaletteColours(c + 20)).size(), 2u);
    EXPECT_TRUE(ColoursShown(TheBuilder().sprite(kOut).frames[size_t(c - 1)], PaletteColours(c)).empty());
  }
  // The player list's portraits: survivors 1 to 6, then killers 0 to 3, each in
  // its own figure's colours.
  const orvbuild::Sprite& heads = TheBuilder().sprite(665);
  ASSERT_EQ(heads.frames.size(), 10u);
  for (int f = 0; f < 10; ++f)
    EXPECT_GE(ColoursShown(heads.frames[size_t(f)], PaletteColours(f < 6 ? f + 1 : 40 + f - 6)).size(), 2u) << f;
  for (int marker : {kMarker, kMarkerRed}) {
    SCOPED_TRACE(marker);
    const orvbuild::Sprite& s = TheBuilder().sprite(marker);
    ASSERT_EQ(s.frames.size(), 6u);
    EXPECT_EQ(LitSteps(s.frames[0]), 0) << "a demonized player's marker shows health";
    for (size_t f = 2; f < s.frames.size(); ++f) EXPECT_GT(LitSteps(s.frames[f]), LitSteps(s.frames[f - 1])) << f;
  }
}

// A survivor out for good (no health left after a revival: the HUD's bar, and
// the results card of a survivor who died) shows a red cross over its head; a
// survivor down but still to be revived shows none, nor does the out-of-play icon.
TEST(SurvivorHudArt, ASurvivorOutForGoodShowsARedCross) {
  constexpr int kHealth = 657, kOut = 661;
  const auto red = [](const orvbuild::Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const uint8_t* p = img.at(x, y);
        n += p[3] == 255 && p[0] > 200 && p[1] < 80 && p[2] < 80;
      }
    return n;
  };
  for (int c = 1; c <= 6; ++c) {
    SCOPED_TRACE(c);
    EXPECT_GE(red(TheBuilder().sprite(kHealth).frames[size_t(7 * (c - 1) + 6)]), 12);
    EXPECT_EQ(red(TheBuilder().sprite(kHealth).frames[size_t(7 * (c - 1) + 5)]), 0);
    EXPECT_EQ(red(TheBuilder().sprite(kOut).frames[size_t(c - 1)]), 0);
  }
}

// The hit and special effects the game plays over the characters (its effect
// table) are flashes of our own: round, their corners clear, fading to nothing
// over their frames; none is a square that would hide a character.
TEST(EffectArt, TheEffectTablesPicturesAreFadingFlashesNotSquares) {
  const int effects[] = {770, 771, 137, 138, 139, 773, 804, 228, 291, 779, 313, 806, 805, 133, 132, 872, 803, 423};
  const auto ink = [](const orvbuild::Image& img) {
    double sum = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) sum += img.at(x, y)[3];
    return sum;
  };
  for (int sprite : effects) {
    SCOPED_TRACE(sprite);
    const orvbuild::Sprite& s = TheBuilder().sprite(sprite);
    ASSERT_GE(s.frames.size(), 2u);
    const orvbuild::Image& first = s.frames.front();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{first.width - 1, 0}, std::pair{0, first.height - 1},
                        std::pair{first.width - 1, first.height - 1}})
      EXPECT_EQ(first.at(x, y)[3], 0) << x << ", " << y;
    EXPECT_GT(ink(first), 0);
    EXPECT_LT(ink(s.frames.back()), ink(s.frames[s.frames.size() / 2]));
  }
  // Amy's special C pose is her figure, not a square either.
  EXPECT_GE(ColoursShown(TheBuilder().sprite(627).frames.front(), PaletteColours(4)).size(), 2u);
}

// Each effect drawn over or beside the characters pictures what it stands for,
// at the size the game draws it: the dust of a dash sandy grey and low, the
// pieces of a broken ring gold quarters of the 16-pixel ring (each the quarter
// it flies from), a splash of water blue, the demon Sally's shock field its
// bolts, the heal sparkle green, the monitor's burst a flash; none is a square.
TEST(EffectArt, EachEffectShowsWhatItStandsFor) {
  const auto shown = [](const orvbuild::Image& img, bool (*is)(const uint8_t*)) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) n += img.at(x, y)[3] > 100 && is(img.at(x, y));
    return n;
  };
  const auto opaque = [](const orvbuild::Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) n += img.at(x, y)[3] > 100;
    return n;
  };
  const auto corners = [](const orvbuild::Image& f) {
    return f.alpha(0, 0) == 0 && f.alpha(f.width - 1, 0) == 0 && f.alpha(0, f.height - 1) == 0 &&
           f.alpha(f.width - 1, f.height - 1) == 0;
  };
  // Dust: sandy grey, nowhere bright gold or white, in the lower half at first.
  const orvbuild::Sprite& dust = TheBuilder().sprite(228);
  for (const orvbuild::Image& f : dust.frames) {
    EXPECT_TRUE(corners(f));
    EXPECT_EQ(shown(f, [](const uint8_t* p) { return p[2] < p[0] - 60 || (p[0] > 230 && p[2] > 230); }), 0);
  }
  int low = 0, high = 0;
  for (int y = 0; y < dust.frames[0].height; ++y)
    for (int x = 0; x < dust.frames[0].width; ++x)
      (y >= dust.frames[0].height / 2 ? low : high) += dust.frames[0].alpha(x, y) > 100;
  EXPECT_GT(low, 10);
  EXPECT_GT(low, high);
  // The ring pieces: an eighth of the ring's area each, gold, and each lies on
  // the side of its frame away from where the ring's middle was.
  const struct {
    int sprite;
    bool right, low;
  } kPieces[] = {{774, true, false}, {775, false, true}, {776, false, false}, {777, true, true}};
  for (const auto& p : kPieces) {
    SCOPED_TRACE(p.sprite);
    const orvbuild::Sprite& s = TheBuilder().sprite(p.sprite);
    ASSERT_EQ(s.frames.size(), 1u);
    const orvbuild::Image& f = s.frames[0];
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.height, 8);
    EXPECT_EQ(s.origin_x, 4);
    EXPECT_EQ(s.origin_y, 4);
    EXPECT_GE(shown(f, [](const uint8_t* c) { return c[0] > 120 && c[0] >= c[1] && c[2] + 40 < c[1]; }), 8);
    EXPECT_EQ(shown(f, [](const uint8_t* c) { return c[1] > c[0]; }), 0) << "green";
    // The corner where the ring's middle was stays clear; the arc runs round it
    // half way across the frame.
    EXPECT_EQ(f.alpha(p.right ? 0 : 7, p.low ? 0 : 7), 0);
    EXPECT_GT(f.alpha(p.right ? 4 : 3, p.low ? 3 : 4), 0);
  }
  // Water: blue drops.
  for (const orvbuild::Image& f : TheBuilder().sprite(872).frames) {
    EXPECT_TRUE(corners(f));
    EXPECT_GT(shown(f, [](const uint8_t* c) { return c[2] > c[0] + 60 && c[2] > c[1]; }), opaque(f) / 2);
  }
  // The shock field: its pink bolts in every frame, a different crackle each.
  const orvbuild::Sprite& shock = TheBuilder().sprite(805);
  for (size_t k = 0; k < shock.frames.size(); ++k) {
    EXPECT_TRUE(corners(shock.frames[k]));
    if (k + 1 < shock.frames.size()) {
      EXPECT_GT(shown(shock.frames[k], [](const uint8_t* c) { return c[0] > 180 && c[1] < 120 && c[2] > 100; }), 8);
      EXPECT_NE(shock.frames[k].rgba, shock.frames[k + 1].rgba);
    }
  }
  // The heal sparkle: green, and no square.
  for (const orvbuild::Image& f : TheBuilder().sprite(1).frames) {
    EXPECT_TRUE(corners(f));
    EXPECT_GT(shown(f, [](const uint8_t* c) { return c[1] > c[0] + 40 && c[1] > c[2] + 40; }), 4);
  }
  // The monitor's burst plays out a flash like the others.
  const orvbuild::Sprite& burst = TheBuilder().sprite(423);
  ASSERT_GE(burst.frames.size(), 2u);
  for (const orvbuild::Image& f : burst.frames) EXPECT_TRUE(corners(f));
}

// What the attacks and the slowed players show over the characters: the Tails
// shot and its breaking, the black ring and the slow marker are pictures of what
// they are, clear at their corners (no square or disc over a character), the
// shot growing with its charge and its sparks fading; the shot and the ring keep
// the whole frame as the box they take their hits and touches with.
TEST(EffectArt, TheAttacksPicturesShowWhatTheyAreAndLetTheCharactersThrough) {
  const auto ink = [](const orvbuild::Image& img) {
    double sum = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) sum += img.at(x, y)[3];
    return sum;
  };
  const struct {
    int sprite;
    bool wholeBox;
    int grows;  // 1: later frames hold more light, -1: less, 0: either
  } kCases[] = {{829, true, 1}, {830, true, -1}, {831, true, -1}, {832, true, -1}, {833, true, -1},
                {834, true, -1}, {134, true, 0},  {426, false, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sprite);
    const orvbuild::Sprite& s = TheBuilder().sprite(c.sprite);
    ASSERT_FALSE(s.frames.empty());
    for (const orvbuild::Image& f : s.frames) {
      for (auto [x, y] : {std::pair{0, 0}, std::pair{f.width - 1, 0}, std::pair{0, f.height - 1},
                          std::pair{f.width - 1, f.height - 1}})
        EXPECT_EQ(f.alpha(x, y), 0) << x << ", " << y;
      EXPECT_GT(ink(f), 0);
    }
    if (c.grows > 0) { EXPECT_GT(ink(s.frames.back()), ink(s.frames.front())); }
    if (c.grows < 0) { EXPECT_LT(ink(s.frames.back()), ink(s.frames[1])); }
    if (c.wholeBox) { EXPECT_EQ(s.bbox_mode, gamedata::BBOX_FULL_IMAGE); }
  }
  // The black ring's hole shows what is behind it.
  EXPECT_EQ(TheBuilder().sprite(134).frames.front().alpha(16, 16), 0);
}

// The mark over a taken survivor's lobby icon says "taken" on a red band: red
// and white both, wide enough to cross the icon.
TEST(LobbyArt, TheTakenMarkIsARedBandSayingTaken) {
  const orvbuild::Image& mark = TheBuilder().sprite(531).frames.front();
  int red = 0, white = 0;
  for (int y = 0; y < mark.height; ++y)
    for (int x = 0; x < mark.width; ++x) {
      const uint8_t* p = mark.at(x, y);
      red += p[3] == 255 && p[0] > 150 && p[1] < 60 && p[2] < 60;
      white += p[3] == 255 && p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
  EXPECT_GE(mark.width, 32);
  EXPECT_GT(red, mark.width * mark.height / 3);
  EXPECT_GT(white, 20);
}

// ---- ground -----------------------------------------------------------------

// The terrain objects' own sprites, each against the solid block's, compared at
// the same places of the scaled picture (an instance stretches its sprite over its
// piece): a slope leaves the corner above its surface clear, a platform is painted
// otherwise.
TEST(GroundArt, SlopeAndPlatformSpritesDifferFromTheBlock) {
  const Catalogue& cat = TheArtCatalogue();
  const auto sprite_of = [&](const char* object) { return cat.objects[size_t(cat.ObjectIndex(object))].sprite; };
  const orvbuild::Image& block = FirstFrame(sprite_of("obj_solid_block2"));
  constexpr int kGrid = 16;
  for (const char* object : {"obj_ghz_slope", "obj_ghz_slope2", "obj_ghz_slope3", "obj_ghz_slope4", "obj_ghz_slope5",
                             "obj_kaf_slope2", "obj_platform"}) {
    const orvbuild::Image& img = FirstFrame(sprite_of(object));
    int differ = 0;
    for (int v = 0; v < kGrid; ++v)
      for (int u = 0; u < kGrid; ++u) {
        const int ax = (2 * u + 1) * img.width / (2 * kGrid), ay = (2 * v + 1) * img.height / (2 * kGrid);
        const int bx = (2 * u + 1) * block.width / (2 * kGrid), by = (2 * v + 1) * block.height / (2 * kGrid);
        const uint8_t *p = img.at(ax, ay), *q = block.at(bx, by);
        const int colour = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
        differ += Opaque(img, ax, ay) != Opaque(block, bx, by) || (Opaque(img, ax, ay) && colour > 60);
      }
    EXPECT_GE(differ, kGrid * kGrid / 4) << object;
  }
}

// What a player sees of the ground is the map's terrain picture: there a slope's
// surface climbs across its piece (clear above it), a block is ground throughout,
// and a platform shares no colour with the blocks.
TEST(GroundArt, MapPicturesDrawSlopesAndPlatformsApartFromBlocks) {
  const Catalogue& cat = TheArtCatalogue();
  int pictures = 0, slopes = 0, platforms = 0;
  for (const MapEntry& m : kMaps) {
    SCOPED_TRACE(m.room);
    const Terrain t = MakeTerrain(cat, cat.rooms[size_t(cat.RoomIndex(m.room))]);
    // The room's terrain picture: its level image at offset 0 larger than a placeholder.
    const orvbuild::Image* picture = nullptr;
    for (const LevelSplit& s : kLevelSplits) {
      if (std::string(s.room) != m.room || s.offset != 0) continue;
      const orvbuild::Image& img = FirstFrame(s.sprite);
      if (img.width > 64 && img.height > 64) picture = &img;
    }
    // The Fart map's creation code cuts no level image: it has no picture to look at.
    if (picture == nullptr) continue;
    ++pictures;
    const auto ground = [&](int x, int y) { return picture->alpha(x, y) == 255; };
    const auto inside = [&](const TerrainPiece& p) { return p.x + p.width <= picture->width && p.y + p.height <= picture->height; };
    const auto filled = [&](const TerrainPiece& p) {
      int n = 0;
      for (int y = p.y; y < p.y + p.height; ++y)
        for (int x = p.x; x < p.x + p.width; ++x) n += ground(x, y);
      return double(n) / (p.width * p.height);
    };
    std::set<uint32_t> block_colours;
    for (const TerrainPiece& p : t.pieces) {
      if (p.kind != PieceKind::Block || !inside(p)) continue;
      EXPECT_GT(filled(p), 0.95) << "block at " << p.x << ", " << p.y;
      for (int y = p.y; y < p.y + p.height; ++y)
        for (int x = p.x; x < p.x + p.width; ++x) {
          const uint8_t* c = picture->at(x, y);
          block_colours.insert(uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]);
        }
    }
    for (const TerrainPiece& p : t.pieces) {
      if (p.kind == PieceKind::Block || !inside(p)) continue;
      if (p.kind == PieceKind::Platform) {
        ++platforms;
        int shared = 0;
        for (int y = p.y; y < p.y + p.height; ++y)
          for (int x = p.x; x < p.x + p.width; ++x) {
            const uint8_t* c = picture->at(x, y);
            shared += block_colours.count(uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]) > 0;
          }
        EXPECT_LE(shared, p.width * p.height / 20) << "platform at " << p.x << ", " << p.y << " looks like a block";
        continue;
      }
      ++slopes;
      const double fill = filled(p);
      EXPECT_TRUE(fill > 0.3 && fill < 0.7) << "slope at " << p.x << ", " << p.y << " is " << fill << " ground";
      // The surface: the first ground row of the piece's first and last columns.
      const auto surface = [&](int x) {
        int y = p.y;
        while (y < p.y + p.height && !ground(x, y)) ++y;
        return y;
      };
      const int left = surface(p.x), right = surface(p.x + p.width - 1);
      if (p.kind == PieceKind::SlopeUp) EXPECT_GE(left - right, p.height / 2) << "slope up at " << p.x << ", " << p.y;
      else EXPECT_GE(right - left, p.height / 2) << "slope down at " << p.x << ", " << p.y;
    }
  }
  EXPECT_GE(pictures, 20);
  EXPECT_GT(slopes, 4 * 20 / 2);
  EXPECT_GT(platforms, 3 * 20 / 2);
}

// A bottomless pit reads as a hole: dark, darker going down, under a rim of
// ground along its top.
TEST(GroundArt, ThePitIsADarkHoleUnderARim) {
  const orvbuild::Image& pit = FirstFrame(603);
  const auto light = [&](int x, int y) { return pit.at(x, y)[0] + pit.at(x, y)[1] + pit.at(x, y)[2]; };
  int rim = 0, hole = 0;
  for (int x = 0; x < pit.width; ++x) {
    rim += light(x, 0);
    for (int y = pit.height / 3; y < pit.height; ++y) hole += light(x, y);
    EXPECT_EQ(pit.alpha(x, pit.height - 1), 255);
  }
  EXPECT_LT(hole / (pit.width * (pit.height - pit.height / 3)), 60);
  EXPECT_GT(rim / pit.width, 3 * 60);
  EXPECT_LT(light(pit.width / 2, pit.height - 1), light(pit.width / 2, pit.height / 3));
}

// LimpCity's eyes read as eyes that tell their state: a white eye on every
// frame; the terminal's charge ring lights further frame by frame; the one a
// player looks through looks down, and the camera eye in use has a red pupil.
TEST(StageArt, LimpCityEyesShowTheirChargeAndTheirUse) {
  const auto count = [](const orvbuild::Image& img, auto is) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) n += img.alpha(x, y) == 255 && is(img.at(x, y));
    return n;
  };
  const auto white = [](const uint8_t* p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; };
  const auto lit = [](const uint8_t* p) { return p[1] > 160 && p[0] < 120 && p[2] < 120; };
  const auto red = [](const uint8_t* p) { return p[0] > 200 && p[1] < 80 && p[2] < 80; };
  // The lowest row of the dark pupil: the dark run down the middle column
  // that follows the white of the eye.
  const auto pupilBottom = [&](const orvbuild::Image& img) {
    int y = 0;
    while (y < img.height && !white(img.at(img.width / 2, y))) ++y;
    while (y < img.height && white(img.at(img.width / 2, y))) ++y;
    while (y + 1 < img.height && !white(img.at(img.width / 2, y + 1)) && img.at(img.width / 2, y + 1)[0] < 60) ++y;
    return y;
  };
  for (int sheet : {517, 519}) {
    SCOPED_TRACE(sheet);
    const orvbuild::Sprite& s = TheBuilder().sprite(sheet);
    ASSERT_EQ(s.frames.size(), 6u);
    for (size_t f = 0; f < s.frames.size(); ++f) {
      EXPECT_GT(count(s.frames[f], white), 40) << f;
      if (f > 0) { EXPECT_GT(count(s.frames[f], lit), count(s.frames[f - 1], lit)) << f; }
    }
  }
  EXPECT_GT(pupilBottom(FirstFrame(519)), pupilBottom(FirstFrame(517)));
  EXPECT_GT(count(FirstFrame(518), red), 10);
  EXPECT_EQ(count(FirstFrame(517), red), 0);
}

// A zipline's handle reads as one: a pulley at the top middle, a grip across the
// bottom, and clear between the straps, where a hand goes.
TEST(StageArt, TheZiplineHandleIsAPulleyAndAGrip) {
  const orvbuild::Image& handle = FirstFrame(98);
  const int w = handle.width, h = handle.height;
  EXPECT_EQ(handle.alpha(w / 2, 2), 255) << "no pulley";
  EXPECT_EQ(handle.alpha(0, 0), 0);
  EXPECT_EQ(handle.alpha(w - 1, 0), 0);
  for (int x = 1; x < w - 1; ++x) EXPECT_EQ(handle.alpha(x, h - 2), 255) << "the grip has a gap at " << x;
  EXPECT_EQ(handle.alpha(w / 2, h / 2 + 2), 0) << "nothing to hold: filled between the straps";
}

// The dark tower's balls, which swing at head height over the players and hurt
// them, read as spiked iron balls, not as flat coloured discs: a solid grey body
// in the middle, lighter to the upper left, spikes that stand out to the frame's
// edge in eight directions with clear gaps between them, the corners clear and
// no colour of their own.
TEST(StageArt, TheDarkTowerBallIsASpikedIronBall) {
  const orvbuild::Sprite& s = TheBuilder().sprite(442);
  ASSERT_EQ(s.frames.size(), 1u);
  const orvbuild::Image& ball = s.frames[0];
  const int w = ball.width, h = ball.height;
  int opaque = 0, coloured = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = ball.at(x, y);
      if (p[3] < 128) continue;
      ++opaque;
      coloured += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 32;
    }
  EXPECT_GT(opaque, w * h / 4);
  EXPECT_EQ(coloured, 0) << "a coloured disc";
  EXPECT_EQ(ball.alpha(w / 2, h / 2), 255);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
    EXPECT_EQ(ball.alpha(x, y), 0) << x << ", " << y;
  const auto grey = [&](int x, int y) { return int(ball.at(x, y)[0]); };
  EXPECT_GT(grey(w / 2 - w / 8, h / 2 - h / 8), grey(w / 2 + w / 8, h / 2 + h / 8)) << "not lit from the upper left";
  // Along a circle near the edge: opaque spike tips, each with clear air either side.
  constexpr double kPi = 3.14159265358979323846;
  const double r = std::min(w, h) / 2.0 - 3;
  int tips = 0, runs = 0;
  bool inside = false;
  for (int k = 0; k <= 360; ++k) {
    const double a = k * kPi / 180;
    const int x = int(w / 2.0 + r * std::cos(a)), y = int(h / 2.0 + r * std::sin(a));
    const bool on = ball.alpha(x, y) >= 128;
    tips += on;
    if (on && !inside) ++runs;
    inside = on;
  }
  EXPECT_GE(runs, 8) << "spikes";
  EXPECT_LT(tips, 360 / 2) << "a ring, not spikes";
}

// Act9's closing walls read as walls that crush: solid all over (a wall hides
// what it has closed over, and its box is the whole frame, the box its pushes
// and kills are tested against), dark plates behind a face of yellow and black
// stripes along the edges that close in (the side walls' right edge, the wall
// above's bottom edge), which the stretch the game draws them at keeps in turn.
TEST(StageArt, TheClosingWallsAreDarkPlatesWithAStripedFace) {
  const orvbuild::Sprite& s = TheBuilder().sprite(30);
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(s.width, 64);
  EXPECT_EQ(s.height, 64);
  EXPECT_EQ(s.origin_x, 64);
  EXPECT_EQ(s.origin_y, 64);
  EXPECT_EQ(s.bbox_mode, gamedata::BBOX_FULL_IMAGE);
  const orvbuild::Image& wall = s.frames.front();
  const auto yellow = [&](int x, int y) {
    const uint8_t* p = wall.at(x, y);
    return p[0] > 200 && p[1] > 150 && p[2] < 80;
  };
  const auto light = [&](int x, int y) { return wall.at(x, y)[0] + wall.at(x, y)[1] + wall.at(x, y)[2]; };
  int inner = 0, innerYellow = 0;
  for (int y = 0; y < wall.height; ++y)
    for (int x = 0; x < wall.width; ++x) {
      EXPECT_EQ(wall.alpha(x, y), 255) << x << ", " << y;
      if (x >= wall.width - 4 || y >= wall.height - 4) continue;
      inner += light(x, y);
      innerYellow += yellow(x, y);
    }
  EXPECT_EQ(innerYellow, 0) << "the body is no face";
  EXPECT_LT(inner / ((wall.width - 4) * (wall.height - 4)), 3 * 110) << "the body is not dark";
  // Along each face: yellow and dark in turn, several times.
  for (bool right : {true, false}) {
    SCOPED_TRACE(right ? "right edge" : "bottom edge");
    int turns = 0, stripes = 0;
    for (int k = 1; k < 64; ++k) {
      const bool now = right ? yellow(63, k) : yellow(k, 63), before = right ? yellow(63, k - 1) : yellow(k - 1, 63);
      turns += now != before;
      stripes += now;
    }
    EXPECT_GE(turns, 12);
    EXPECT_GE(stripes, 16);
    EXPECT_LE(stripes, 48);
  }
}

// KindaFair's speed monitor reads as one and shows when it is broken: whole, a
// set on a foot standing on the frame's bottom row, with rounded corners (no
// square), its screen showing yellow arrows on blue; broken, smashed open: no
// screen left and the upper part of the set gone. Both keep the whole frame as
// the box the players' and the shots' touches are tested against, from the
// top-left corner the burst is placed by.
TEST(StageArt, TheSpeedMonitorShowsSpeedOnItsScreenAndBreaksOpen) {
  const orvbuild::Sprite& s = TheBuilder().sprite(817);
  ASSERT_EQ(s.frames.size(), 2u);
  EXPECT_EQ(s.origin_x, 0);
  EXPECT_EQ(s.origin_y, 0);
  EXPECT_EQ(s.bbox_mode, gamedata::BBOX_FULL_IMAGE);
  const auto count = [](const orvbuild::Image& img, int y0, int y1, auto is) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < img.width; ++x) n += img.alpha(x, y) == 255 && is(img.at(x, y));
    return n;
  };
  const auto any = [](const uint8_t*) { return true; };
  const auto yellow = [](const uint8_t* p) { return p[0] > 200 && p[1] > 180 && p[2] < 100; };
  const auto blue = [](const uint8_t* p) { return p[2] > 150 && p[0] < 80 && p[1] < 120; };
  const orvbuild::Image &whole = s.frames[0], &broken = s.frames[1];
  const int h = whole.height;
  for (const orvbuild::Image* f : {&whole, &broken}) {
    EXPECT_GT(count(*f, h - 1, h, any), whole.width / 3) << "not standing on the ground";
    EXPECT_EQ(f->alpha(0, 0), 0);
    EXPECT_EQ(f->alpha(f->width - 1, 0), 0);
  }
  EXPECT_GT(count(whole, 0, h, yellow), 30);
  EXPECT_GT(count(whole, 0, h, blue), 60);
  EXPECT_EQ(count(broken, 0, h, yellow), 0);
  EXPECT_EQ(count(broken, 0, h, blue), 0);
  EXPECT_GT(count(whole, 0, h / 3, any), whole.width);
  EXPECT_EQ(count(broken, 0, h / 3, any), 0) << "the broken set's top is still there";
}

// ---- music ------------------------------------------------------------------

// The built file's sounds: {kind, stored bytes} per sound.
struct StoredSound {
  int index;
  int32_t kind;
  std::vector<uint8_t> bytes;
};

std::vector<StoredSound> StoredSounds() {
  std::vector<uint8_t> file = testsupport::ReadFileBytes(std::string(ORV_BUILD_DIR) + "/assets/game.unx");
  if (file.empty()) file = TheBuilder().build();
  std::map<uint32_t, uint32_t> data;
  for (const orvbuild::ChunkInfo& c : orvbuild::ListChunks(file)) data[c.tag] = c.offset + gamedata::CHUNK_HEADER_SIZE;
  const auto u32 = [&](uint64_t at) {
    uint32_t v = 0;
    if (at + 4 <= file.size()) std::memcpy(&v, &file[at], 4);
    return v;
  };
  std::vector<StoredSound> out;
  const uint32_t sond = data[gamedata::TAG_SOND], audo = data[gamedata::TAG_AUDO];
  for (uint32_t i = 0; i < u32(sond); ++i) {
    const uint32_t at = u32(sond + 4 + 4ull * i);
    if (at == 0) continue;
    EXPECT_EQ(u32(at + gamedata::SOND_GROUP), 0u) << i;
    const uint32_t entry = u32(audo + 4 + 4ull * u32(at + gamedata::SOND_ENTRY));
    const uint32_t length = u32(entry);
    if (entry + 4ull + length > file.size()) {
      ADD_FAILURE() << "sound " << i << " runs past the file";
      continue;
    }
    out.push_back({int(i), int32_t(u32(at + gamedata::SOND_KIND)),
                   std::vector<uint8_t>(file.begin() + entry + 4, file.begin() + entry + 4 + length)});
  }
  return out;
}

// The whole stream decoded to mono samples (the first channel), and its rate.
std::vector<int16_t> DecodeOgg(const std::vector<uint8_t>& ogg, int& rate) {
  struct Memory {
    const std::vector<uint8_t>* data;
    size_t cursor = 0;
  } memory{&ogg};
  ov_callbacks callbacks{
      [](void* out, size_t size, size_t count, void* m) -> size_t {
        auto* mem = static_cast<Memory*>(m);
        const size_t n = std::min(size * count, mem->data->size() - mem->cursor);
        if (n > 0) std::memcpy(out, mem->data->data() + mem->cursor, n);
        mem->cursor += n;
        return n;
      },
      nullptr, nullptr, nullptr};
  OggVorbis_File vf;
  std::vector<int16_t> samples;
  rate = 0;
  if (ov_open_callbacks(&memory, &vf, nullptr, 0, callbacks) != 0) return samples;
  const vorbis_info* info = ov_info(&vf, -1);
  rate = int(info->rate);
  const int channels = info->channels;
  char buffer[4096];
  std::vector<int16_t> all;
  for (;;) {
    const long n = ov_read(&vf, buffer, sizeof buffer, nullptr);
    if (n <= 0) break;
    const size_t at = all.size();
    all.resize(at + size_t(n) / 2);
    std::memcpy(all.data() + at, buffer, size_t(n));
  }
  ov_clear(&vf);
  for (size_t i = 0; i < all.size(); i += size_t(channels)) samples.push_back(all[i]);
  return samples;
}

// The prominent frequency bins of each window of 2048 samples (Hann-windowed)
// that is not silence: the melody's note and the bass under it.
std::vector<int> PeakBins(const std::vector<int16_t>& samples) {
  constexpr size_t kWindow = 2048;
  std::vector<int> peaks;
  for (size_t start = 0; start + kWindow <= samples.size(); start += kWindow) {
    std::vector<std::complex<double>> x(kWindow);
    double energy = 0;
    for (size_t i = 0; i < kWindow; ++i) {
      const double s = samples[start + i] / 32768.0;
      energy += s * s;
      x[i] = s * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / kWindow));
    }
    if (energy / kWindow < 1e-5) continue;
    // Iterative radix-2 transform.
    for (size_t i = 1, j = 0; i < kWindow; ++i) {
      size_t bit = kWindow >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= kWindow; len <<= 1) {
      const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
      for (size_t i = 0; i < kWindow; i += len) {
        std::complex<double> wk = 1;
        for (size_t k = 0; k < len / 2; ++k, wk *= w) {
          const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * wk;
          x[i + k] = u + v;
          x[i + k + len / 2] = u - v;
        }
      }
    }
    // Every local peak at least a quarter as strong as the window's strongest.
    double strongest = 0;
    for (size_t k = 1; k < kWindow / 2; ++k) strongest = std::max(strongest, std::abs(x[k]));
    for (size_t k = 2; k + 1 < kWindow / 2; ++k) {
      const double m = std::abs(x[k]);
      if (m >= strongest / 4 && m > std::abs(x[k - 1]) && m >= std::abs(x[k + 1])) peaks.push_back(int(k));
    }
  }
  return peaks;
}

// Pitches among the peaks; bins one apart are one pitch.
int DistinctPitches(const std::vector<int>& peaks) {
  const std::set<int> bins(peaks.begin(), peaks.end());
  int pitches = 0, last = -10;
  for (int bin : bins) {
    if (bin > last + 1) ++pitches;
    last = bin;
  }
  return pitches;
}

// Every streamed sound (the maps' and screens' music) plays a tune: longer than a
// second, with more pitches than a tone over a bass line gives, and no two tracks
// play the same.
TEST(MusicArt, EveryTrackIsAPhraseOfItsOwn) {
  std::map<int, std::vector<int>> tunes;
  for (const StoredSound& s : StoredSounds()) {
    if (s.kind != gamedata::SOUND_KIND_OGG_MEMORY) continue;
    SCOPED_TRACE(s.index);
    int rate = 0;
    const std::vector<int16_t> samples = DecodeOgg(s.bytes, rate);
    ASSERT_GT(rate, 0) << "not a Vorbis stream";
    EXPECT_GT(double(samples.size()) / rate, 1.0);
    const std::vector<int> peaks = PeakBins(samples);
    EXPECT_GE(DistinctPitches(peaks), 4);
    for (const auto& [other, tune] : tunes) EXPECT_NE(tune, peaks) << "plays the tune of sound " << other;
    tunes[s.index] = peaks;
  }
  // The maps' tracks are among them.
  for (const MapEntry& m : kMaps) {
    EXPECT_TRUE(tunes.count(m.music)) << m.group;
    EXPECT_TRUE(tunes.count(m.chase_music)) << m.group;
  }
}

}  // namespace
