// Particle images that come from the game data, drawn on the live device: an
// embedded image named after a shape takes the built-in shape's place, and a
// type's sprite is drawn with its frame.
#include <gtest/gtest.h>

#include "particle_device.h"
#include "run/run_fixture.h"
#include "runtime/particle/particle_draw.h"
#include "runtime/particle/particle_shapes.h"
#include "runtime/particle/particle_spawn.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"

using namespace runtest;

namespace {

constexpr uint32_t kRedPixel = 0xFF0000FFu, kGreenPixel = 0x00FF00FFu;

class ParticleGameImages : public RunTrace {};

TEST_F(ParticleGameImages, EmbeddedShapesAndSprites) {
  if (!particletest::EnsureDevice()) GTEST_SKIP() << "no X display";
  orvbuild::GameFileBuilder b = DefaultGame();
  orvbuild::Image star(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) star.set(x, y, kRedPixel);
  }
  b.add_embedded_image("pt_shape_star", star);
  orvbuild::Image green(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) green.set(x, y, kGreenPixel);
  }
  b.add_sprite(0, "spr_green", 8, 8).origin(4, 4).frames.push_back(green);
  Start(b);
  EXPECT_NE(ParticleShape_Override(4), nullptr);
  EXPECT_EQ(ParticleShape_Override(5), nullptr);

  particletest::ResetDevice();
  const int32_t type = ParticleType_Create();
  ParticleType_Get(type)->shape = 4;
  ParticleType_Get(type)->size_wiggle_x = ParticleType_Get(type)->size_wiggle_y = 0;
  const int32_t system = ParticleSystemRegistry_Add();
  ParticleSystem_CreateParticles(system, 160, 120, type, 1);
  ParticleEmitter *e = ParticleSystem_Get(system)->emitters[0];
  Particle *p = e->particles[0];
  p->size_x = p->size_y = 1;
  p->angle = 0;
  p->colour = 0xFFFFFF;
  p->alpha = 1;
  ParticleSystem_Draw(system, 0xFFFFFF, 1);
  // The embedded image is square: its corner is drawn where a star has none.
  particletest::Rgb c = particletest::PixelAt(160 - 30, 120 - 30);
  EXPECT_GT(c.r, 200);
  EXPECT_LT(c.g, 50);

  particletest::ResetDevice();
  ParticleType_SetSprite(type, 0, false, false, false);
  ParticleSystem_Draw(system, 0xFFFFFF, 1);
  c = particletest::PixelAt(160, 120);
  EXPECT_GT(c.g, 200);
  EXPECT_LT(c.r, 50);
  c = particletest::PixelAt(160 + 6, 120);
  EXPECT_EQ(c.g, 0);
  // A sprite that is not there leaves the built-in path to the shape.
  particletest::ResetDevice();
  ParticleType_Get(type)->sprite = 42;
  ParticleType_Get(type)->shape = 2;
  ParticleSystem_Draw(system, 0xFFFFFF, 1);
  c = particletest::PixelAt(160 - 25, 120 - 25);
  EXPECT_GT(c.r, 200);
  EXPECT_GT(c.g, 200);
}

TEST_F(ParticleGameImages, AShapeMadeWhileDrawingKeepsTheEmbeddedOnes) {
  if (!particletest::EnsureDevice()) GTEST_SKIP() << "no X display";
  orvbuild::GameFileBuilder b = DefaultGame();
  orvbuild::Image star(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) star.set(x, y, kRedPixel);
  }
  b.add_embedded_image("pt_shape_star", star);
  Start(b);
  // No built-in shape made yet; the embedded star is bound.
  ParticleShapes_Free();
  ParticleShapes_BindEmbedded();
  ASSERT_NE(ParticleShape_Override(4), nullptr);

  const int32_t square = ParticleType_Create();
  ParticleType_Get(square)->shape = 2;
  const int32_t starType = ParticleType_Create();
  ParticleType_Get(starType)->shape = 4;
  const int32_t system = ParticleSystemRegistry_Add();
  ParticleSystem_CreateParticles(system, 80, 120, square, 2);
  ParticleSystem_CreateParticles(system, 240, 120, starType, 1);
  for (ParticleEmitter *e : ParticleSystem_Get(system)->emitters) {
    for (Particle *p : e->particles) {
      if (p == nullptr) continue;  // a free slot
      p->size_x = p->size_y = 1;
      p->angle = 0;
      p->colour = 0xFFFFFF;
      p->alpha = 1;
    }
  }
  for (int32_t t : {square, starType}) ParticleType_Get(t)->size_wiggle_x = ParticleType_Get(t)->size_wiggle_y = 0;
  particletest::ResetDevice();
  ParticleSystem_Draw(system, 0xFFFFFF, 1);
  // The square was made for the draw, and the star still comes from the game data.
  const Texture *made = ParticleShape_Texture(2);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ParticleShape_Texture(0), nullptr);
  EXPECT_NE(ParticleShape_Override(4), nullptr);
  particletest::Rgb c = particletest::PixelAt(240 - 30, 120 - 30);
  EXPECT_GT(c.r, 200);
  EXPECT_LT(c.g, 50);
  c = particletest::PixelAt(80 - 25, 120 - 25);
  EXPECT_GT(c.g, 200);
  ParticleSystem_Draw(system, 0xFFFFFF, 1);
  EXPECT_EQ(ParticleShape_Texture(2), made);
}

}  // namespace
