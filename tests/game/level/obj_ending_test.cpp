// The ending screen on the live device: the backdrop darkens to half black
// and the outcome picture zooms in and fades in over 50 drawn frames, then
// holds; a screen without a picture shows only the backdrop.
#include "game/game_device.h"
#include "game/level/level_fixture.h"

namespace {

using gametest::LevelTest;

constexpr int32_t kEnding = 91;
constexpr int32_t kSmallSprite = 86;  // an opaque 16 x 16 square around its centre
constexpr int32_t kPicture = 827;

struct Ending : kwl::View {
  using View::View;
  Field<"fade"> fade{*this};
  Field<"sprite_index"> sprite_index{*this};
};

class EndingScreen : public LevelTest {
 protected:
  void SetUp() override {
    if (!gametest::EnsureGameDevice()) GTEST_SKIP() << "no X display";
    LevelTest::SetUp();
    if (HasFatalFailure()) return;
    gametest::ResetGameDevice();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    LevelTest::TearDown();
  }
  // An ending screen showing `sprite`, drawn `frames` times (the last on a
  // screen cleared to `background`); the pixel at (x, y).
  static uint32_t After(int frames, int32_t sprite, int x, int y, double background = 0) {
    CInstance* e = Make(kEnding);
    Ending(e).sprite_index = sprite;
    for (int f = 0; f < frames; ++f) {
      gametest::ResetGameDevice();
      kwl::Call(kwl::kFn<"draw_clear">, background);
      kwl_Object_obj_ending_Draw_64(e, e);
    }
    const uint32_t p = gametest::DevicePixel(x, y);
    Instance_Destroy(e);
    return p;
  }
  static void ExpectNear(uint32_t got, uint32_t want, double scale) {
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(gametest::ChannelOf(got, c), gametest::ChannelOf(want, c) * scale, 2) << "channel " << c;
  }
};

TEST_F(EndingScreen, TheFadeRisesByOneHundredthUpToOneHalf) {
  CInstance* e = Make(kEnding);
  const Ending ending(e);
  ending.sprite_index = kPicture;
  EXPECT_EQ(ending.fade.num().real(), 0);
  const struct {
    int frames;
    double fade;
  } cases[] = {{1, 0.01}, {10, 0.1}, {50, 0.5}, {80, 0.5}};
  int drawn = 0;
  for (const auto& c : cases) {
    for (; drawn < c.frames; ++drawn) kwl_Object_obj_ending_Draw_64(e, e);
    EXPECT_NEAR(ending.fade.num().real(), c.fade, 1e-5) << c.frames;
  }
}

// A sprite drawn plainly (opaque) at `scale` around the GUI's centre on
// `background`: the pixel at (x, y).
uint32_t Plain(int32_t sprite, double scale, int x, int y, double background = 0) {
  gametest::ResetGameDevice();
  kwl::Call(kwl::kFn<"draw_clear">, background);
  kwl::Call(kwl::kFn<"draw_sprite_ext">, kwl::SpriteRef(sprite), 0, sprite == 130 ? 0 : 240, sprite == 130 ? 0 : 135,
            scale, scale, 0, 16777215, 1);
  return gametest::DevicePixel(x, y);
}

TEST_F(EndingScreen, ThePictureFadesInOverAHalfBlackBackdrop) {
  // The data file's black (a placeholder may not be pure black) and white.
  constexpr double kWhite = 16777215;
  const uint32_t black = Plain(130, 1, 100, 100);
  const struct {
    int frames;
    double fade;
  } cases[] = {{1, 0.01}, {25, 0.25}, {50, 0.5}, {90, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    const uint32_t picture = Plain(kPicture, 1.5 - c.fade, 100, 100);
    ASSERT_NE(picture & 0xFFFFFFu, 0u);
    // The backdrop at fade over black, the picture at its scale and 2 x fade over that.
    const uint32_t got = After(c.frames, kPicture, 100, 100);
    // Without a picture only the backdrop: over white, fade parts of the black.
    const uint32_t backdrop = After(c.frames, -1, 100, 100, kWhite);
    for (int ch = 0; ch < 3; ++ch) {
      SCOPED_TRACE(ch);
      const double under = gametest::ChannelOf(black, ch) * c.fade;
      EXPECT_NEAR(gametest::ChannelOf(got, ch), gametest::ChannelOf(picture, ch) * 2 * c.fade + under * (1 - 2 * c.fade),
                  2);
      EXPECT_NEAR(gametest::ChannelOf(backdrop, ch), 255 * (1 - c.fade) + gametest::ChannelOf(black, ch) * c.fade, 2);
    }
  }
}

TEST_F(EndingScreen, ThePictureZoomsInFromOneAndAHalfTimesItsSize) {
  // 10 px right of the centre: inside the 16 px square at scale 1.4, outside at
  // 1 (where only the backdrop shows); 6 px right: inside at both.
  const auto shown = [](int frames, int x) {
    return After(frames, kSmallSprite, x, 135) != After(frames, -1, x, 135);
  };
  EXPECT_TRUE(shown(10, 250));
  EXPECT_FALSE(shown(50, 250));
  EXPECT_TRUE(shown(50, 246));
}

}  // namespace
