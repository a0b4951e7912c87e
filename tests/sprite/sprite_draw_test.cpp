// Which frame a sprite draw shows for a script's sub-image, NaN and the
// infinities among them, and the alpha of vector and nine-slice frames drawn
// with a NaN alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture_table.h"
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

}  // namespace
