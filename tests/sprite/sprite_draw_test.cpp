// Which frame a sprite draw shows for a script's sub-image, NaN and the
// infinities among them, and the alpha of vector and nine-slice frames drawn
// with a NaN alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/sprite/nine_slice.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_shape.h"
#include "runtime/value/instance.h"
#include "support/capture_console.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SpriteFrameOf, SubImagesWrapIntoTheFrames) {
  CSprite s;
  s.frameCount = 3;
  const struct {
    float subimage;
    int32_t frame;
  } cases[] = {
      {0, 0}, {2.9f, 2}, {3, 0}, {-0.5f, 2}, {-3, 0}, {std::nanf(""), 0},
      {kInf, 2147483647 % 3}, {-kInf, 1}, {1e30f, 2147483647 % 3}, {-1e30f, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(s.FrameOf(c.subimage), c.frame) << c.subimage;
}

// An instance drawn at its own image index: a NaN index is frame 0, also for a
// nine-slice sprite, whose index wraps as a real first.
TEST(SpriteFrameOf, AnInstanceWithANaNImageIndexDrawsFrameZero) {
  CaptureConsole console;
  for (const bool nine : {false, true}) {
    SCOPED_TRACE(nine);
    CSprite s;
    s.width = s.height = 4;
    s.frameCount = 2;
    TPageEntry entries[2] = {};
    s.frameEntries = {&entries[0], &entries[1]};
    if (nine) {
      auto* slices = new CNineSliceData();
      slices->SetInsets(1, 1, 1, 1);
      slices->enabled = true;
      s.SetNineSlice(slices);
    }
    CInstance in(10, 10, 100001, 0, false);
    for (const float index : {std::nanf(""), kInf, -kInf}) {
      in.i_imageindex = index;
      s.DrawSimpleInstance(&in);
    }
    s.frameEntries.clear();
  }
}

// The profiler's sections of the sprite draws: the full forms open theirs only
// for a sprite with frames, the simple forms before any check.
std::vector<std::pair<int32_t, int32_t>> g_spriteDrawSections;
void RecordSpriteDrawSection(int32_t kind, int32_t index) { g_spriteDrawSections.emplace_back(kind, index); }
void CloseSpriteDrawSection() {}

TEST(SpriteDrawProfile, FullFormsOpenTheirSectionOnlyForFramedSprites) {
  CaptureConsole console;  // the frame's page is not loaded: a message, nothing drawn
  const bool wasActive = g_ProfilerActive;
  auto* const push = g_ProfilerPushHook;
  auto* const pop = g_ProfilerPopHook;
  g_ProfilerActive = true;
  g_ProfilerPushHook = RecordSpriteDrawSection;
  g_ProfilerPopHook = CloseSpriteDrawSection;
  CInstance in(10, 10, 100001, 0, false);
  const struct {
    const char* what;
    std::function<void(const CSprite&)> draw;
    int32_t section;
    bool evenWithoutFrames;
  } forms[] = {
      {"Draw", [](const CSprite& s) { s.Draw(0xFFFFFF, 0, 10, 10, 1, 1, 0, 1); }, kProfSpriteDraw, false},
      {"DrawInstance", [&](const CSprite& s) { s.DrawInstance(&in); }, kProfSpriteDraw, false},
      {"DrawSimple", [](const CSprite& s) { s.DrawSimple(0, 10, 10); }, kProfSpriteDrawSimple, true},
      {"DrawSimpleInstance", [&](const CSprite& s) { s.DrawSimpleInstance(&in); }, kProfSpriteDrawSimple, true},
  };
  for (const auto& f : forms) {
    for (const int32_t frames : {0, 1}) {
      CSprite s;
      s.width = s.height = 4;
      s.frameCount = frames;
      s.frameEntries.assign(size_t(frames), nullptr);
      g_spriteDrawSections.clear();
      f.draw(s);
      const bool opened = frames > 0 || f.evenWithoutFrames;
      const std::vector<std::pair<int32_t, int32_t>> expected =
          opened ? std::vector<std::pair<int32_t, int32_t>>{{kProfileEngine, f.section}}
                 : std::vector<std::pair<int32_t, int32_t>>{};
      EXPECT_EQ(g_spriteDrawSections, expected) << f.what << " with " << frames << " frames";
    }
  }
  g_ProfilerActive = wasActive;
  g_ProfilerPushHook = push;
  g_ProfilerPopHook = pop;
}

// A sprite with no entry table draws its frames from their texture ids; a frame
// without a texture is the whole-texture drawer's failure, with each form's own
// message. A skeleton sprite keeps neither, so the forms that give it the
// bitmap path (stretched and tiled) say so too.
TEST(SpriteDrawTextures, FramesWithoutEntriesReportTheTextureDrawersFailure) {
  CInstance in(10, 10, 100001, 0, false);
  const struct {
    const char* what;
    std::function<void(const CSprite&)> draw;
    const char* message;
    bool skeletonToo;
  } forms[] = {
      {"Draw", [](const CSprite& s) { s.Draw(0xFFFFFF, 1, 10, 10, 1, 1, 0, 1); }, "Error attempting to draw sprite %s\n",
       false},
      {"DrawInstance", [&](const CSprite& s) { s.DrawInstance(&in); }, "Error attempting to draw sprite (4) %s\n", false},
      {"DrawSimple", [](const CSprite& s) { s.DrawSimple(1, 10, 10); }, "Error attempting to draw sprite (6) %s\n", false},
      {"DrawSimpleInstance", [&](const CSprite& s) { s.DrawSimpleInstance(&in); },
       "Error attempting to draw sprite (8) %s\n", false},
      {"DrawStretched", [](const CSprite& s) { s.DrawStretched(0xFFFFFF, 1, 10, 10, 8, 8, 1); },
       "Error attempting to draw sprite (11) %s\n", true},
      {"DrawPart", [](const CSprite& s) { s.DrawPart(0xFFFFFF, 1, 0, 0, 2, 2, 10, 10, 1, 1, 1); },
       "Error attempting to draw sprite (13) %s\n", false},
      {"DrawGeneral",
       [](const CSprite& s) { s.DrawGeneral(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1, 0, 0, 2, 2, 10, 10, 1, 1, 0, 1); },
       "Error attempting to draw sprite (15) %s\n", false},
      {"DrawTiled", [](const CSprite& s) { s.DrawTiled(true, true, 0xFFFFFF, 1, 0, 0, 1, 1, 0, 0, 64, 64, 1); },
       "Error attempting to draw sprite (17) %s\n", true},
  };
  char name[] = "spr_textures";
  for (const auto& f : forms) {
    for (const bool skeleton : {false, true}) {
      SCOPED_TRACE(std::string(f.what) + (skeleton ? " of a skeleton sprite" : " of frames on textures"));
      if (skeleton && !f.skeletonToo) continue;
      CaptureConsole console;
      CSprite s;
      s.name = name;
      s.width = s.height = 4;
      if (skeleton) {
        s.kind = SPRITE_KIND_SKELETON;
        s.frameCount = 2147483647;
      } else {
        s.frameCount = 2;
        s.frameTextures = {-1, -1};  // no texture made for either frame
      }
      in.i_imageindex = 1;
      f.draw(s);
      char expected[128];
      std::snprintf(expected, sizeof expected, f.message, name);
      EXPECT_EQ(console.calls, std::vector<std::string>{expected});
      s.name = nullptr;
    }
  }
}

}  // namespace
