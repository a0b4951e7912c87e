// The sprite-font text: the width a text measures (headless), and what it draws
// on the live device compared with the glyph frames drawn one by one where the
// font puts them (frame, place and colour from the font's tables).
#include <string>
#include <vector>

#include "../game_device.h"
#include "../game_session.h"
#include "game/kwl/kwl.h"

namespace {

using kwl::Value;

const kwl::Script scr_text_spr("kwl_Script_scr_text_spr");
const kwl::Script scr_number_spr("kwl_Script_scr_number_spr");

class TextWidthTest : public gametest::GameTest {};

TEST_F(TextWidthTest, TheWidestLineUpToItsLastGlyph) {
  const struct {
    Value text;
    double width;
  } cases[] = {
      {"", 0},
      {"ab", 12},
      {"a b", 17},
      {"ab ", 12},                       // a trailing space is not counted
      {"mw", 16},                        // wide letters
      {"abc\na", 18},                    // the widest line
      {"a\nabcd", 24},
      {"@ | ~\\", 0},                    // codes and spaces only
      {"a@b~c", 18},
      {"A?!\r\xD0\xAF", 30},             // unlisted characters are one fallback glyph each
      {"\xD0\xBC\xD0\xB4", 16},          // wide Cyrillic letters
      {"\xE2\x84\x96x", 8},              // the numero sign is a code
      {"\xFF\xC3", 12},                  // broken bytes: a glyph each, no crash
      {12345, 30},                       // a number is drawn as its text
  };
  kwl::Frame frame("text width test", nullptr, nullptr);
  for (const auto& c : cases) {
    EXPECT_EQ(scr_text_spr(100, 50, c.text).num().real(), c.width) << kwl::Call(kwl::kFn<"string">, c.text).str->text;
  }
  // Colour and alpha given or left undefined measure alike.
  EXPECT_EQ(scr_text_spr(0, 0, "ab", 255, 0.5).num().real(), 12);
  EXPECT_EQ(scr_text_spr(0, 0, "ab", Value(), Value()).num().real(), 12);
}

// One glyph as the font should place it.
struct Glyph {
  int sprite, frame;
  double x, y, colour;
};
constexpr double kWhite = 16777215, kRed = 255, kGreen = 3800847, kDarkRed = 3604674;
constexpr int kLetters = 512, kDigits = 632;

class TextDrawnTest : public gametest::DeviceGameTest {
 protected:
  template <class Draw>
  static std::vector<uint32_t> Picture(Draw draw) {
    gametest::ResetGameDevice();
    kwl::Frame frame("text drawn test", nullptr, nullptr);
    draw();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 64; ++x) pixels.push_back(gametest::DevicePixel(x, y));
    }
    return pixels;
  }
  static std::vector<uint32_t> Expected(const std::vector<Glyph>& glyphs) {
    return Picture([&] {
      for (const Glyph& g : glyphs) {
        kwl::Call(kwl::kFn<"draw_sprite_ext">, kwl::SpriteRef(g.sprite), g.frame, g.x, g.y, 1, 1, 0, g.colour, 1);
      }
    });
  }
};

TEST_F(TextDrawnTest, GlyphsColoursAndLines) {
  const struct {
    const char* text;
    Value colour;
    std::vector<Glyph> glyphs;
  } cases[] = {
      {"a@b~c", Value(), {{kLetters, 0, 8, 8, kWhite}, {kLetters, 1, 14, 8, kGreen}, {kLetters, 2, 20, 8, kWhite}}},
      // Any colour but white wins over the codes.
      {"a@b", kRed, {{kLetters, 0, 8, 8, kRed}, {kLetters, 1, 14, 8, kRed}}},
      {"m\nz", Value(), {{kLetters, 12, 8, 8, kWhite}, {kLetters, 25, 8, 16, kWhite}}},
      // The colour holds across a line break; the latest code wins.
      {"\xE2\x84\x96\\x\nq", Value(), {{kLetters, 23, 8, 8, kDarkRed}, {kLetters, 16, 8, 16, kDarkRed}}},
      {"\xD1\x8F+0 1A",
       Value(),
       {{kLetters, 76, 8, 8, kWhite},
        {kLetters, 77, 14, 8, kWhite},
        {kLetters, 37, 20, 8, kWhite},
        {kLetters, 28, 31, 8, kWhite},
        {kLetters, 44, 37, 8, kWhite}}},
      {"\xD0\xB0-,.':()%", Value(), {{kLetters, 45, 8, 8, kWhite}, {kLetters, 26, 14, 8, kWhite},
                                     {kLetters, 27, 20, 8, kWhite}, {kLetters, 38, 26, 8, kWhite},
                                     {kLetters, 39, 32, 8, kWhite}, {kLetters, 40, 38, 8, kWhite},
                                     {kLetters, 41, 44, 8, kWhite}, {kLetters, 42, 50, 8, kWhite},
                                     {kLetters, 43, 56, 8, kWhite}}},
  };
  for (const auto& c : cases) {
    const std::vector<uint32_t> drawn = Picture([&] { scr_text_spr(8, 8, c.text, c.colour); });
    EXPECT_TRUE(drawn == Expected(c.glyphs)) << c.text;
  }
  // The test sees the glyphs at all: a drawn text is not a black picture.
  EXPECT_FALSE(Picture([] { scr_text_spr(8, 8, "abc"); }) == Picture([] {}));
}

TEST_F(TextDrawnTest, DigitsCentreOnTheirStart) {
  const std::vector<uint32_t> drawn = Picture([] { scr_number_spr(20, 8, "123", kRed, 1); });
  EXPECT_TRUE(drawn == Expected({{kDigits, 1, 16, 8, kRed}, {kDigits, 2, 21, 8, kRed}, {kDigits, 3, 26, 8, kRed}}));
  EXPECT_TRUE(Picture([] { scr_number_spr(20, 8, "7"); }) == Expected({{kDigits, 7, 20, 8, kWhite}}));
}

}  // namespace
