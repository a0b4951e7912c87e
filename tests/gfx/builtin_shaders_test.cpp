// The built-in programs are compiled and linked when something is first drawn
// with them, not when the device starts: each costs a compile, and most games use
// few of the 28.
#include <gtest/gtest.h>

#include "gfx_test_support.h"
#include "runtime/gfx/builtin_shaders.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/shader_manager.h"

TEST_F(GLTest, ABuiltInProgramIsLinkedWhenFirstDrawnWithAndDrawsTheSame) {
  // A fresh set, whatever this process drew before.
  Graphics::ForgetBuiltinShaders();
  Graphics::BuildBuiltinShaders();
  // Lit with fog, alpha test and the most lights: nothing here draws with it.
  const ShaderProgram* unused = Shader_GetProgram(Graphics::BuiltinProgramIndex(kFamilyLit, 15));
  ASSERT_NE(unused, nullptr) << "its index is taken when the set is made";
  EXPECT_FALSE(unused->HasProgram());
  EXPECT_TRUE(unused->linkOnFirstUse);
  // Shapes are drawn textured with the white texture.
  const ShaderProgram* shapes = Shader_GetProgram(Graphics::BuiltinProgramIndex(kFamilyTextureColour, 0));
  ASSERT_NE(shapes, nullptr);
  EXPECT_FALSE(shapes->HasProgram());
  GR_Draw_ResetState();
  GR_Draw_SetColour(0x00FF00);  // green
  GR_Draw_Rectangle(false, 10, 10, 50, 30);
  Graphics::Flush();
  EXPECT_TRUE(shapes->HasProgram());
  EXPECT_FALSE(shapes->linkOnFirstUse);
  const uint32_t inside = gfxtest::Pixel(20, 20);
  EXPECT_EQ(gfxtest::Channel(inside, 0), 0);
  EXPECT_EQ(gfxtest::Channel(inside, 1), 255);
  EXPECT_EQ(gfxtest::Channel(gfxtest::Pixel(60, 40), 1), 0) << "outside the rectangle";
  EXPECT_FALSE(unused->HasProgram()) << "still waiting";
}

