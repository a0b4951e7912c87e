// The full-screen overlays of the default data file read as what they are and
// leave the game playable under them at the alpha the game draws them with:
// vignettes are opaque in their colour at every edge and clear enough in the
// middle to see the game; haze, fog and the map's frame stay light wherever
// they are drawn at full alpha; noise and haze frames differ; the player list's
// panel is a translucent dark box with a light border. Malformed looks are
// refused with the sprite's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "game/catalogue/catalogue.h"
#include "game/catalogue/overlay_pictures.h"

namespace {

using namespace orvgame;

// A vignette's middle fifth lets at least three quarters of the game through.
constexpr int kClearMiddle = 64;
// What the game draws at full alpha over the whole view shows at least 60% of it.
constexpr int kLightVeil = 102;

// A sprite's frames as the data file builds them from its row's look.
const std::vector<orvbuild::Image>& Frames(int sprite) {
  static const Catalogue cat = LoadCatalogue(std::string(ORV_SOURCE_DIR) + "/game/data");
  static std::map<int, std::vector<orvbuild::Image>> built;
  std::vector<orvbuild::Image>& frames = built[sprite];
  const SpriteEntry& s = cat.sprites.at(size_t(sprite));
  EXPECT_TRUE(IsOverlayLook(s.look)) << s.name << ": " << s.look;
  for (int f = int(frames.size()); f < s.frames; ++f)
    frames.push_back(OverlayFrame(s.look, s.name, f, s.frames, s.width, s.height));
  return frames;
}

int Rgb(const orvbuild::Image& img, int x, int y) {
  const uint8_t* p = img.at(x, y);
  return p[0] << 16 | p[1] << 8 | p[2];
}

// The highest alpha inside [x0, x1) x [y0, y1).
int MaxAlpha(const orvbuild::Image& img, int x0, int y0, int x1, int y1) {
  int most = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) most = std::max<int>(most, img.alpha(x, y));
  return most;
}

template <typename Each>
void ForEachBorderPixel(const orvbuild::Image& img, Each each) {
  for (int x = 0; x < img.width; ++x) each(x, 0), each(x, img.height - 1);
  for (int y = 1; y < img.height - 1; ++y) each(0, y), each(img.width - 1, y);
}

int DifferingPixels(const orvbuild::Image& a, const orvbuild::Image& b) {
  int n = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) n += !std::equal(&a.rgba[i], &a.rgba[i] + 4, &b.rgba[i]);
  return n;
}

TEST(GameCatalogue, VignettesAreOpaqueAtTheEdgesAndClearInTheMiddle) {
  const struct {
    int sprite;
    int colour;  // 0xRRGGBB
  } cases[] = {
      {799, 0x06060C},  // DotDotDot's darkness
      {600, 0x140C06},  // TortureCave's mine
      {651, 0x080A08},  // hiding
      {652, 0x6A0A0A},  // blood
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sprite);
    ASSERT_FALSE(Frames(c.sprite).empty());
    for (const orvbuild::Image& img : Frames(c.sprite)) {
      const int w = img.width, h = img.height;
      EXPECT_LE(MaxAlpha(img, w * 2 / 5, h * 2 / 5, w * 3 / 5, h * 3 / 5), kClearMiddle);
      int wrong = 0;
      ForEachBorderPixel(img, [&](int x, int y) { wrong += img.alpha(x, y) != 255 || Rgb(img, x, y) != c.colour; });
      EXPECT_EQ(wrong, 0) << "border pixels not opaque in the overlay's colour";
    }
  }
  // The third floor's darkness closes in further than the second's.
  const auto& dark = Frames(799);
  ASSERT_EQ(dark.size(), 2u);
  for (int x : {96, 150, 190}) EXPECT_GT(dark[1].alpha(x, 135), dark[0].alpha(x, 135)) << x;
}

TEST(GameCatalogue, HazeFogAndNoiseFramesShowWhatTheyAre) {
  // Haze and fog, drawn at full alpha: light everywhere, the haze green.
  for (int sprite : {873, 889, 26}) {
    SCOPED_TRACE(sprite);
    double last_mean = 0;
    for (const orvbuild::Image& img : Frames(sprite)) {
      EXPECT_LE(MaxAlpha(img, 0, 0, img.width, img.height), kLightVeil);
      double alpha = 0, r = 0, g = 0, b = 0;
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          const double a = img.alpha(x, y);
          alpha += a, r += a * img.at(x, y)[0], g += a * img.at(x, y)[1], b += a * img.at(x, y)[2];
        }
      ASSERT_GT(alpha, 0);
      if (sprite != 26) { EXPECT_TRUE(g > 1.3 * r && g > 1.3 * b) << "not green"; }
      // The animation thickens to its last frame, which the game holds.
      const double mean = alpha / (img.width * img.height);
      EXPECT_GT(mean, last_mean);
      last_mean = mean;
    }
  }
  // The fog lies in bands: down a column it thickens and thins.
  const orvbuild::Image& fog = Frames(26).at(0);
  int thin = 255, thick = 0;
  for (int y = 0; y < fog.height; ++y) {
    thin = std::min<int>(thin, fog.alpha(464, y));
    thick = std::max<int>(thick, fog.alpha(464, y));
  }
  EXPECT_GE(thick - thin, 40);
  // Every frame of the haze and the noise is a picture of its own; the noise
  // is light and dark speckles.
  for (int sprite : {873, 27, 824}) {
    SCOPED_TRACE(sprite);
    const auto& frames = Frames(sprite);
    ASSERT_GE(frames.size(), 4u);
    const int pixels = frames[0].width * frames[0].height;
    for (size_t i = 0; i < frames.size(); ++i)
      for (size_t j = i + 1; j < frames.size(); ++j)
        EXPECT_GT(DifferingPixels(frames[i], frames[j]), pixels / 2) << i << ", " << j;
  }
  for (const orvbuild::Image& img : Frames(824)) {
    int light = 0, dark = 0;
    for (int x = 0; x < img.width; ++x) {
      light += img.at(x, 135)[0] > 192;
      dark += img.at(x, 135)[0] < 64;
    }
    EXPECT_GT(light, img.width / 8);
    EXPECT_GT(dark, img.width / 8);
  }
}

// YouCantRun's smoke puffs: thick grey in the middle (a player sees where not
// to go), clear at the frame's edges so overlapping puffs blend, each frame
// billowing its own way.
TEST(GameCatalogue, SmokePuffsAreThickInTheMiddleAndClearAtTheEdges) {
  const auto& frames = Frames(609);
  ASSERT_EQ(frames.size(), 4u);
  for (const orvbuild::Image& img : frames) {
    EXPECT_GE(img.alpha(img.width / 2, img.height / 2), 140);
    EXPECT_GE(MaxAlpha(img, img.width / 2 - 20, img.height / 2 - 20, img.width / 2 + 20, img.height / 2 + 20), 180);
    ForEachBorderPixel(img, [&](int x, int y) { EXPECT_EQ(img.alpha(x, y), 0) << x << ", " << y; });
    const uint8_t* middle = img.at(img.width / 2, img.height / 2);
    EXPECT_LE(std::max({middle[0], middle[1], middle[2]}) - std::min({middle[0], middle[1], middle[2]}), 24) << "not grey";
  }
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_GT(DifferingPixels(frames[0], frames[i]), 1000) << i;
}

TEST(GameCatalogue, ThePlayerListPanelIsATranslucentDarkBox) {
  const orvbuild::Image& img = Frames(664).at(0);
  // The list's rows lie on the panel: portraits at x 228-252, names from 186,
  // pings from 310, revived badges at 124-132, y 32-251.
  for (const auto& [x, y] : {std::pair{240, 135}, {126, 40}, {345, 250}, {186, 32}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    EXPECT_GE(img.alpha(x, y), 128);
    EXPECT_LE(img.alpha(x, y), 224);
    EXPECT_LT(img.at(x, y)[0] + img.at(x, y)[1] + img.at(x, y)[2], 96);
  }
  EXPECT_EQ(img.alpha(0, 0), 0);
  EXPECT_EQ(img.alpha(img.width - 1, img.height / 2), 0);
  // Its border, met first from the left along the middle row, is opaque and light.
  int x = 0;
  while (x < img.width && img.alpha(x, 135) == 0) ++x;
  ASSERT_LT(x, img.width / 2);
  EXPECT_EQ(img.alpha(x, 135), 255);
  EXPECT_GE(std::min({img.at(x, 135)[0], img.at(x, 135)[1], img.at(x, 135)[2]}), 128);
}

TEST(GameCatalogue, MalformedOverlayLooksAreRefused) {
  for (const char* look : {"vignette", "vignette 12345", "vignette GG0000", "vignette 000000 loud", "veil smoke 00FF00",
                           "veil haze", "veil noise 000000", "veil puff", "veil"}) {
    SCOPED_TRACE(look);
    try {
      OverlayFrame(look, "spr_x", 0, 1, 8, 8);
      ADD_FAILURE() << "accepted";
    } catch (const CatalogueError& e) {
      EXPECT_NE(std::string(e.what()).find("spr_x: look \"" + std::string(look) + "\""), std::string::npos) << e.what();
    }
  }
}

}  // namespace
