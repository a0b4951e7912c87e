// The built-in shape images (what each covers at its centre and near its rim)
// and the depth queries over systems with automatic drawing.
#include "runtime/particle/particle_shapes.h"

#include <gtest/gtest.h>

#include "runtime/particle/particle_draw.h"
#include "runtime/particle/particle_system.h"

namespace {

int Alpha(const std::vector<uint8_t> &texels, int x, int y) {
  return texels[(size_t(y) * kParticleShapeSize + size_t(x)) * 4 + 3];
}

TEST(ParticleShapes, EachShapeCoversWhatItsNameSays) {
  const struct {
    int32_t shape;
    int centre;     // alpha at the centre texel
    int rim;        // alpha 28 texels right of the centre
    int corner;     // alpha at a corner texel
  } rows[] = {
      {1, 255, 255, 0},  // disk: solid to radius 30
      {2, 255, 255, 0},  // square: solid to 30, corners outside
      {5, 0, 255, 0},    // circle: the outline only
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.shape);
    const std::vector<uint8_t> t = ParticleShape_Texels(r.shape);
    ASSERT_EQ(t.size(), size_t(kParticleShapeSize) * kParticleShapeSize * 4);
    EXPECT_EQ(Alpha(t, 31, 31), r.centre);
    EXPECT_EQ(Alpha(t, 31 + 28, 31), r.rim);
    EXPECT_EQ(Alpha(t, 0, 0), r.corner);
    EXPECT_EQ(t[0], 255);  // white: the colour comes from the particle
  }
  // The ring is a band around radius 24, empty inside; the pixel a 2 x 2 dot.
  const std::vector<uint8_t> ring = ParticleShape_Texels(6);
  EXPECT_EQ(Alpha(ring, 31, 31), 0);
  EXPECT_GT(Alpha(ring, 31 + 24, 31), 200);
  EXPECT_EQ(Alpha(ring, 0, 0), 0);
  const std::vector<uint8_t> pixel = ParticleShape_Texels(0);
  EXPECT_EQ(Alpha(pixel, 31, 31), 255);
  EXPECT_EQ(Alpha(pixel, 32, 32), 255);
  EXPECT_EQ(Alpha(pixel, 33, 31), 0);
  // Every shape draws something; shapes out of range have no image.
  for (int32_t s = 0; s < kParticleShapeCount; ++s) {
    const std::vector<uint8_t> t = ParticleShape_Texels(s);
    int covered = 0;
    for (size_t i = 3; i < t.size(); i += 4) covered += t[i] > 0 ? 1 : 0;
    EXPECT_GT(covered, 0) << s;
  }
  EXPECT_TRUE(ParticleShape_Texels(-1).empty());
  EXPECT_TRUE(ParticleShape_Texels(kParticleShapeCount).empty());
}

TEST(ParticleShapes, DepthQueriesSkipSystemsWithoutAutomaticDrawing) {
  ParticleSystem_DestroyAll();
  EXPECT_EQ(ParticleSystem_GetMaxDepth(), -1e9f);
  const float depths[] = {50, -20, 300, 120};
  for (float d : depths) ParticleSystem_Get(ParticleSystemRegistry_Add())->depth = d;
  ParticleSystem_SetAutoDraw(2, false);  // the one at 300
  EXPECT_EQ(ParticleSystem_GetMaxDepth(), 120);
  EXPECT_EQ(ParticleSystem_GetDepthBelow(120), 50);
  EXPECT_EQ(ParticleSystem_GetDepthBelow(50), -20);
  EXPECT_EQ(ParticleSystem_GetDepthBelow(-20), -1e9f);
  ParticleSystem_DestroyAll();
}

}  // namespace
