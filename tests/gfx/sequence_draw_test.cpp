// Sequence elements drawn in the room on the live device: a graphic track whose
// position sub-track moves it, read back from the window at two frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../text/test_font.h"
#include "gfx_test_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/texture_chunks.h"
#include "runtime/platform/game_header.h"
#include "runtime/run/frame.h"
#include "runtime/run/room.h"
#include "runtime/run/room_draw.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/room_sequences.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/text/font.h"
#include "runtime/text/font_sdf.h"
#include "runtime/text/font_table.h"
#include "support/loaded_game.h"
#include "support/sequence_tracks.h"
#include "tools/builder/builder.h"
#include "tools/builder/sdf_shaders.h"

using gfxtest::Pixel;

namespace {

uint32_t WindowRGB(int x, int y) {
  const uint32_t p = Pixel(x, y);
  return (uint32_t(gfxtest::Channel(p, 0)) << 16) | (uint32_t(gfxtest::Channel(p, 1)) << 8) |
         uint32_t(gfxtest::Channel(p, 2));
}
// Lit pixels in the box [x0, x1) x [y0, y1).
int LitInSequence(int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += WindowRGB(x, y) != 0;
  return n;
}

// A real track named "position" with constant keys at frames 0 and 10 that
// interpolates between (10, 10) and (50, 30).
orvbuild::SeqTrack MovingPosition() {
  return seqtest::PositionTrack({seqtest::PositionKey(0, 1, 10, 10), seqtest::PositionKey(10, 1, 50, 30)}, 1);
}

// A solid size x size image of one colour (0xRRGGBB).
orvbuild::Image SolidImage(int size, uint32_t rgb) {
  orvbuild::Image img(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = uint8_t(rgb >> 16);
      p[1] = uint8_t(rgb >> 8);
      p[2] = uint8_t(rgb);
      p[3] = 255;
    }
  return img;
}

// A solid size x size sprite of one colour (0xRRGGBB).
void AddSolidSprite(orvbuild::GameFileBuilder& b, int index, const char* name, int size, uint32_t rgb) {
  b.add_sprite(index, name, size, size).frames.push_back(SolidImage(size, rgb));
}

// A graphic track showing `sprite` over the whole sequence, at (x, y) from its parent.
orvbuild::SeqTrack Showing(int32_t sprite, float x, float y) {
  orvbuild::SeqTrack graphic = seqtest::GraphicTrack(sprite, 20);
  if (x != 0 || y != 0) graphic.subTracks.push_back(seqtest::PositionTrack({seqtest::PositionKey(0, 20, x, y)}));
  return graphic;
}

// A game with a window of the test's size, named `project`.
orvbuild::GameFileBuilder WindowedGame(const char* project) {
  orvbuild::GameFileBuilder b;
  b.header().project = project;
  b.header().window_width = gfxtest::kWidth;
  b.header().window_height = gfxtest::kHeight;
  return b;
}

// The room every drawing test plays in: an opaque black background that clears
// what the previous frame drew, and an assets layer with the sequence element
// "seq_el" of sequence 0 at (100, 50).
void AddSequenceRoom(orvbuild::GameFileBuilder& b) {
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  r.add_layer("Background", 2, gamedata::LAYER_BACKGROUND, 100).bg_colour = 0xFF000000u;
  orvbuild::LayerSprite element{"seq_el", 0, 100, 50};
  r.add_layer("Assets", 1, gamedata::LAYER_ASSETS, 0).sequences.push_back(element);
}

// A clip-mask track: `subject` shown only where `mask` covers.
orvbuild::SeqTrack Clip(orvbuild::SeqTrack mask, orvbuild::SeqTrack subject) {
  orvbuild::SeqTrack clip, m, s;
  clip.type = "ClipMaskTrack";
  m.type = "ClipMask_Mask";
  s.type = "ClipMask_Subject";
  m.subTracks.push_back(std::move(mask));
  s.subTracks.push_back(std::move(subject));
  clip.subTracks = {m, s};
  return clip;
}

class SequenceDrawTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    gfxtest::PrepareRoomRun();
  }
  void TearDown() override {
    if (m_game.loaded) m_game.Unload();
    gfxtest::ForgetRoomRun();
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
  orvbuild::GameFileBuilder b = WindowedGame("SequenceDraw");
  AddSolidSprite(b, 0, "spr_red", 8, 0xFF0000u);
  orvbuild::SeqSequence& q = seqtest::OneFramePerStep(b.add_sequence(0, "seq_move"), 20);
  orvbuild::SeqTrack graphic = seqtest::GraphicTrack(0, 20);  // channel 0, sprite 0
  graphic.name = "spr_red";
  graphic.subTracks.push_back(MovingPosition());
  q.tracks.push_back(graphic);
  AddSequenceRoom(b);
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
  orvbuild::GameFileBuilder b = WindowedGame("SequenceText");
  b.add_font(0, "fnt_label", orvbuild::kLabelFontPath, 12);
  orvbuild::SeqSequence& q = seqtest::OneFramePerStep(b.add_sequence(0, "seq_caption"), 20);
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
  AddSequenceRoom(b);
  ASSERT_TRUE(m_game.Load(b.build()));
  ASSERT_TRUE(m_game.Start());
  // The text's top-left corner follows the node: (114, 62) after one step,
  // (150, 80) after ten.
  Run_Step();
  Draw();
  EXPECT_GT(LitInSequence(114, 62, 144, 82), 10);
  EXPECT_EQ(LitInSequence(0, 0, 110, 240), 0);
  for (int i = 0; i < 9; ++i) Run_Step();
  Draw();
  EXPECT_GT(LitInSequence(150, 80, 180, 100), 10);
  EXPECT_EQ(LitInSequence(0, 0, 146, 240), 0);
}

// The mask (red, 8x8) moves along the position track over a green 64x64
// subject: green shows only under the mask, the mask itself never, and a
// track after the clip draws unclipped again.
TEST_F(SequenceDrawTest, AClipMaskShowsItsSubjectOnlyUnderItsMovingMask) {
  orvbuild::GameFileBuilder b = WindowedGame("SequenceClip");
  AddSolidSprite(b, 0, "spr_mask", 8, 0xFF0000u);
  AddSolidSprite(b, 1, "spr_subject", 64, 0x00FF00u);
  AddSolidSprite(b, 2, "spr_after", 8, 0x0000FFu);
  orvbuild::SeqSequence& q = seqtest::OneFramePerStep(b.add_sequence(0, "seq_clip"), 20);
  orvbuild::SeqTrack mask = Showing(0, 0, 0);
  mask.subTracks.push_back(MovingPosition());
  q.tracks.push_back(Clip(mask, Showing(1, 0, 0)));
  q.tracks.push_back(Showing(2, 0, 80));
  AddSequenceRoom(b);
  ASSERT_TRUE(m_game.Load(b.build()));
  ASSERT_TRUE(m_game.Start());

  struct Probe {
    int x, y;
    uint32_t rgb;
  };
  // After one step the mask covers (114..121, 62..69); after ten (150..157, 80..87).
  const Probe first[] = {{118, 66, 0x00FF00u}, {114, 62, 0x00FF00u}, {121, 69, 0x00FF00u}, {113, 66, 0},
                         {122, 66, 0},         {118, 70, 0},         {101, 51, 0},         {154, 84, 0},
                         {103, 133, 0x0000FFu}};
  const Probe tenth[] = {{154, 84, 0x00FF00u}, {150, 80, 0x00FF00u}, {157, 87, 0x00FF00u}, {149, 84, 0},
                         {158, 84, 0},         {118, 66, 0},         {101, 51, 0},         {103, 133, 0x0000FFu}};
  Run_Step();
  Draw();
  for (const Probe& p : first) EXPECT_EQ(WindowRGB(p.x, p.y), p.rgb) << "step 1 at " << p.x << "," << p.y;
  EXPECT_EQ(LitInSequence(100, 50, 164, 114), 64);
  for (int i = 0; i < 9; ++i) Run_Step();
  Draw();
  for (const Probe& p : tenth) EXPECT_EQ(WindowRGB(p.x, p.y), p.rgb) << "step 10 at " << p.x << "," << p.y;
  EXPECT_EQ(LitInSequence(100, 50, 164, 114), 64);
}

// A clip inside another clip's subject shows its own subject only where both
// masks cover; two clips side by side do not see each other's marks.
TEST_F(SequenceDrawTest, NestedAndSideBySideClipMasksLimitOnlyTheirOwnSubjects) {
  orvbuild::GameFileBuilder b = WindowedGame("SequenceNestedClip");
  AddSolidSprite(b, 0, "spr_mask", 16, 0xFF0000u);
  AddSolidSprite(b, 1, "spr_subject", 64, 0x00FF00u);
  orvbuild::SeqSequence& q = seqtest::OneFramePerStep(b.add_sequence(0, "seq_nested"), 20);
  // Outer mask x 0..15, inner mask x 8..23: green only at x 8..15 (rows 0..15).
  q.tracks.push_back(Clip(Showing(0, 0, 0), Clip(Showing(0, 8, 0), Showing(1, 0, 0))));
  // A second clip below: its mask at x 32..47, rows 40..55, over the same subject.
  q.tracks.push_back(Clip(Showing(0, 32, 40), Showing(1, 0, 0)));
  AddSequenceRoom(b);
  ASSERT_TRUE(m_game.Load(b.build()));
  ASSERT_TRUE(m_game.Start());

  for (int frame = 0; frame < 2; ++frame) {  // the marks are gone again for the next frame
    Run_Step();
    Draw();
    EXPECT_EQ(LitInSequence(108, 50, 116, 66), 8 * 16);
    EXPECT_EQ(LitInSequence(100, 50, 108, 66), 0);
    EXPECT_EQ(LitInSequence(116, 50, 124, 66), 0);
    EXPECT_EQ(LitInSequence(132, 90, 148, 106), 16 * 16);
    EXPECT_EQ(LitInSequence(100, 50, 164, 114), 8 * 16 + 16 * 16);
    EXPECT_EQ(WindowRGB(112, 58), 0x00FF00u);
    EXPECT_EQ(WindowRGB(140, 98), 0x00FF00u);
  }
}

// Two text tracks with an SDF "o" (a disc of radius 8 around (7, 7) from the
// pen): the one whose sub-tracks set an outline distance and colour draws the
// red outline ring around its core; the other, the core alone.
TEST_F(SequenceDrawTest, ATextTrackDrawsTheOutlineItsEffectTracksSet) {
  orvbuild::GameFileBuilder b = WindowedGame("SequenceTextEffects");
  orvbuild::AddSDFShaders(b, 0);
  orvbuild::SeqSequence& q = seqtest::OneFramePerStep(b.add_sequence(0, "seq_effects"), 20);
  auto text = [](float x) {
    orvbuild::SeqTrack t = Showing(0, x, 0);
    t.type = "TextTrack";
    t.keyframes[0].keys[0] = orvbuild::SeqKey{};
    t.keyframes[0].keys[0].text = "o";
    t.keyframes[0].keys[0].c = 0;  // the font made below
    return t;
  };
  auto param = [](const char* type, int32_t id, float value, int32_t colour) {
    orvbuild::SeqTrack p;
    p.type = type;
    p.parameter = id;
    orvbuild::SeqKeyframe k;
    k.length = 20;
    orvbuild::SeqKey key;
    key.value = value;
    key.a = colour;
    k.keys.push_back(key);
    p.keyframes.push_back(k);
    return p;
  };
  orvbuild::SeqTrack outlined = text(0);
  outlined.subTracks.push_back(param("RealTrack", 29, 4, 0));                          // outline distance
  outlined.subTracks.push_back(param("ColourTrack", 30, 0, int32_t(0xFF0000FFu)));     // outline colour: red
  q.tracks.push_back(outlined);
  q.tracks.push_back(text(60));
  AddSequenceRoom(b);
  ASSERT_TRUE(m_game.Load(b.build()));
  Font_InitSDFShaders();

  std::vector<uint32_t> texels(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const float d = std::hypot(x + 0.5f - 16.0f, y + 0.5f - 16.0f);
      const float a = std::clamp(0.5f + (8.0f - d) / 16.0f, 0.0f, 1.0f);
      texels[size_t(y * 32 + x)] = 0x00FFFFFFu | (uint32_t(std::lround(a * 255.0f)) << 24);
    }
  const int32_t texture = GR_Texture_CreateFromPixels(32, 32, texels.data(), 32 * 32 * 4, kSurfaceRGBA8, 0);
  TPageEntry page{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(texture)};
  CFontKw* font = texttest::MakeFont({{'o', 32, 1, 1, 30, 30}}, 32, &page);
  font->SetSDFState(true, 8);
  ASSERT_EQ(Font_AddMade(font), 0);
  ASSERT_TRUE(m_game.Start());

  Run_Step();
  Draw();
  struct Probe {
    int x, y;
    uint32_t rgb;
  };
  const Probe probes[] = {
      {107, 57, 0xFFFFFFu}, {117, 57, 0xFF0000u}, {107, 47, 0xFF0000u}, {121, 57, 0},  // outlined
      {167, 57, 0xFFFFFFu}, {177, 57, 0},         {167, 47, 0},                         // plain
  };
  for (const Probe& p : probes) EXPECT_EQ(WindowRGB(p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;
  GR_Text_SetFont(-1);
  Font_FreeAll();
  GR_Texture_Free(texture);
}

// A red, green, blue sprite with a sequence of its own (4 frames, looping, one
// per step) whose frames track shows frame 1 from its frame 0 and frame 2 from
// its frame 2: drawn by a graphic track, the sprite shows the frame its own
// sequence picks at its own time, not its playback speed's frame (red).
TEST_F(SequenceDrawTest, ASpriteWithItsOwnSequenceShowsTheFrameItPicks) {
  orvbuild::GameFileBuilder b = WindowedGame("SequenceOwnFrames");
  orvbuild::Sprite& s = b.add_sprite(0, "spr_rgb", 8, 8);
  for (uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu}) s.frames.push_back(SolidImage(8, rgb));
  orvbuild::SeqSequence own;
  own.name = "spr_rgb";
  seqtest::OneFramePerStep(own, 4);
  own.loopMode = 1;
  own.tracks.push_back(seqtest::SpriteFramesTrack({1, 2}, 2));
  s.sequence = own;
  orvbuild::SeqSequence& q = seqtest::OneFramePerStep(b.add_sequence(0, "seq_show"), 20);
  q.tracks.push_back(Showing(0, 0, 0));
  AddSequenceRoom(b);
  ASSERT_TRUE(m_game.Load(b.build()));
  ASSERT_TRUE(m_game.Start());
  Run_Step();  // head 1: its own time 1, frame 1
  Draw();
  EXPECT_EQ(WindowRGB(104, 54), 0x00FF00u);
  for (int i = 0; i < 9; ++i) Run_Step();  // head 10: its own time 10 wraps to 2, frame 2
  Draw();
  EXPECT_EQ(WindowRGB(104, 54), 0x0000FFu);
}

namespace {

// A real parameter track (`parameter` of the track names) holding one value per
// channel over the whole sequence.
orvbuild::SeqTrack Constant(const char* name, int32_t parameter, std::initializer_list<float> values) {
  orvbuild::SeqTrack track;
  track.type = "RealTrack";
  track.name = name;
  track.parameter = parameter;
  orvbuild::SeqKeyframe k;
  k.frame = 0;
  k.length = 20;
  int32_t channel = 0;
  for (float v : values) {
    orvbuild::SeqKey key;
    key.channel = channel++;
    key.value = v;
    k.keys.push_back(key);
  }
  track.keyframes.push_back(k);
  return track;
}

}  // namespace

// A 16 x 16 square turned 45 degrees inside a group stretched twice as wide is a
// parallelogram of the square's area times 2 (512 pixels): drawn under its node's
// whole transform, not as a turned rectangle of the two axis lengths (640).
TEST_F(SequenceDrawTest, ATurnedTrackInAStretchedGroupIsDrawnSheared) {
  orvbuild::GameFileBuilder b = WindowedGame("SequenceShear");
  AddSolidSprite(b, 0, "spr_green", 16, 0x00FF00u);
  orvbuild::SeqSequence& q = seqtest::OneFramePerStep(b.add_sequence(0, "seq_shear"), 20);
  orvbuild::SeqTrack turned = Showing(0, 0, 0);
  turned.subTracks.push_back(Constant("rotation", 8, {45}));
  orvbuild::SeqTrack group;
  group.type = "GroupTrack";
  group.subTracks.push_back(Constant("scale", 15, {2, 1}));
  group.subTracks.push_back(turned);
  q.tracks.push_back(group);
  AddSequenceRoom(b);
  ASSERT_TRUE(m_game.Load(b.build()));
  ASSERT_TRUE(m_game.Start());
  Run_Step();
  Draw();
  const int lit = LitInSequence(40, 0, 200, 120);
  EXPECT_GT(lit, 470);
  EXPECT_LT(lit, 560);
}

namespace {

// A sprite of the data file with a sequence of its own takes the sequence's
// origin, and has no frame before the first: drawn with a negative sub-image by
// the non-instance forms it draws nothing.
TEST_F(SequenceDrawTest, ASpriteWithASequenceTakesItsOriginAndDrawsNoNegativeFrame) {
  orvbuild::GameFileBuilder b;
  b.header().project = "SequenceOrigin";
  orvbuild::Sprite& s = b.add_sprite(0, "spr_red", 8, 8);
  s.frames.push_back(SolidImage(8, 0xFF0000u));
  orvbuild::SeqSequence own;
  own.name = "spr_red";
  own.length = 1;
  own.xorigin = 3;
  own.yorigin = 5;
  s.sequence = own;
  b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  ASSERT_TRUE(m_game.Load(b.build()));
  const CSprite* sprite = Sprite_Get(0);
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(sprite->sequence, nullptr);
  EXPECT_EQ(sprite->originX, 3);
  EXPECT_EQ(sprite->originY, 5);
  gfxtest::ResetDeviceForTest();
  sprite->Draw(0xFFFFFF, -1, 50, 50, 1, 1, 0, 1);
  sprite->DrawSimple(-1, 80, 50);
  sprite->DrawStretched(0xFFFFFF, -1, 110, 50, 8, 8, 1);
  Graphics::Flush();
  EXPECT_EQ(WindowRGB(50, 50), 0u);
  EXPECT_EQ(WindowRGB(80, 50), 0u);
  EXPECT_EQ(WindowRGB(112, 52), 0u);
  sprite->DrawSimple(0, 80, 50);  // the origin (3, 5) lands on (80, 50)
  Graphics::Flush();
  EXPECT_EQ(WindowRGB(78, 46), 0xFF0000u);
  EXPECT_EQ(WindowRGB(76, 44), 0u);
}

}  // namespace

// A node's colour multiplier may be anything a script wrote: a channel that is
// no number draws as 0, one beyond the range as full.
TEST_F(SequenceDrawTest, AMultiplierThatIsNoNumberDrawsItsChannelDark) {
  orvbuild::GameFileBuilder b = WindowedGame("SequenceNaNTint");
  AddSolidSprite(b, 0, "spr_white", 8, 0xFFFFFFu);
  orvbuild::SeqSequence& q = seqtest::OneFramePerStep(b.add_sequence(0, "seq_tint"), 20);
  q.tracks.push_back(seqtest::GraphicTrack(0, 20));
  AddSequenceRoom(b);
  ASSERT_TRUE(m_game.Load(b.build()));
  ASSERT_TRUE(m_game.Start());
  Run_Step();
  ASSERT_EQ(g_RunRoom->sequenceElementIds.size(), 1u);
  auto* e = static_cast<CLayerSequenceElement*>(g_RunRoom->elementMap.Find(g_RunRoom->sequenceElementIds[0]));
  ASSERT_NE(e, nullptr);
  CSequenceInstance* inst = SequenceInstances::Get(e->sequenceInstance);
  ASSERT_NE(inst, nullptr);
  ASSERT_FALSE(inst->roots.empty());
  inst->roots[0]->colormultiply[0] = std::nanf("");
  inst->roots[0]->colormultiply[1] = 1e30f;
  inst->roots[0]->colormultiply[2] = 0;
  Draw();
  EXPECT_EQ(WindowRGB(104, 54), 0x00FF00u);
}
