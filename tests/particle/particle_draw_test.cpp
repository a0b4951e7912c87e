// Particle systems drawn on the live device and read back: built-in shapes
// centred on the truncated position, the three colour stages multiplied
// (system, particle, caller), alpha, additive runs and the blend states they
// leave, draw order, the space a system draws in, and what draws nothing.
#include "runtime/particle/particle_draw.h"

#include <gtest/gtest.h>

#include "particle_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/particle/particle_shapes.h"
#include "runtime/particle/particle_spawn.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/run/layer.h"

using particletest::PixelAt;
using particletest::Rgb;

namespace {

constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

class ParticleDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!particletest::EnsureDevice()) GTEST_SKIP() << "no X display";
    particletest::ResetDevice();
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    system = ParticleSystemRegistry_Add();
  }
  void TearDown() override {
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
  }

  // A type of the shape at scale 1, no wiggles.
  static int32_t Type(int32_t shape, bool additive = false) {
    const int32_t t = ParticleType_Create();
    ParticleType *type = ParticleType_Get(t);
    type->sprite = -1;
    type->shape = shape;
    type->scale_x = type->scale_y = 1;
    type->size_wiggle_x = type->size_wiggle_y = 0;
    type->ang_wiggle = 0;
    type->ang_relative = 0;
    type->additive = additive ? 1 : 0;
    return t;
  }
  // One particle of the type at (x, y), the given colour and size, appended
  // (so the newest of the system's first emitter).
  Particle *Add(int32_t type, float x, float y, int32_t colour, float size = 1, float alpha = 1) {
    ParticleSystem_CreateParticles(system, x, y, type, 1);
    ParticleSystemInstance *p = ParticleSystem_Get(system);
    ParticleEmitter *e = p->emitters[0];
    Particle *q = e->particles[size_t(e->particle_count - 1)];
    q->x = x;
    q->y = y;
    q->colour = colour;
    q->alpha = alpha;
    q->size_x = q->size_y = size;
    q->angle = 0;
    q->direction = 0;
    q->age = 0;
    q->seed = 0;
    return q;
  }
  static void ExpectRgb(int x, int y, Rgb want, int tolerance = 3) {
    const Rgb got = PixelAt(x, y);
    EXPECT_NEAR(got.r, want.r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tolerance) << "at " << x << "," << y;
  }

  int32_t system = -1;
};

// The square shape covers texels 2..61 of its 64: drawn at scale 1 around the
// truncated position (100, 60) it covers pixels 70..129 and 30..89; at an
// untruncated 100.7, 60.7 pixel 130 would be covered and pixel 70 not.
TEST_F(ParticleDraw, BuiltinShapeCentredOnTheTruncatedPosition) {
  Add(Type(2), 100.7f, 60.7f, kWhite);
  ParticleSystem_Draw(system, kWhite, 1);
  const Rgb white{255, 255, 255}, black{0, 0, 0};
  ExpectRgb(70, 60, white);
  ExpectRgb(69, 60, black);
  ExpectRgb(129, 60, white);
  ExpectRgb(130, 60, black);
  ExpectRgb(100, 30, white);
  ExpectRgb(100, 29, black);
  ExpectRgb(100, 89, white);
  ExpectRgb(100, 90, black);
}

TEST_F(ParticleDraw, ColourStagesMultiply) {
  const struct {
    int32_t system, particle, caller;
    float systemAlpha, particleAlpha, callerAlpha;
    Rgb want;
  } rows[] = {
      {kRed, kWhite, kWhite, 1, 1, 1, {255, 0, 0}},      // the system's colour alone
      {kWhite, kGreen, kWhite, 1, 1, 1, {0, 255, 0}},    // the particle's
      {kWhite, kWhite, kBlue, 1, 1, 1, {0, 0, 255}},     // the caller's
      {kRed | kGreen, kGreen | kBlue, kWhite, 1, 1, 1, {0, 255, 0}},
      {kWhite, 0x808080, kWhite, 1, 1, 1, {128, 128, 128}},
      {kWhite, kWhite, kWhite, 0.5f, 1, 1, {128, 128, 128}},  // alphas multiply over black
      {kWhite, kWhite, kWhite, 1, 0.5f, 0.5f, {64, 64, 64}},
  };
  const int32_t t = Type(2);
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.system << " " << r.particle << " " << r.caller);
    particletest::ResetDevice();
    ParticleSystem_ClearParticles(system);
    ParticleSystem_SetColour(system, r.system, r.systemAlpha);
    Add(t, 160, 120, r.particle, 1, r.particleAlpha);
    ParticleSystem_Draw(system, uint32_t(r.caller), r.callerAlpha);
    ExpectRgb(160, 120, r.want);
  }
}

// Two additive particles add up; the blend states of the caller are back
// afterwards, also when the last particle drawn was additive.
TEST_F(ParticleDraw, AdditiveRunsAddAndLeaveTheBlendAsFound) {
  const uint32_t before[4] = {g_States.GetRenderState(kRS_SrcBlend), g_States.GetRenderState(kRS_DestBlend),
                              g_States.GetRenderState(34), g_States.GetRenderState(35)};
  const int32_t add = Type(2, true), normal = Type(2);
  Add(add, 100, 100, kRed);
  Add(add, 100, 100, kGreen);
  ParticleSystem_Draw(system, kWhite, 1);
  ExpectRgb(100, 100, {255, 255, 0});
  EXPECT_EQ(g_States.GetRenderState(kRS_SrcBlend), before[0]);
  EXPECT_EQ(g_States.GetRenderState(kRS_DestBlend), before[1]);
  EXPECT_EQ(g_States.GetRenderState(34), before[2]);
  EXPECT_EQ(g_States.GetRenderState(35), before[3]);
  // An opaque particle after the additive run covers them.
  particletest::ResetDevice();
  Add(normal, 100, 100, kBlue);
  ParticleSystem_Draw(system, kWhite, 1);
  ExpectRgb(100, 100, {0, 0, 255});
}

TEST_F(ParticleDraw, DrawOrderPutsTheOldestOrTheNewestOnTop) {
  const int32_t t = Type(2);
  Add(t, 100, 100, kRed);    // oldest
  Add(t, 100, 100, kGreen);  // newest
  ParticleSystem_Draw(system, kWhite, 1);
  ExpectRgb(100, 100, {0, 255, 0});
  particletest::ResetDevice();
  ParticleSystem_SetDrawOrder(system, false);
  ParticleSystem_Draw(system, kWhite, 1);
  ExpectRgb(100, 100, {255, 0, 0});
}

TEST_F(ParticleDraw, WhatDrawsNothing) {
  Add(Type(20), 100, 100, kWhite);  // no such shape
  Particle *dead = Add(Type(2), 200, 100, kWhite);
  dead->life = 0;
  Particle *typeless = Add(Type(2), 100, 200, kWhite);
  typeless->type = 999;
  ParticleSystem_Draw(system, kWhite, 1);
  ParticleSystem_Draw(12345, kWhite, 1);  // no such system
  ExpectRgb(100, 100, {0, 0, 0});
  ExpectRgb(200, 100, {0, 0, 0});
  ExpectRgb(100, 200, {0, 0, 0});
  // A disabled emitter draws nothing either.
  Add(Type(2), 50, 50, kWhite);
  ParticleEmitter_Enable(system, 0, false);
  ParticleSystem_Draw(system, kWhite, 1);
  ExpectRgb(50, 50, {0, 0, 0});
}

// Local space: the world transform and the system's position move the
// particles; global space: neither does, and the transform is back after.
TEST_F(ParticleDraw, SpacesAndTransforms) {
  const int32_t t = Type(2);
  Add(t, 100, 100, kWhite, 0.25f);  // 16 x 16 around (100, 100)
  ParticleSystem_SetPosition(system, 40, 0);
  float shifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 50, 0, 1};
  float before[16];
  GR_SetMatrix(kMatrixWorld, shifted);
  GR_GetMatrix(kMatrixWorld, before);
  ParticleSystem_Draw(system, kWhite, 1);
  ExpectRgb(140, 150, {255, 255, 255});
  ExpectRgb(100, 100, {0, 0, 0});

  particletest::ResetDevice();
  GR_SetMatrix(kMatrixWorld, shifted);
  ParticleSystem_SetGlobalSpace(system, true);
  ParticleSystem_Draw(system, kWhite, 1);
  ExpectRgb(100, 100, {255, 255, 255});
  ExpectRgb(140, 150, {0, 0, 0});
  float after[16];
  GR_GetMatrix(kMatrixWorld, after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]);
}

// part_system_drawit puts the system's matrix on top of the world transform;
// the layer element replaces the world transform with it and tints with its
// blend colour, and draws only systems with automatic drawing.
TEST_F(ParticleDraw, DrawItAndTheLayerElement) {
  const int32_t t = Type(2);
  Add(t, 100, 100, kWhite, 0.25f);
  float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, 0, 0, 1};
  ParticleSystem_SetMatrix(system, move);
  float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 40, 0, 1};
  GR_SetMatrix(kMatrixWorld, world);
  ParticleSystem_DrawIt(system);
  ExpectRgb(130, 140, {255, 255, 255});

  particletest::ResetDevice();
  GR_SetMatrix(kMatrixWorld, world);
  CLayerParticleElement element;
  element.systemHandle = system;
  element.blend = uint32_t(kGreen);
  element.alpha = 1;
  Particle_DrawElement(nullptr, &element);
  ExpectRgb(130, 100, {0, 255, 0});
  ExpectRgb(130, 140, {0, 0, 0});
  float after[16];
  GR_GetMatrix(kMatrixWorld, after);
  EXPECT_EQ(after[13], 40);

  particletest::ResetDevice();
  ParticleSystem_SetAutoDraw(system, false);
  Particle_DrawElement(nullptr, &element);
  ExpectRgb(130, 100, {0, 0, 0});
}

}  // namespace
