// Attribute names a shader supplies are matched to vertex-format usages by name.
#include <gtest/gtest.h>

#include "runtime/gfx/shader_manager.h"

namespace {

// Usage 2 needs either spelling, bare or followed by exactly 0 to 16: in_Colour16 gives 2, while
// in_Colour17, in_Colour016 and in_Colour1a give 4, the same value the texture-coordinate names
// get.
TEST(ShaderAttributeUsage, ColourNamesTakeANumberUpTo16WithoutLeadingZeros) {
  const struct {
    const char* name;
    int32_t usage;
  } cases[] = {
      {"in_Position", 1},     {"in_Normal", 3},       {"in_TextureCoord", 4}, {"in_TextureCoord1", 4},
      {"in_Colour", 2},       {"in_Color", 2},        {"in_Colour0", 2},      {"in_Colour9", 2},
      {"in_Colour10", 2},     {"in_Colour16", 2},     {"in_Color0", 2},       {"in_Color16", 2},
      {"in_Colour17", 4},     {"in_Colour20", 4},     {"in_Colour100", 4},    {"in_Colour00", 4},
      {"in_Colour01", 4},     {"in_Colour016", 4},    {"in_Color007", 4},     {"in_Color00", 4},
      {"in_Colour1a", 4},     {"in_Colours", 4},      {"in_Colour-1", 4},     {"", 4},
  };
  // EXPECT_EQ does not end the loop, so one run reports every mismatching row, told apart by the
  // streamed name.
  for (const auto& c : cases) EXPECT_EQ(Shader_AttributeUsage(c.name), c.usage) << c.name;
}

}  // namespace
