// Sequence elements drawn in the room on the live device: a graphic track whose
// position sub-track moves it, read back from the window at two frames.
#include <gtest/gtest.h>

#include "gfx_test_support.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture_chunks.h"
#include "runtime/platform/game_header.h"
#include "runtime/run/frame.h"
#include "runtime/run/room.h"
#include "runtime/run/room_draw.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/room_sequences.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/sequence/sequence_instance.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

using gfxtest::Pixel;

namespace {

uint32_t WindowRGB(int x, int y) {
  const uint32_t p = Pixel(x, y);
  return (uint32_t(gfxtest::Channel(p, 0)) << 16) | (uint32_t(gfxtest::Channel(p, 1)) << 8) |
         uint32_t(gfxtest::Channel(p, 2));
}
// Lit pixels in the box [x0, x1) x [y0, y1).
int Lit(int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += WindowRGB(x, y) != 0;
  return n;
}

// A real track named "position" with constant keys at frames 0 and 10 that
// interpolates between (10, 10) and (50, 30).
orvbuild::SeqTrack MovingPosition() {
  orvbuild::SeqTrack position;
  position.type = "RealTrack";
  position.name = "position";
  position.parameter = 14;
  position.interpolation = 1;
  for (auto [frame, x, y] : {std::tuple{0.0f, 10.0f, 10.0f}, {10.0f, 50.0f, 30.0f}}) {
    orvbuild::SeqKeyframe k;
    k.frame = frame;
    k.length = 1;
    orvbuild::SeqKey kx, ky;
    kx.channel = 0;
    kx.value = x;
    ky.channel = 1;
    ky.value = y;
    k.keys = {kx, ky};
    position.keyframes.push_back(k);
  }
  return position;
}

class SequenceDrawTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
    g_NewRoom = ROOM_PENDING_NONE;
    g_CurrentRoomIndex = -1;
    g_RunTiming.pacingEnabled = false;
  }
  void TearDown() override {
    if (m_game.loaded) m_game.Unload();
    g_RunRoom = nullptr;
    g_FirstRoomStarted = false;
    g_GameRunning = false;
    GLTest::TearDown();
  }
  void Draw() {
    Room_Draw();
    Graphics::Flush();
  }
  LoadedGame m_game;
};

}  // namespace

TEST_F(SequenceDrawTest, AGraphicTrackMovesAlongItsPositionTrack) {
  orvbuild::GameFileBuilder b;
  b.header().project = "SequenceDraw";
  b.header().window_width = gfxtest::kWidth;
  b.header().window_height = gfxtest::kHeight;
  orvbuild::Image red(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = red.at(x, y);
      p[0] = 255;
      p[3] = 255;
    }
  b.add_sprite(0, "spr_red", 8, 8).frames.push_back(red);
  orvbuild::SeqSequence& q = b.add_sequence(0, "seq_move");
  q.length = 20;
  q.speed = 1;
  q.speedType = 1;  // frames per step
  orvbuild::SeqTrack graphic;
  graphic.type = "GraphicTrack";
  graphic.name = "spr_red";
  orvbuild::SeqKeyframe shown;
  shown.frame = 0;
  shown.length = 20;
  shown.keys.push_back(orvbuild::SeqKey{});  // channel 0, sprite 0
  graphic.keyframes.push_back(shown);
  graphic.subTracks.push_back(MovingPosition());
  q.tracks.push_back(graphic);
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  // An opaque black background clears what the previous frame drew.
  r.add_layer("Background", 2, gamedata::LAYER_BACKGROUND, 100).bg_colour = 0xFF000000u;
  orvbuild::Layer& assets = r.add_layer("Assets", 1, gamedata::LAYER_ASSETS, 0);
  orvbuild::LayerSprite element{"seq_el", 0, 100, 50};
  assets.sequences.push_back(element);
  ASSERT_TRUE(m_game.Load(b.build()));
  ASSERT_TRUE(m_game.Start());

  // One step: the head is at 1, the position 10% of the way: (14, 12) from the element.
  Run_Step();
  Draw();
  EXPECT_EQ(WindowRGB(118, 66), 0xFF0000u);
  EXPECT_EQ(WindowRGB(113, 66), 0x000000u);
  EXPECT_EQ(WindowRGB(118, 71), 0x000000u);
  // Nine more: the head is at 10 and the sprite at (50, 30) from the element.
  for (int i = 0; i < 9; ++i) Run_Step();
  Draw();
  EXPECT_EQ(WindowRGB(154, 84), 0xFF0000u);
  EXPECT_EQ(WindowRGB(149, 84), 0x000000u);
  EXPECT_EQ(WindowRGB(158, 88), 0x000000u);
  EXPECT_EQ(WindowRGB(118, 66), 0x000000u);
}

TEST_F(SequenceDrawTest, ATextTrackDrawsItsTextWhereItsNodeIs) {
  orvbuild::GameFileBuilder b;
  b.header().project = "SequenceText";
  b.header().window_width = gfxtest::kWidth;
  b.header().window_height = gfxtest::kHeight;
  b.add_font(0, "fnt_label", orvbuild::kLabelFontPath, 12);
  orvbuild::SeqSequence& q = b.add_sequence(0, "seq_caption");
  q.length = 20;
  q.speed = 1;
  q.speedType = 1;
  orvbuild::SeqTrack text;
  text.type = "TextTrack";
  orvbuild::SeqKeyframe shown;
  shown.frame = 0;
  shown.length = 20;
  orvbuild::SeqKey key;
  key.text = "HH";
  key.c = 0;  // font 0
  shown.keys.push_back(key);
  text.keyframes.push_back(shown);
  text.subTracks.push_back(MovingPosition());
  q.tracks.push_back(text);
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  r.add_layer("Background", 2, gamedata::LAYER_BACKGROUND, 100).bg_colour = 0xFF000000u;
  orvbuild::LayerSprite element{"seq_el", 0, 100, 50};
  r.add_layer("Assets", 1, gamedata::LAYER_ASSETS, 0).sequences.push_back(element);
  ASSERT_TRUE(m_game.Load(b.build()));
  ASSERT_TRUE(m_game.Start());
  // The text's top-left corner follows the node: (114, 62) after one step,
  // (150, 80) after ten.
  Run_Step();
  Draw();
  EXPECT_GT(Lit(114, 62, 144, 82), 10);
  EXPECT_EQ(Lit(0, 0, 110, 240), 0);
  for (int i = 0; i < 9; ++i) Run_Step();
  Draw();
  EXPECT_GT(Lit(150, 80, 180, 100), 10);
  EXPECT_EQ(Lit(0, 0, 146, 240), 0);
}
