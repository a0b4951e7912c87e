// Sprite frames drawn on the live device and read back: origin, scale,
// rotation and partial alpha; a frame cropped on its texture page; culling.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "gfx_test_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/half_texture.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/frame.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_load.h"
#include "runtime/sprite/vector_cache.h"
#include "runtime/sprite/vector_draw.h"
#include "runtime/value/instance.h"
#include "support/loaded_game.h"
#include "support/local_http_server.h"
#include "support/raised_error.h"
#include "tools/builder/builder.h"
#include "tools/builder/image.h"

using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

constexpr uint32_t kSpriteDrawRed = 0xFF0000FFu, kSpriteDrawGreen = 0x00FF00FFu, kSpriteDrawBlue = 0x0000FFFFu, kSpriteDrawWhite = 0xFFFFFFFFu;
constexpr uint32_t kYellow = 0xFFFF00FFu;

class SpriteDrawTest : public GLTest {
 protected:
  void TearDown() override {
    if (m_game.loaded) m_game.Unload();
    GR_SetSpriteCulling(true);
    VectorCache_Clear();
    VectorCache_SetLimit(33554432);
    g_VectorDraw.svgAntialias = false;
    GR_Texture_SetGlobalScale(1);
    GLTest::TearDown();
  }
  // Sprite 0: an 8 x 8 frame in four coloured quadrants, origin at its centre.
  // Sprite 1: a 16 x 16 frame, transparent but for a 4 x 4 block at (10, 2).
  void Load() {
    orvbuild::GameFileBuilder b;
    b.header().project = "SpriteDraw";
    orvbuild::Image quad(8, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) quad.set(x, y, y < 4 ? (x < 4 ? kSpriteDrawRed : kSpriteDrawGreen) : (x < 4 ? kSpriteDrawBlue : kSpriteDrawWhite));
    }
    b.add_sprite(0, "spr_quad", 8, 8).origin(4, 4).frames.push_back(quad);
    orvbuild::Image block(16, 16);
    for (int y = 2; y < 6; ++y) {
      for (int x = 10; x < 14; ++x) block.set(x, y, kSpriteDrawGreen);
    }
    b.add_sprite(1, "spr_block", 16, 16).frames.push_back(block);
    // Sprites 2 and 3: 8 x 8 nine-slice frames with 2-pixel insets: red corners,
    // green top and bottom edges, white side edges, a centre blue on its left
    // half and yellow on its right; sprite 3 repeats its centre.
    orvbuild::Image nine(8, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool midX = x >= 2 && x < 6, midY = y >= 2 && y < 6;
        nine.set(x, y, !midX && !midY ? kSpriteDrawRed : !midY ? kSpriteDrawGreen : !midX ? kSpriteDrawWhite : x < 4 ? kSpriteDrawBlue : kYellow);
      }
    }
    orvbuild::NineSlice settings;
    settings.left = settings.top = settings.right = settings.bottom = 2;
    b.add_sprite(2, "spr_nine", 8, 8).frames.push_back(nine);
    b.sprite(2).nine_slice = settings;
    settings.modes[NINESLICE_CENTRE] = NINESLICE_REPEAT;
    b.add_sprite(3, "spr_nine_tiled", 8, 8).frames.push_back(nine);
    b.sprite(3).nine_slice = settings;
    // Sprite 4: vector frames, a red 10 x 10 square and a green right triangle
    // (its right angle top left), origin at the centre.
    orvbuild::Sprite& vec = b.add_sprite(4, "spr_vector", 10, 10).origin(5, 5);
    vec.vector_shapes.push_back(orvbuild::VectorPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, kSpriteDrawRed));
    vec.vector_shapes.push_back(orvbuild::VectorPolygon({{0, 0}, {10, 0}, {0, 10}}, kSpriteDrawGreen));
    // Sprite 5: two 16 x 16 frames, precise, with one mask stored for both: a
    // green block at (2, 2)-(5, 5) in frame 0, a blue one at (10, 8)-(13, 11)
    // in frame 1.
    orvbuild::Image first(16, 16), second(16, 16);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        first.set(2 + x, 2 + y, kSpriteDrawGreen);
        second.set(10 + x, 8 + y, kSpriteDrawBlue);
      }
    }
    orvbuild::Sprite& two = b.add_sprite(5, "spr_two", 16, 16).precise();
    two.frames = {first, second};
    two.separate_masks = false;
    b.add_object(0, "obj_a");
    b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
    ASSERT_TRUE(m_game.Load(b.build()));
  }
  struct Probe {
    int x, y, r, g, b;
  };
  // Each probe's pixel within 2 of its colour per channel; a failure names the
  // case and the pixel.
  static void ExpectColours(const char* what, const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
      const uint32_t px = Pixel(p.x, p.y);
      EXPECT_LE(std::abs(Channel(px, 0) - p.r), 2) << what << " at " << p.x << "," << p.y;
      EXPECT_LE(std::abs(Channel(px, 1) - p.g), 2) << what << " at " << p.x << "," << p.y;
      EXPECT_LE(std::abs(Channel(px, 2) - p.b), 2) << what << " at " << p.x << "," << p.y;
    }
  }
  // Sprite 1's 4 x 4 block drawn at (50, 40): it lies at (60..63, 42..45).
  inline static const std::vector<Probe> kBlockAt50x40 = {
      {60, 42, 0, 255, 0}, {63, 45, 0, 255, 0}, {59, 42, 0, 0, 0}, {64, 45, 0, 0, 0}, {60, 46, 0, 0, 0}};
  LoadedGame m_game;
};

TEST_F(SpriteDrawTest, OriginScaleRotationAndAlpha) {
  Load();
  const CSprite* s = Sprite_Get(0);
  ASSERT_NE(s, nullptr);
  // Scale 2 about the centre (100, 100), turned 90 degrees counter-clockwise,
  // half transparent over black: the top-right quadrant (green) now lies top
  // left, red bottom left, blue bottom right, white top right.
  s->Draw(0xFFFFFF, 0, 100, 100, 2, 2, 90, 0.5f);
  Graphics::Flush();
  ExpectColours("turned and halved", {{96, 96, 0, 128, 0},
                                      {96, 104, 128, 0, 0},
                                      {104, 104, 0, 0, 128},
                                      {104, 96, 128, 128, 128},
                                      // The quad ends 8 pixels from the centre.
                                      {91, 100, 0, 0, 0},
                                      {109, 100, 0, 0, 0},
                                      {92, 92, 0, 128, 0}});

  // The blend colour tints; sub-image -1 wraps to the (only) frame.
  s->Draw(0x0000FF, -1, 200, 100, 1, 1, 0, 1);
  Graphics::Flush();
  ExpectColours("tinted", {{202, 102, 255, 0, 0},  // white quadrant tinted red
                           {197, 97, 255, 0, 0},   // red stays red
                           {202, 97, 0, 0, 0}});   // green loses its green
}

TEST_F(SpriteDrawTest, CroppedFrameLandsWhereItStoodInTheFrame) {
  Load();
  const CSprite* s = Sprite_Get(1);
  ASSERT_NE(s, nullptr);
  const TPageEntry* e = s->GetFrameTPE(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->xOffset, 10);  // the page holds only the block
  EXPECT_EQ(e->cropWidth, 4);
  s->DrawSimple(0, 50, 40);
  Graphics::Flush();
  ExpectColours("cropped", kBlockAt50x40);
}

// A sprite made at run time, trimmed by the automatic box, still draws its
// pixels where they stood in the frame.
TEST_F(SpriteDrawTest, TrimmedRunTimeFrameDrawsWhereItStood) {
  Load();
  std::vector<uint32_t> px(16 * 16, 0);
  for (int y = 2; y < 6; ++y) {
    for (int x = 10; x < 14; ++x) px[size_t(y * 16 + x)] = 0xFF00FF00u;  // green
  }
  const int32_t index = Sprite_New(nullptr);
  CSprite* s = Sprite_Get(index);
  s->LoadFromPixels(reinterpret_cast<const uint8_t*>(px.data()), 16, 16, 1, true, false, false, 0, 0, true);
  s->SetCollisionMask(true, SPRITE_BBOX_AUTOMATIC, 0, 0, 0, 0, MASK_KIND_RECTANGLE, 0);
  ASSERT_EQ(s->GetFrameTPE(0)->cropWidth, 4);
  s->DrawSimple(0, 50, 40);
  Graphics::Flush();
  ExpectColours("trimmed", kBlockAt50x40);
}

// The stand-in of a sprite that could not be fetched: a 64 x 64 disc in the
// draw colour on a clear frame, origin at the corner.
TEST_F(SpriteDrawTest, PlaceholderIsADiscInTheDrawColour) {
  Load();
  const int32_t index = Sprite_New(nullptr);
  GR_Draw_ResetState();  // as at start-up
  GR_Draw_InitCircleTable();
  GR_Draw_SetColour(0x0000FF);  // red
  EXPECT_EQ(Sprite_MakePlaceholder(index), index);
  GR_Draw_ResetState();
  const CSprite* s = Sprite_Get(index);
  ASSERT_EQ(s->frameCount, 1);
  EXPECT_EQ(s->width, 64);
  EXPECT_EQ(s->height, 64);
  EXPECT_EQ(s->originX, 0);
  ASSERT_EQ(s->frameBitmaps.size(), 1u);
  const uint32_t* p = s->frameBitmaps[0].Pixels();
  EXPECT_EQ(p[32 * 64 + 32] & 0xFFFFFFu, 0x0000FFu) << std::hex << p[32 * 64 + 32];
  EXPECT_NE(p[32 * 64 + 32] >> 24, 0u);
  EXPECT_EQ(p[0] >> 24, 0u) << "the corner lies outside the disc";
  EXPECT_EQ(Sprite_MakePlaceholder(Sprite_Count() + 5), -1);
}

// With the placeholder asked for, a URL the server refuses gives the stand-in;
// one it serves gives its image.
TEST_F(SpriteDrawTest, RefusedUrlGetsThePlaceholderWhenAskedFor) {
  Load();
  const std::vector<uint8_t> encoded = orvbuild::EncodePng(orvbuild::Image(4, 2));
  const std::string png(encoded.begin(), encoded.end());
  testsupport::LocalHttpServer server([png](const testsupport::HttpSeen& seen) {
    testsupport::HttpReply r;
    if (seen.path == "/ok.png") {
      r.body = png;
    } else {
      r.status = 404;
      r.body = "not here";
    }
    return r;
  });
  ASSERT_TRUE(server.Ok());
  Http_ClearQueue();
  const struct {
    const char* path;
    int32_t width;
  } cases[] = {{"/ok.png", 4}, {"/missing.png", 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    GR_Draw_InitCircleTable();
    const int32_t index = Sprite_Add(server.Url(c.path).c_str(), 1, false, false, false, false, 0, 0, true);
    ASSERT_GE(index, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Http_QueueCount() > 0 && std::chrono::steady_clock::now() < deadline) {
      Run_HttpAsyncEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(Http_QueueCount(), 0);
    EXPECT_EQ(Sprite_Get(index)->frameCount, 1);
    EXPECT_EQ(Sprite_Get(index)->width, c.width);
  }
}

TEST_F(SpriteDrawTest, OffViewSpritesAreCulledUnlessCullingIsOff) {
  Load();
  const CSprite* s = Sprite_Get(0);
  ASSERT_NE(s, nullptr);
  gfxtest::InstallCounters();
  auto drawsOf = [&](float x, float scale) {
    gfxtest::g_calls.Reset();
    s->Draw(0xFFFFFF, 0, x, 20, scale, scale, 0, 1);
    Graphics::Flush();
    return gfxtest::g_calls.count[gfxtest::kDrawArrays];
  };
  // Bounding radius 6 (corner distance from the centre, rounded up).
  EXPECT_EQ(s->boundingRadius, 6);
  EXPECT_EQ(drawsOf(-7, 1), 0);   // sphere wholly left of the view
  EXPECT_GT(drawsOf(-5, 1), 0);   // sphere reaches in
  EXPECT_EQ(drawsOf(-20, 3), 0);  // radius 18: still outside
  EXPECT_GT(drawsOf(-20, -4), 0); // radius 24 by the absolute scale: reaches in
  GR_SetSpriteCulling(false);
  EXPECT_GT(drawsOf(-100, 1), 0);
}

// A sprite with a sequence of its own takes the sequence's origin (its payload
// read with the head's), draws about it and is culled by a radius about it: a
// bitmap and a shape-list sprite whose heads say the centre and whose sequences
// say the top-left corner.
TEST_F(SpriteDrawTest, ASpriteWithItsOwnSequenceDrawsAboutTheSequencesOrigin) {
  orvbuild::GameFileBuilder b;
  b.header().project = "SpriteSequenceOrigin";
  orvbuild::Image red(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) red.set(x, y, kSpriteDrawRed);
  }
  orvbuild::SeqSequence corner;
  corner.name = "own";
  b.add_sprite(0, "spr_bitmap", 8, 8).origin(4, 4).frames.push_back(red);
  b.sprite(0).sequence = corner;
  orvbuild::Sprite& vec = b.add_sprite(1, "spr_shapes", 10, 10).origin(5, 5);
  vec.vector_shapes.push_back(orvbuild::VectorPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, kSpriteDrawRed));
  vec.vector_shapes.push_back(orvbuild::VectorPolygon({{0, 0}, {10, 0}, {0, 10}}, kSpriteDrawGreen));
  vec.sequence = corner;
  b.add_object(0, "obj_a");
  b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  ASSERT_TRUE(m_game.Load(b.build()));
  const struct {
    int index;
    int frames, radius, side;  // the radius about the corner: ceil of the far corner's distance
  } cases[] = {{0, 1, 12, 8}, {1, 2, 15, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const CSprite* s = Sprite_Get(c.index);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->sequence, nullptr);
    EXPECT_EQ(s->frameCount, c.frames);
    EXPECT_EQ(s->originX, 0);
    EXPECT_EQ(s->originY, 0);
    EXPECT_EQ(s->boundingRadius, c.radius);
    GR_Draw_Clear(0xFF000000u);
    s->Draw(0xFFFFFF, 0, 100, 60, 1, 1, 0, 1);
    Graphics::Flush();
    ExpectColours("drawn", {{100, 60, 255, 0, 0}, {99 + c.side, 59 + c.side, 255, 0, 0}, {99, 60, 0, 0, 0}, {100, 59, 0, 0, 0}});
    // Its last column on the view's first: drawn, not culled.
    gfxtest::InstallCounters();
    gfxtest::g_calls.Reset();
    s->Draw(0xFFFFFF, 0, float(1 - c.side), 60, 1, 1, 0, 1);
    Graphics::Flush();
    EXPECT_GT(gfxtest::g_calls.count[gfxtest::kDrawArrays], 0);
    gfxtest::RemoveCounters();
  }
}

TEST_F(SpriteDrawTest, NineSliceKeepsCornersAndStretchesTheRest) {
  Load();
  const CSprite* s = Sprite_Get(2);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->NineSliceActive());
  EXPECT_EQ(s->nineSlice->left, 2);
  // 20 x 12 at (50, 50): 2-pixel corners, a 16 x 8 centre.
  s->Draw(0xFFFFFF, 0, 50, 50, 2.5f, 1.5f, 0, 1);
  Graphics::Flush();
  ExpectColours("stretched", {{50, 50, 255, 0, 0},
                              {51, 51, 255, 0, 0},
                              {69, 61, 255, 0, 0},
                              {60, 50, 0, 255, 0},      // top edge
                              {60, 61, 0, 255, 0},      // bottom edge
                              {50, 55, 255, 255, 255},  // left edge
                              {53, 55, 0, 0, 255},      // centre, first half
                              {66, 55, 255, 255, 0},    // centre, second half
                              {70, 55, 0, 0, 0},
                              {60, 62, 0, 0, 0}});

  // A negative x scale mirrors about the origin (here the left edge): the
  // frame covers 180..200, its first corner on the right.
  s->Draw(0xFFFFFF, 0, 200, 50, -2.5f, 1.5f, 0, 1);
  Graphics::Flush();
  ExpectColours("mirrored", {{199, 50, 255, 0, 0},
                             {194, 55, 0, 0, 255},
                             {185, 55, 255, 255, 0},
                             {180, 55, 255, 255, 255},
                             {200, 55, 0, 0, 0}});
}

TEST_F(SpriteDrawTest, NineSliceRepeatedCentreAndItsCache) {
  Load();
  CSprite* s = Sprite_Get(3);
  ASSERT_NE(s, nullptr);
  // Stretched to 20 x 12 with its origin ignored: 4-pixel centre tiles, blue
  // then yellow, from x 102 on.
  s->DrawStretched(0xFFFFFF, 0, 100, 50, 20, 12, 1);
  Graphics::Flush();
  ExpectColours("tiled centre", {{102, 55, 0, 0, 255},
                                 {104, 55, 255, 255, 0},
                                 {106, 55, 0, 0, 255},
                                 {109, 55, 255, 255, 0},
                                 {110, 55, 0, 0, 255},
                                 {117, 55, 255, 255, 0},  // the fourth tile ends the centre
                                 {118, 55, 255, 255, 255}});

  // The tiles are kept: switching the settings off and on keeps them, an inset
  // change rebuilds them.
  CNineSliceData& n = *s->nineSlice;
  EXPECT_FALSE(n.GeometryDirty());
  const int32_t vertices = n.CachedVertexCount();
  EXPECT_GT(vertices, 54);
  n.enabled = false;
  n.enabled = true;
  EXPECT_FALSE(n.GeometryDirty());
  n.SetInsets(1, 1, 1, 1);
  EXPECT_TRUE(n.GeometryDirty());
  s->DrawStretched(0xFFFFFF, 0, 100, 100, 20, 12, 1);
  EXPECT_FALSE(n.GeometryDirty());
  EXPECT_NE(n.CachedVertexCount(), vertices);
}

TEST_F(SpriteDrawTest, WritesThroughTheScriptStructChangeHowTheSpriteDraws) {
  using namespace builtin_test;
  Load();
  SetUpBuiltins();
  const CSprite* s = Sprite_Get(2);
  ASSERT_NE(s, nullptr);
  Held settings = Call("sprite_get_nineslice", {Real(2)});
  ASSERT_EQ(RValue_Kind(&settings.v), uint32_t(VALUE_OBJECT));
  ASSERT_EQ(settings.v.obj, s->nineSlice) << "the sprite's own settings, as loaded";
  EXPECT_EQ(RValue_ToReal(GetMember(settings.v, "left").get()), 2);

  // Each write in turn, the sprite then drawn 2.5 x 1.5 at (x, 50).
  const struct {
    const char* what;
    const char* member;
    double value;
    int32_t index;
    float x;
    std::vector<Probe> probes;
  } writes[] = {
      // The centre hidden, then repeated: the edges and corners stay, the
      // centre first shows the cleared target, then its own 4-pixel tiles.
      {"centre hidden", "tilemode", NINESLICE_HIDE, NINESLICE_CENTRE, 50,
       {{50, 50, 255, 0, 0}, {60, 50, 0, 255, 0}, {53, 55, 0, 0, 0}, {66, 55, 0, 0, 0}}},
      {"centre repeated", "tilemode", NINESLICE_REPEAT, NINESLICE_CENTRE, 50,
       {{53, 55, 0, 0, 255}, {54, 55, 255, 255, 0}, {56, 55, 0, 0, 255}, {59, 55, 255, 255, 0}}},
      // A wider left inset: the left column takes the first blue column, and
      // the centre repeats its one yellow column pair.
      {"wider left inset", "left", 4, INT_MIN, 100,
       {{102, 50, 0, 255, 0}, {102, 55, 0, 0, 255}, {104, 55, 255, 255, 0}, {111, 55, 255, 255, 0}}},
      // Switched off: the frame is scaled whole, its red corner 2.5 x 1.5 times wider.
      {"switched off", "enabled", 0, INT_MIN, 150, {{150, 50, 255, 0, 0}, {154, 52, 255, 0, 0}, {156, 50, 0, 255, 0}}},
  };
  for (const auto& w : writes) {
    EXPECT_EQ(SetMember(settings.v, w.member, Real(w.value), w.index), "") << w.what;
    s->Draw(0xFFFFFF, 0, w.x, 50, 2.5f, 1.5f, 0, 1);
    Graphics::Flush();
    ExpectColours(w.what, w.probes);
  }
}

TEST_F(SpriteDrawTest, NineSliceSpritesRefuseDrawsThatCannotLayThemOut) {
  Load();
  const CSprite* s = Sprite_Get(2);
  ASSERT_NE(s, nullptr);
  const std::string refused = "This function can't be used to draw sprites that have nine-slice drawing enabled";
  EXPECT_EQ(RaisedErrorOf([&] { s->DrawPart(0xFFFFFF, 0, 0, 0, 4, 4, 10, 10, 1, 1, 1); }), refused);
  EXPECT_EQ(RaisedErrorOf([&] { s->DrawGeneral(0, 0, 0, 0, 0, 0, 0, 4, 4, 10, 10, 1, 1, 0, 1); }), refused);
  EXPECT_EQ(RaisedErrorOf([&] { s->DrawPos(0xFFFFFF, 0, 0, 0, 8, 0, 8, 8, 0, 8, 1); }), refused);
  EXPECT_EQ(RaisedErrorOf([&] { s->DrawTiled(true, false, 0xFFFFFF, 0, 0, 0, 1, 1, 0, 0, 64, 64, 1); }), refused);
  // Switched off, the same sprite draws as a plain frame.
  s->nineSlice->enabled = false;
  EXPECT_EQ(RaisedErrorOf([&] { s->DrawPart(0xFFFFFF, 0, 0, 0, 4, 4, 10, 10, 1, 1, 1); }), "");
}

TEST_F(SpriteDrawTest, MasksRemadeFromPixelsReadBackFromThePage) {
  Load();
  // A sprite made at run time on sprite 1's page entry (a 4 x 4 block at
  // (10, 2) of a 16 x 16 frame).
  CSprite made;
  made.width = made.height = 16;
  made.frameCount = 1;
  made.frameEntries.assign(1, Sprite_Get(1)->frameEntries[0]);
  made.SetCollisionMask(true, SPRITE_BBOX_AUTOMATIC, 0, 0, 0, 0, MASK_KIND_PRECISE, 0);
  EXPECT_EQ(made.bboxLeft, 10);
  EXPECT_EQ(made.bboxTop, 2);
  EXPECT_EQ(made.bboxRight, 13);
  EXPECT_EQ(made.bboxBottom, 5);
  ASSERT_EQ(made.ownedMasks.size(), 1u);
  const uint8_t* mask = made.GetMaskData(0);
  EXPECT_TRUE(made.TestMaskPixel(mask, false, 10, 2));
  EXPECT_TRUE(made.TestMaskPixel(mask, false, 13, 5));
  EXPECT_FALSE(made.TestMaskPixel(mask, false, 9, 2));
  // The full image with the precise kind: only the block's pixels are solid.
  made.SetCollisionMask(true, SPRITE_BBOX_FULL_IMAGE, 0, 0, 0, 0, MASK_KIND_PRECISE, 0);
  mask = made.GetMaskData(0);
  EXPECT_EQ(made.bboxRight, 15);
  EXPECT_TRUE(made.TestMaskPixel(mask, false, 11, 3));
  EXPECT_FALSE(made.TestMaskPixel(mask, false, 2, 3));
  EXPECT_FALSE(made.TestMaskPixel(mask, false, 11, 8));
}

// A copy of a sprite of the data file whose frames share one stored mask gets a
// mask per frame from the pixels read back, and tests each frame against its own.
TEST_F(SpriteDrawTest, ACopyOfASpriteWithOneStoredMaskTestsEachFrameAgainstItsOwn) {
  Load();
  const CSprite* source = Sprite_Get(5);
  ASSERT_NE(source, nullptr);
  ASSERT_FALSE(source->separateMasks);
  const int32_t index = Sprite_Duplicate(5);
  const CSprite* copy = Sprite_Get(index);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->ownedMasks.size(), 2u);
  EXPECT_TRUE(copy->separateMasks);
  const uint8_t* mask0 = copy->GetMaskData(0);
  const uint8_t* mask1 = copy->GetMaskData(1);
  EXPECT_TRUE(copy->TestMaskPixel(mask0, false, 3, 3));
  EXPECT_FALSE(copy->TestMaskPixel(mask0, false, 11, 9));
  EXPECT_TRUE(copy->TestMaskPixel(mask1, false, 11, 9));
  EXPECT_FALSE(copy->TestMaskPixel(mask1, false, 3, 3));
  EXPECT_TRUE(Sprite_Delete(index));
}

// Pages reduced by texture_global_scale(2) are read back from their full-size
// images: the masks and copies made from the pixels are the frames' own. A
// 32 x 32 page that may shrink, as a page of the data file: frame 0 at (0, 0)
// with a green block at (2, 2)-(5, 5), frame 1 at (16, 16) with a blue block at
// (10, 8)-(13, 11) of the frame.
TEST_F(SpriteDrawTest, PixelsReadBackFromAReducedPageAreTheFramesOwn) {
  GR_Texture_SetGlobalScale(2);
  orvbuild::Image img(32, 32);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      img.set(2 + x, 2 + y, kSpriteDrawGreen);
      img.set(26 + x, 24 + y, kSpriteDrawBlue);
    }
  }
  const std::vector<uint8_t> png = orvbuild::EncodePng(img);
  auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(png.size(), __FILE__, __LINE__, false));
  std::memcpy(bytes, png.data(), png.size());
  const int32_t page = GR_Texture_CreateFromTXTR(bytes, uint32_t(png.size()), 0, true);
  ASSERT_GE(page, 0);
  TPageEntry entries[2] = {{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(page)},
                           {16, 16, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(page)}};
  ASSERT_TRUE(GR_TPE_Draw_Simple(&entries[0], 50, 40));  // the page goes up, halved
  Graphics::Flush();
  ASSERT_EQ(GR_Texture_Get(page, false, false, false, true)->texture->width, 16);

  const int32_t index = Sprite_New("spr_page");
  CSprite* s = Sprite_Get(index);
  s->width = s->height = 16;
  s->frameCount = 2;
  s->frameEntries = {&entries[0], &entries[1]};
  // Precise masks remade from the frames' pixels on the page.
  s->SetCollisionMask(true, SPRITE_BBOX_FULL_IMAGE, 0, 0, 0, 0, MASK_KIND_PRECISE, 0);
  const auto expectBlocks = [](const CSprite* sprite, const char* what) {
    for (int f = 0; f < 2; ++f) {
      const uint8_t* mask = sprite->GetMaskData(f);
      ASSERT_NE(mask, nullptr) << what;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const bool solid = f == 0 ? x >= 2 && x < 6 && y >= 2 && y < 6 : x >= 10 && x < 14 && y >= 8 && y < 12;
          EXPECT_EQ(sprite->TestMaskPixel(mask, false, float(x), float(y)), solid)
              << what << " frame " << f << " at " << x << "," << y;
        }
      }
    }
  };
  expectBlocks(s, "the page's sprite");
  // A sprite edit: a copy of the frames as the data file's (the copy reads
  // them back into frames of its own), with its masks.
  s->fromGameData = s->onDataPages = true;
  const int32_t copyIndex = Sprite_Duplicate(index);
  const CSprite* copy = Sprite_Get(copyIndex);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->frameBitmaps.size(), 2u);
  EXPECT_EQ(copy->frameBitmaps[1].Pixels()[9 * 16 + 11] >> 24, 0xFFu);
  EXPECT_EQ(copy->frameBitmaps[1].Pixels()[3 * 16 + 3] >> 24, 0u);
  EXPECT_EQ(copy->frameBitmaps[0].Pixels()[3 * 16 + 3] >> 24, 0xFFu);
  expectBlocks(copy, "the copy");
  s->frameEntries.clear();
  EXPECT_TRUE(Sprite_Delete(copyIndex));
  EXPECT_TRUE(Sprite_Delete(index));
  GR_Texture_Free(page);
}

// A sprite kept in textures of its own is copied whole: a texture that
// texture_global_scale(2) reduced on the device is read back at its full size,
// so the copy's entries (in full-size texels) show the frames' own pixels. The
// page as above, owned by the sprite.
// A sprite kept in textures (no bitmaps) copies the pages its frames lie on: its
// own (here one the texture scale reduced: the copy is of the whole image), or
// one it does not own, as a texture group's sprite lies on the group's page.
TEST_F(SpriteDrawTest, ACopyOfASpriteKeptInTexturesDrawsItsWholeFrames) {
  const struct {
    const char* what;
    int32_t scale;
    bool ownsPage;
  } cases[] = {{"own page reduced", 2, true}, {"a page it does not own", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GR_Texture_SetGlobalScale(c.scale);
    orvbuild::Image img(32, 32);
    img.fill(2, 2, 6, 6, kSpriteDrawGreen);
    img.fill(26, 24, 30, 28, kSpriteDrawBlue);
    const std::vector<uint8_t> png = orvbuild::EncodePng(img);
    auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(png.size(), __FILE__, __LINE__, false));
    std::memcpy(bytes, png.data(), png.size());
    const int32_t page = GR_Texture_CreateFromTXTR(bytes, uint32_t(png.size()), 0, true);
    ASSERT_GE(page, 0);
    ASSERT_TRUE(GR_Texture_GetDevice(page)->EnsureUploaded(0));
    ASSERT_EQ(GR_Texture_GetDevice(page)->width, 32 / c.scale);

    const int32_t index = Sprite_New("spr_textures");
    CSprite* s = Sprite_Get(index);
    s->width = s->height = 16;
    s->frameCount = 2;
    if (c.ownsPage) s->frameTextures = {page};
    s->SetOwnedEntries({{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(page)},
                        {16, 16, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(page)}});
    // sprite_assign keeps the copied texture; sprite_duplicate then reads the
    // copy's frames back into bitmaps of its own.
    const int32_t assigned = Sprite_New("spr_assigned");
    ASSERT_TRUE(Sprite_Assign(assigned, index));
    for (const int32_t copyIndex : {assigned, Sprite_Duplicate(index)}) {
      const CSprite* copy = Sprite_Get(copyIndex);
      ASSERT_NE(copy, nullptr);
      GR_Draw_Clear(0);
      copy->Draw(0xFFFFFF, 0, 50, 40, 1, 1, 0, 1);
      copy->Draw(0xFFFFFF, 1, 100, 40, 1, 1, 0, 1);
      Graphics::Flush();
      ExpectColours(copyIndex == assigned ? "assigned" : "duplicated", {{52, 42, 0, 255, 0},
                                                                        {55, 45, 0, 255, 0},
                                                                        {56, 46, 0, 0, 0},
                                                                        {110, 48, 0, 0, 255},
                                                                        {113, 51, 0, 0, 255},
                                                                        {109, 48, 0, 0, 0}});
      EXPECT_TRUE(Sprite_Delete(copyIndex));
    }
    EXPECT_TRUE(Sprite_Delete(index));
    if (!c.ownsPage) GR_Texture_Free(page);
  }
}

// A sprite with no entry table keeps its frames as separate textures: every
// form draws the frame's own texture, frame 1 green over frame 0 red.
TEST_F(SpriteDrawTest, FramesKeptAsSeparateTexturesDrawFromTheirTextures) {
  // Texels in memory order: red, green, blue, alpha.
  const uint32_t red[4] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
  const uint32_t green[4] = {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
  CSprite s;
  s.width = s.height = 2;
  s.originX = s.originY = 1;
  s.frameCount = 2;
  s.frameTextures = {GR_Texture_CreateFromPixels(2, 2, red, sizeof red, kSurfaceRGBA8, 0),
                     GR_Texture_CreateFromPixels(2, 2, green, sizeof green, kSurfaceRGBA8, 0)};
  ASSERT_GE(s.frameTextures[0], 0);
  ASSERT_GE(s.frameTextures[1], 0);
  s.ComputeBoundingRadius();
  CInstance in(50, 50, 100001, 0, false);
  in.i_imageindex = 1;
  in.i_imagescalex = in.i_imagescaley = 4;
  const struct {
    const char* what;
    std::function<void()> draw;
    int x, y;  // inside what the form covers
  } forms[] = {
      {"Draw", [&] { s.Draw(0xFFFFFF, 1, 50, 50, 4, 4, 0, 1); }, 47, 52},
      {"DrawInstance", [&] { s.DrawInstance(&in); }, 47, 52},
      {"DrawSimple", [&] { s.DrawSimple(1, 50, 50); }, 49, 50},
      {"DrawSimpleInstance", [&] { s.DrawSimpleInstance(&in); }, 49, 50},
      {"DrawStretched", [&] { s.DrawStretched(0xFFFFFF, 1, 40, 40, 20, 20, 1); }, 58, 41},
      {"DrawPart", [&] { s.DrawPart(0xFFFFFF, 1, 1, 0, 1, 2, 40, 40, 5, 5, 1); }, 42, 48},
      {"DrawGeneral",
       [&] { s.DrawGeneral(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1, 0, 0, 2, 2, 40, 40, 5, 5, 0, 1); }, 48, 48},
      {"DrawTiled", [&] { s.DrawTiled(true, true, 0xFFFFFF, 1, 0, 0, 4, 4, 0, 0, 320, 240, 1); }, 3, 3},
  };
  gfxtest::g_console.clear();
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  for (const auto& f : forms) {
    GR_Draw_Clear(0);
    f.draw();
    Graphics::Flush();
    ExpectColours(f.what, {{f.x, f.y, 0, 255, 0}});
  }
  g_ConsoleLogHook = nullptr;
  EXPECT_EQ(gfxtest::g_console, "");
}

TEST_F(SpriteDrawTest, VectorFramesDrawTheirShapes) {
  Load();
  const CSprite* s = Sprite_Get(4);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, SPRITE_KIND_SVG);
  EXPECT_EQ(s->frameCount, 2);
  for (int32_t limit : {33554432, 0}) {  // from the cache, then drawn directly
    VectorCache_Clear();
    VectorCache_SetLimit(limit);
    GR_Draw_Clear(0);
    // Frame 0 doubled about its centre: the square covers 140..160.
    s->Draw(0xFFFFFF, 0, 150, 150, 2, 2, 0, 1);
    // Frame 1 at (150, 100): the triangle's right angle at (145, 95).
    s->Draw(0xFFFFFF, 1, 150, 100, 1, 1, 0, 1);
    // Frame 1 turned 90 degrees counter-clockwise about (200, 100): the right
    // angle moves to the bottom left.
    s->Draw(0xFFFFFF, 1, 200, 100, 1, 1, 90, 1);
    Graphics::Flush();
    ExpectColours(limit > 0 ? "from the cache" : "drawn directly", {{141, 141, 255, 0, 0},
                                                                     {158, 158, 255, 0, 0},
                                                                     {162, 150, 0, 0, 0},
                                                                     {146, 96, 0, 255, 0},
                                                                     {153, 103, 0, 0, 0},
                                                                     {196, 103, 0, 255, 0},
                                                                     {203, 96, 0, 0, 0}});
    EXPECT_EQ(VectorCache_EntryCount(), limit > 0 ? 2 : 0) << limit;
  }
}

// Tiled vector frames cover the whole area, however many columns that takes;
// only a draw of more tiles than any one draw lays is refused, saying so.
TEST_F(SpriteDrawTest, TiledVectorFramesCoverTheAreaUpToTheOneDrawBound) {
  Load();
  const CSprite* s = Sprite_Get(4);
  ASSERT_NE(s, nullptr);
  const struct {
    const char* what;
    bool vertical;
    float xscale, yscale, left, top, width, height;
    bool refused;
    int px, py;  // a pixel the tiles cover (-1: none looked at)
  } cases[] = {
      {"tiles of 5 pixels", true, 0.5f, 0.5f, 0, 0, 64, 64, false, 30, 30},
      // 1-pixel columns from x -5000 to 100: past 4096 of them the area is still covered.
      {"5100 columns", false, 0.1f, 1, -5000, 0, 5100, 64, false, 50, 100},
      {"tiles of a ten-thousandth of a pixel", true, 1e-5f, 1e-5f, 0, 0, 64, 64, true, -1, -1},
  };
  for (const auto& c : cases) {
    GR_Draw_Clear(0);
    gfxtest::InstallCounters();
    gfxtest::g_calls.Reset();
    gfxtest::g_console.clear();
    g_ConsoleLogHook = gfxtest::CaptureConsole;
    s->DrawTiled(true, c.vertical, 0xFFFFFF, 0, 0, 100, c.xscale, c.yscale, c.left, c.top, c.width, c.height, 1);
    Graphics::Flush();
    g_ConsoleLogHook = nullptr;
    EXPECT_EQ(gfxtest::g_calls.count[gfxtest::kDrawArrays] == 0, c.refused) << c.what;
    EXPECT_EQ(gfxtest::g_console.find("Tiled drawing refused: ") != std::string::npos, c.refused)
        << c.what << ": " << gfxtest::g_console;
    EXPECT_EQ(gfxtest::g_console.find("one draw lays") != std::string::npos, c.refused) << c.what;
    gfxtest::RemoveCounters();
    if (c.px >= 0) ExpectColours(c.what, {{c.px, c.py, 255, 0, 0}});
  }
}

// Shape-list frames take the floor rule everywhere: a stretched draw of
// sub-image -0.5 shows the last frame (the triangle), not the first.
TEST_F(SpriteDrawTest, StretchedShapeFramesWrapTheFloorOfTheSubImage) {
  Load();
  const CSprite* s = Sprite_Get(4);
  ASSERT_NE(s, nullptr);
  GR_Draw_Clear(0);
  s->DrawStretched(0xFFFFFF, -0.5f, 200, 150, 20, 20, 1);
  Graphics::Flush();
  ExpectColours("sub-image -0.5", {{202, 152, 0, 255, 0}, {218, 168, 0, 0, 0}});
}

TEST_F(SpriteDrawTest, VectorCacheKeepsOneEntryPerScaleBand) {
  Load();
  const CSprite* s = Sprite_Get(4);
  ASSERT_NE(s, nullptr);
  VectorCache_Clear();
  // Without anti-aliasing one entry serves every scale.
  s->Draw(0xFFFFFF, 0, 100, 100, 1, 1, 0, 1);
  s->Draw(0xFFFFFF, 0, 100, 100, 3, 3, 0, 1);
  EXPECT_EQ(VectorCache_EntryCount(), 1);
  // Another colour is another key.
  s->Draw(0x0000FF, 0, 100, 100, 1, 1, 0, 1);
  EXPECT_EQ(VectorCache_EntryCount(), 2);
  // With anti-aliasing the fringe depends on the scale: 1.0 and 1.2 share an
  // entry, 1.3 needs its own.
  VectorCache_Clear();
  g_VectorDraw.svgAntialias = true;
  s->Draw(0xFFFFFF, 0, 100, 100, 1, 1, 0, 1);
  s->Draw(0xFFFFFF, 0, 100, 100, 1.2f, 1.2f, 0, 1);
  EXPECT_EQ(VectorCache_EntryCount(), 1);
  s->Draw(0xFFFFFF, 0, 100, 100, 1.3f, 1.3f, 0, 1);
  EXPECT_EQ(VectorCache_EntryCount(), 2);
  EXPECT_GT(VectorCache_Used(), 0);
  EXPECT_EQ(VectorCache_OldestEntryAge(), 0);
  // A limit of 0 set while the entries are in use only detaches them; they go
  // once they are 3 frames old.
  VectorCache_SetLimit(0);
  EXPECT_EQ(VectorCache_EntryCount(), 2);
  g_RunTiming.totalFrames += 4;
  VectorCache_FrameTrim();
  EXPECT_EQ(VectorCache_EntryCount(), 0);
  EXPECT_EQ(VectorCache_OldestEntryAge(), -1);
}

}  // namespace
