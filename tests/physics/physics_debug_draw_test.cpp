#include "runtime/physics/physics_debug_draw.h"

#include <gtest/gtest.h>

namespace {

TEST(PhysicsDebugDraw, ScriptFlagsMapToTheEngineBitsAndOthersAreIgnored) {
  const struct {
    uint32_t flags, bits;
  } cases[] = {
      {1, b2Draw::e_shapeBit},
      {2, b2Draw::e_jointBit},
      {4, b2Draw::e_centerOfMassBit},
      {8, b2Draw::e_aabbBit},
      {64, b2Draw::e_pairBit},
      {16, 0},
      {32, 0},
      {65, b2Draw::e_shapeBit | b2Draw::e_pairBit},
      {0xFFFFFFFF, b2Draw::e_shapeBit | b2Draw::e_jointBit | b2Draw::e_centerOfMassBit | b2Draw::e_aabbBit |
                       b2Draw::e_pairBit},
  };
  for (const auto& c : cases) EXPECT_EQ(Physics_DebugDrawBits(c.flags), c.bits) << c.flags;
}

}  // namespace
