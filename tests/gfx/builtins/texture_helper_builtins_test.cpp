// texture_global_scale, texture_get_uvs and shader_enable_corner_id.
#include <gtest/gtest.h>

#include <string>

#include "builtins/builtin_test_support.h"
#include "gfx/gfx_test_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/half_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"

using namespace builtin_test;

namespace {

class TextureHelperBuiltins : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpBuiltins();
  }
  void TearDown() override {
    GR_Texture_SetGlobalScale(1);
    GR_Draw_SetCornerIdMode(false);
    GLTest::TearDown();
  }
};

RValue PtrValue(const void* p) {
  RValue v;
  v.ptr = const_cast<void*>(p);
  v.flags = 0;
  v.kind = VALUE_PTR;
  return v;
}

TEST_F(TextureHelperBuiltins, TheGlobalScaleTakesPowersOfTwoOnly) {
  const std::string refused = "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)";
  struct Case {
    double scale;
    bool taken;
  };
  const Case cases[] = {{2, true}, {3, false}, {0, false}, {-2, false}, {4, true}, {1, true}};
  int32_t expected = GR_Texture_GetGlobalScale();
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf("texture_global_scale", {Real(c.scale)}), c.taken ? "" : refused) << c.scale;
    if (c.taken) expected = int32_t(c.scale);
    EXPECT_EQ(GR_Texture_GetGlobalScale(), expected) << c.scale;
  }
}

TEST_F(TextureHelperBuiltins, UvsOfAPageEntryOrTheWholeTexture) {
  std::vector<uint8_t> texels(64 * 32 * 4, 255);
  const int32_t texture = GR_Texture_CreateFromPixels(64, 32, texels.data(), int32_t(texels.size()), kSurfaceRGBA8, 0);
  ASSERT_GE(texture, 0);
  const TPageEntry entry{16, 8, 32, 16, 2, 3, 32, 16, 64, 32, int16_t(texture)};
  EXPECT_EQ(Items(Call("texture_get_uvs", {PtrValue(&entry)})), "0.25,0.25,0.75,0.75,2,3,0.5,0.5");
  // A texture id, or a plain number, stands for the whole texture.
  EXPECT_EQ(Items(Call("texture_get_uvs", {Real(texture)})), "0,0,1,1,0,0,1,1");
  EXPECT_EQ(Items(Call("texture_get_uvs", {Real(123456789)})), "0,0,1,1,0,0,1,1");
  EXPECT_EQ(Items(Call("texture_get_uvs", {Real(-1)})), "0,0,1,1,0,0,1,1");
}

TEST_F(TextureHelperBuiltins, CornerIdsAreSwitchedOnAndOff) {
  Call("shader_enable_corner_id", {Bool(true)});
  EXPECT_TRUE(GR_Draw_CornerIdMode());
  Call("shader_enable_corner_id", {Bool(false)});
  EXPECT_FALSE(GR_Draw_CornerIdMode());
}

}  // namespace
