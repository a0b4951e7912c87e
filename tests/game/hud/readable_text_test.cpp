// The game's text reads as letters: what the sprite-font script draws on the live
// device is, cell by cell, the glyph of the X11 misc-fixed 5 x 8 face the test
// renders itself for the same character (a wide letter drawn six columns wide); and the main menu's buttons carry their
// captions, in the same face, on the frames their placed instances start on.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../game_device.h"
#include "../game_session.h"
#include "game/catalogue/catalogue.h"
#include "game/kwl/kwl.h"
#include "game/menu/menu.h"
#include "tools/builder/builder.h"
#include "tools/builder/glyph_face.h"

namespace {

const kwl::Script readable_text_spr("kwl_Script_scr_text_spr");

// The 5 x 8 cell of a character, as the face draws it from the cell's corner.
orvbuild::Image Cell(const std::string& c) {
  static const orvbuild::GlyphFace face(orvbuild::kFixed5x8Path, 8);
  orvbuild::Image img(6, 8);
  face.Draw(img, c, 0, 0, 0xFFFFFFFFu);
  return img;
}

class ReadableTextTest : public gametest::DeviceGameTest {};

TEST_F(ReadableTextTest, DrawnTextIsTheFontsGlyphs) {
  const std::string text = "join options: 12%";
  gametest::ResetGameDevice();
  {
    kwl::Frame frame("readable text test", nullptr, nullptr);
    readable_text_spr(8, 8, text.c_str());
  }
  int pen = 8, lit = 0;
  for (char ch : text) {
    if (ch == ' ') {
      pen += 5;
      continue;
    }
    const orvbuild::Image cell = Cell(std::string(1, ch));
    const bool wide = ch == 'w' || ch == 'm' || ch == 'x' || ch == 'n';
    if (wide) {
      // Drawn two columns wider, filling its wider step: the face's rows, six
      // columns from the pen.
      int first = 99, last = -1;
      for (int y = 0; y < 8; ++y) {
        bool row = false, faceRow = false;
        for (int x = -1; x < 8; ++x) {
          const uint32_t px = gametest::DevicePixel(pen + x, 8 + y);
          if (gametest::ChannelOf(px, 0) > 200 && gametest::ChannelOf(px, 1) > 200 && gametest::ChannelOf(px, 2) > 200) {
            row = true;
            first = std::min(first, x);
            last = std::max(last, x);
            ++lit;
          }
          faceRow = faceRow || (x >= 0 && x < 6 && cell.alpha(x, y) > 127);
        }
        EXPECT_EQ(row, faceRow) << "'" << ch << "' row " << y;
      }
      EXPECT_EQ(first, 0) << ch;
      EXPECT_EQ(last, 5) << ch;
      pen += 8;
      continue;
    }
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 5; ++x) {
        const bool ink = cell.alpha(x, y) > 127;
        const uint32_t px = gametest::DevicePixel(pen + x, 8 + y);
        const bool white = gametest::ChannelOf(px, 0) > 200 && gametest::ChannelOf(px, 1) > 200 &&
                           gametest::ChannelOf(px, 2) > 200;
        EXPECT_EQ(white, ink) << "'" << ch << "' at " << x << ", " << y;
        lit += ink ? 1 : 0;
      }
    pen += 6;
  }
  EXPECT_GT(lit, 40);
}

// Relative luminance (sRGB) of a colour multiplied by a tint, as the device
// blends a sprite's pixel with its instance's blend colour (0xBBGGRR).
double Luminance(const uint8_t* rgb, uint32_t tint) {
  double l = 0;
  const double weight[3] = {0.2126, 0.7152, 0.0722};
  for (int c = 0; c < 3; ++c) {
    const double v = rgb[c] / 255.0 * double((tint >> (8 * c)) & 255) / 255.0;
    l += weight[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return l;
}
double Contrast(const uint8_t* a, const uint8_t* b, uint32_t tint) {
  const double la = Luminance(a, tint), lb = Luminance(b, tint);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The main page's buttons: the frame each placed button starts on shows its
// caption, in black, as the face draws it centred on the button; and the face
// around each letter stands out from it, plain and under the tint of the
// selected button (which can darken it to no more than about 2.2 : 1).
TEST(MenuCaptions, MainPageButtonsShowWhatTheyDo) {
  const orvgame::Catalogue cat = orvgame::LoadCatalogue(std::string(ORV_SOURCE_DIR) + "/game/data");
  orvbuild::GameFileBuilder b;
  orvgame::FillBuilder(cat, b);
  const orvbuild::Room& room = b.room(cat.RoomIndex("room_menu"));
  const int button = cat.ObjectIndex("obj_menu_button");
  const orvbuild::Sprite& sprite = b.sprite(cat.objects[size_t(button)].sprite);
  static const orvbuild::GlyphFace face(orvbuild::kFixed5x8Path, 8);
  // By the cell's place on the page: rows 0 to 4 from the left, as the page's
  // Left and Right keys walk them.
  const char* const kCaptions[] = {"Join", "Options", "About", "Quit"};
  std::vector<const orvbuild::Instance*> main;
  for (const orvbuild::Instance& i : room.instances)
    if (i.object == button && i.layer == "Main") main.push_back(&i);
  ASSERT_EQ(main.size(), 4u + 1u);
  std::sort(main.begin(), main.end(), [](auto* a, auto* c) { return a->x < c->x; });
  std::vector<const orvbuild::Instance*> single = {main[0], main[1], main[3], main[4]};
  for (size_t k = 0; k < single.size(); ++k) {
    ASSERT_LT(size_t(single[k]->frame), sprite.frames.size());
    const orvbuild::Image& frame = sprite.frames[size_t(single[k]->frame)];
    orvbuild::Image expected(frame.width, frame.height);
    int left = 0, right = 0;
    face.InkSpan(kCaptions[k], left, right);
    face.Draw(expected, kCaptions[k], (frame.width - (right - left)) / 2 - left, (frame.height - 2 - 9) / 2 + 1,
              0x000000FFu);
    int ink = 0;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        if (expected.alpha(x, y) == 0) continue;
        ++ink;
        const uint8_t* p = frame.at(x, y);
        EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << kCaptions[k] << " at " << x << ", " << y;
      }
    EXPECT_GT(ink, 10) << kCaptions[k];
    // The worst contrast between a letter's pixel and the face beside it.
    const uint32_t kPlain = 0xFFFFFF, kSelected = uint32_t(game::menu::kSelectedTint);
    double plain = 100, selected = 100;
    for (int y = 1; y + 1 < frame.height; ++y)
      for (int x = 1; x + 1 < frame.width; ++x) {
        if (expected.alpha(x, y) == 0) continue;
        const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
        for (int d = 0; d < 4; ++d) {
          if (expected.alpha(x + dx[d], y + dy[d]) != 0) continue;
          plain = std::min(plain, Contrast(frame.at(x, y), frame.at(x + dx[d], y + dy[d]), kPlain));
          selected = std::min(selected, Contrast(frame.at(x, y), frame.at(x + dx[d], y + dy[d]), kSelected));
        }
      }
    EXPECT_GE(plain, 7.0) << kCaptions[k];
    EXPECT_GE(selected, 2.1) << kCaptions[k] << " when selected";
  }
  // The two-line caption is its own frame, unlike the others.
  EXPECT_NE(main[2]->frame, main[1]->frame);
  EXPECT_NE(main[2]->frame, 0);
}

}  // namespace
