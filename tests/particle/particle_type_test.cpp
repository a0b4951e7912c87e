// The particle-type table: slot reuse, defaults and what Clear keeps, and the
// setters that write more than one field.
#include "runtime/particle/particle_type.h"

#include <gtest/gtest.h>

namespace {

// Checks the particle-type table by creating types, calling setters by index and reading the
// fields back through the pointer for that index. The table is global, so it is emptied around
// each test, which makes the first index 0 and lets tests expect exact indices.
class ParticleTypes : public ::testing::Test {
 protected:
  void SetUp() override { ParticleType_DestroyAll(); }
  void TearDown() override { ParticleType_DestroyAll(); }
};

TEST_F(ParticleTypes, DestroyedSlotsAreReusedLowestFirst) {
  // Nonzero starting values show that the call itself writes -1 for an empty table.
  int32_t highest = 7, slots = 7;
  EXPECT_EQ(ParticleType_GetStats(&highest, &slots), 0);
  EXPECT_EQ(highest, -1);
  const int32_t a = ParticleType_Create();
  const int32_t b = ParticleType_Create();
  ParticleType_Destroy(a);
  EXPECT_FALSE(ParticleType_Exists(a));
  EXPECT_EQ(ParticleType_GetStats(&highest, &slots), 1);
  // The highest live index is 1, while the destroyed slot 0 still counts towards the 2 slots.
  EXPECT_EQ(highest, b);
  EXPECT_EQ(slots, 2);
  EXPECT_EQ(ParticleType_Create(), 0);
  EXPECT_EQ(ParticleType_Count(), 2);
  // The hole at 0 was filled just before, so the table has to grow.
  EXPECT_EQ(ParticleType_Create(), 2);
}

TEST_F(ParticleTypes, InvalidIndicesAreIgnored) {
  const int32_t t = ParticleType_Create();
  // One below the table, one just past its single slot, and one far outside.
  for (int32_t bad : {-1, 1, 1000000}) {
    ParticleType_SetLife(bad, 3, 4);
    ParticleType_Destroy(bad);
    ParticleType_Clear(bad);
    EXPECT_FALSE(ParticleType_Exists(bad));
  }
  // Still the default, so no bad index fell through to the valid type.
  EXPECT_EQ(ParticleType_Get(t)->life_min, 100);
  EXPECT_EQ(ParticleType_Count(), 1);
}

TEST_F(ParticleTypes, SettersThatTouchSeveralFields) {
  const int32_t t = ParticleType_Create();
  ParticleType *p = ParticleType_Get(t);
  ParticleType_SetSprite(t, 4, false, true, true);
  // Must follow the sprite call: choosing a shape resets the sprite to -1.
  ParticleType_SetShape(t, 6);
  EXPECT_EQ(p->sprite, -1);
  EXPECT_EQ(p->shape, 6);
  ParticleType_SetAlpha2(t, 0.2f, 0.6f);
  // The middle value is the mean of the two ends: (0.2 + 0.6) / 2.
  EXPECT_FLOAT_EQ(p->alpha_middle, 0.4f);
  ParticleType_SetSize(t, 1, 2, 3, 4);
  // Replaces only the y range; the x maximum stays 2.
  ParticleType_SetSizeY(t, 5, 6, 7, 8);
  EXPECT_EQ(p->size_max_x, 2);
  EXPECT_EQ(p->size_max_y, 6);
  ParticleType_SetColourRGB(t, 1, 2, 3, 4, 5, 6);
  ParticleType_SetColour2(t, 0x0000FF, 0xFF0000);
  EXPECT_EQ(p->colour_mode, kPartColourTwo);
  // The two-colour setter overwrites the first two parameters and leaves 3 to 6 from the RGB call.
  const int32_t expected[6] = {0x0000FF, 0xFF0000, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p->colour_params[i], expected[i]) << i;
}

TEST_F(ParticleTypes, ClearKeepsTheBlendAndTheLastColourParameters) {
  const int32_t t = ParticleType_Create();
  ParticleType *p = ParticleType_Get(t);
  EXPECT_EQ(p->additive, 0);
  EXPECT_EQ(p->colour_params[3], 0);
  ParticleType_SetBlend(t, true);
  ParticleType_SetColourHSV(t, 10, 20, 30, 40, 50, 60);
  ParticleType_SetGravity(t, 2, 90);
  ParticleType_SetLife(t, 5, 9);
  ParticleType_Clear(t);
  EXPECT_EQ(p->additive, 1);
  EXPECT_EQ(p->colour_mode, kPartColourOne);
  // Clearing writes white to the first three parameters only, so 40, 50 and 60 remain from the HSV
  // call.
  const int32_t expected[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 40, 50, 60};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p->colour_params[i], expected[i]) << i;
  // The default direction is 270, not 0, so the 90 set above is replaced.
  EXPECT_EQ(p->gravity_direction, 270.0f);
  EXPECT_EQ(p->gravity_amount, 0);
  EXPECT_EQ(p->life_max, 100);
}

}  // namespace
