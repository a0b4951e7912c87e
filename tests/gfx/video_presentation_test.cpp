// Video frames reach the screen as two surfaces: the luma plane in an R8 one and
// the interleaved chroma plane, at half size, in an RG8 one.
#include <gtest/gtest.h>

#include "builtins/builtin_test_support.h"
#include "gfx_test_support.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "video/video_clip.h"

namespace {

using builtin_test::Call;
using builtin_test::Held;
using builtin_test::Str;

// The first two channels of a surface's texel, read through its framebuffer.
std::pair<int, int> Texel(int32_t surface, int x, int y) {
  Texture* t = GR_Surface_GetDeviceTexture(surface);
  if (t == nullptr || !t->HasFramebuffer()) return {-1, -1};
  GLint previous = 0;
  g_GL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  g_GL.BindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
  uint8_t rgba[4] = {};
  g_GL.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  g_GL.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
  return {rgba[0], rgba[1]};
}

class VideoPresentationTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    builtin_test::SetUpBuiltins();
    path = clips.WithSound();
    ASSERT_FALSE(path.empty());
  }
  void TearDown() override {
    Call("video_close");
    GLTest::TearDown();
  }
  videotest::Clips clips;
  std::string path;
};

TEST_F(VideoPresentationTest, DrawUploadsTheFramePlanesIntoTheTwoSurfaces) {
  Held opened = Call("video_open", {Str(path.c_str())});
  ASSERT_EQ(RValue_ToReal(&opened.v), 0.0);
  Call("video_seek_to", {builtin_test::Real(700)});  // the blue half
  Held draw = Call("video_draw");
  ASSERT_EQ(RValue_Kind(&draw.v), VALUE_ARRAY);
  EXPECT_EQ(RValue_ToReal(&draw.v.arr->items[0]), 0.0);
  const int32_t luma = int32_t(draw.v.arr->items[1].i64 & 0xFFFFFFFF);
  const int32_t chroma = int32_t(draw.v.arr->items[2].i64 & 0xFFFFFFFF);
  EXPECT_EQ(GR_Surface_GetWidth(luma), videotest::kWidth);
  EXPECT_EQ(GR_Surface_GetWidth(chroma), videotest::kWidth / 2);
  EXPECT_EQ(GR_Surface_GetHeight(chroma), videotest::kHeight / 2);
  const auto y = Texel(luma, 10, 10);
  const auto uv = Texel(chroma, 5, 5);
  EXPECT_NEAR(y.first, videotest::kBlue.y, 8);
  EXPECT_NEAR(uv.first, videotest::kBlue.u, 8);
  EXPECT_NEAR(uv.second, videotest::kBlue.v, 8);
  // Closing frees both surfaces.
  Call("video_close");
  EXPECT_FALSE(GR_Surface_Exists(luma));
  EXPECT_FALSE(GR_Surface_Exists(chroma));
}

}  // namespace
