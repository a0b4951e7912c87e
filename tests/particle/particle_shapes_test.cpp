// The built-in shape textures and the depth queries over systems with
// automatic drawing.
#include "runtime/particle/particle_shapes.h"

#include <gtest/gtest.h>

#include "particle_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/particle/particle_draw.h"
#include "runtime/platform/builtin_images.h"
#include "runtime/particle/particle_system.h"

namespace {

// The shapes are the runner's built-in images 1 to 14, 64 x 64 each; image 16
// goes to the room code.
TEST(ParticleShapes, TheShapesAreTheBuiltInImages) {
  if (!particletest::EnsureDevice()) GTEST_SKIP() << "no X display";
  ParticleShapes_Init();
  for (int32_t s = 0; s < kParticleShapeCount; ++s) {
    SCOPED_TRACE(s);
    const Texture *t = ParticleShape_Texture(s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, kBuiltinImageShapeSize);
    EXPECT_EQ(t->height, kBuiltinImageShapeSize);
  }
  EXPECT_EQ(ParticleShape_Texture(-1), nullptr);
  EXPECT_EQ(ParticleShape_Texture(kParticleShapeCount), nullptr);
  ASSERT_NE(ParticleShapes_RoomTexture(), nullptr);
  EXPECT_EQ(ParticleShapes_RoomTexture()->width, 16);
  ParticleShapes_Free();
  EXPECT_EQ(ParticleShape_Texture(0), nullptr);
  EXPECT_EQ(ParticleShapes_RoomTexture(), nullptr);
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
