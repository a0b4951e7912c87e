// texture_global_scale, texture_get_uvs, the texture sizes and
// shader_enable_corner_id.
#include <gtest/gtest.h>

#include <string>

#include "builtins/builtin_test_support.h"
#include "gfx/gfx_test_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/half_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture_handle.h"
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
  // An entry the engine did not hand out is no entry.
  EXPECT_EQ(Items(Call("texture_get_uvs", {Ptr(&entry)})), "0,0,1,1,0,0,1,1");
  TextureHandle_TrackEntries(&entry, 1);
  EXPECT_EQ(Items(Call("texture_get_uvs", {Ptr(&entry)})), "0.25,0.25,0.75,0.75,2,3,0.5,0.5");
  TextureHandle_ForgetEntries(&entry);
  // The cropped part of the original size is a double: 100 of 300 is a third,
  // not the float nearest a third.
  const TPageEntry cropped{0, 0, 32, 16, 0, 0, 100, 200, 300, 600, int16_t(texture)};
  TextureHandle_TrackEntries(&cropped, 1);
  {
    Held uvs = Call("texture_get_uvs", {Ptr(&cropped)});
    ASSERT_EQ(RValue_Kind(uvs.get()), VALUE_ARRAY);
    EXPECT_EQ(uvs->arr->items[6].real, 1.0 / 3.0);
    EXPECT_EQ(uvs->arr->items[7].real, 1.0 / 3.0);
    EXPECT_EQ(uvs->arr->items[2].real, double(32.0f * (1.0f / 64.0f)));
  }
  TextureHandle_ForgetEntries(&cropped);
  // A texture id, or a plain number, stands for the whole texture.
  EXPECT_EQ(Items(Call("texture_get_uvs", {Real(texture)})), "0,0,1,1,0,0,1,1");
  EXPECT_EQ(Items(Call("texture_get_uvs", {Real(123456789)})), "0,0,1,1,0,0,1,1");
  EXPECT_EQ(Items(Call("texture_get_uvs", {Real(-1)})), "0,0,1,1,0,0,1,1");
}

// texture_set_stage and the texel sizes take texture ids and entries the engine
// handed out; any other number names no texture and is never read as an address.
TEST_F(TextureHelperBuiltins, TextureHandlesAreIdsOrEntriesTheEngineHandedOut) {
  std::vector<uint8_t> texels(64 * 32 * 4, 255);
  const int32_t texture = GR_Texture_CreateFromPixels(64, 32, texels.data(), int32_t(texels.size()), kSurfaceRGBA8, 0);
  ASSERT_GE(texture, 0);
  std::vector<TPageEntry> entries{{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(texture)},
                                  {8, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(texture)}};
  TextureHandle_TrackEntries(entries.data(), entries.size());
  const struct {
    const char* what;
    RValue handle;
    double width;  // texture_get_texel_width
  } cases[] = {
      {"the id", Real(texture), 1.0 / 64},
      {"the id as a pointer value", Ptr(reinterpret_cast<void*>(intptr_t(texture))), 1.0 / 64},
      {"a handed-out entry", Ptr(&entries[1]), 1.0 / 64},
      {"-1", Real(-1), 1},
      {"a number far above the ids", Real(20000), 1},
      {"a pointer value far above the ids", Ptr(reinterpret_cast<void*>(intptr_t(20000))), 1},
      {"the middle of an entry", Ptr(reinterpret_cast<const uint8_t*>(&entries[0]) + 2), 1},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(Call("texture_get_texel_width", {c.handle}).v.real, c.width) << c.what;
    EXPECT_DOUBLE_EQ(Call("texture_get_texel_height", {c.handle}).v.real, c.width == 1 ? 1 : 1.0 / 32) << c.what;
    EXPECT_EQ(ErrorOf("texture_set_stage", {Real(1), c.handle}), "") << c.what;
  }
  Call("texture_set_stage", {Real(1), Real(-1)});
  TextureHandle_ForgetEntries(entries.data());
  // Once forgotten (its sprite gone), an entry is no handle any more.
  EXPECT_DOUBLE_EQ(Call("texture_get_texel_width", {Ptr(&entries[1])}).v.real, 1);
  GR_Texture_Free(texture);
}

// Binding: a texture binds it; -1, or an id that names no resident texture,
// binds no texture (the default one); an entry whose page is not resident binds
// nothing, so the stage keeps what it had.
TEST_F(TextureHelperBuiltins, WhatTextureSetStageLeavesOnTheStage) {
  std::vector<uint8_t> texels(8 * 8 * 4, 255);
  const int32_t kept = GR_Texture_CreateFromPixels(8, 8, texels.data(), int32_t(texels.size()), kSurfaceRGBA8, 0);
  const int32_t gone = GR_Texture_CreateFromPixels(8, 8, texels.data(), int32_t(texels.size()), kSurfaceRGBA8, 0);
  ASSERT_GE(kept, 0);
  ASSERT_GE(gone, 0);
  Texture* device = GR_Texture_Lookup(kept)->texture;
  const TPageEntry orphan{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(gone)};
  TextureHandle_TrackEntries(&orphan, 1);
  GR_Texture_Free(gone);  // the entry's page is no texture any more
  const struct {
    const char* what;
    RValue handle;
    bool keeps;  // the stage keeps the texture bound before
  } cases[] = {
      {"-1", Real(-1), false},
      {"an id without a texture", Real(gone), false},
      {"an entry whose page is not resident", Ptr(&orphan), true},
  };
  for (const auto& c : cases) {
    Call("texture_set_stage", {Real(1), Real(kept)});
    ASSERT_EQ(g_States.GetTexture(1), device) << c.what;
    Call("texture_set_stage", {Real(1), c.handle});
    EXPECT_EQ(g_States.GetTexture(1) == device, c.keeps) << c.what;
  }
  Call("texture_set_stage", {Real(1), Real(-1)});
  TextureHandle_ForgetEntries(&orphan);
  GR_Texture_Free(kept);
}

// The width and height are the part of the texture its page uses, for an id or
// an entry on it; 1 for anything else.
TEST_F(TextureHelperBuiltins, SizesAreThePartOfTheTextureThePageUses) {
  std::vector<uint8_t> texels(64 * 32 * 4, 255);
  const int32_t texture = GR_Texture_CreateFromPixels(64, 32, texels.data(), int32_t(texels.size()), kSurfaceRGBA8, 0);
  ASSERT_GE(texture, 0);
  TexturePage* page = GR_Texture_Lookup(texture);
  page->pageWidth = 40;  // a page padded out to its texture
  page->pageHeight = 24;
  const TPageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(texture)};
  TextureHandle_TrackEntries(&entry, 1);
  const struct {
    const char* what;
    RValue handle;
    double width, height;
  } cases[] = {
      {"the id", Real(texture), 40.0 / 64, 24.0 / 32},
      {"an entry on it", Ptr(&entry), 40.0 / 64, 24.0 / 32},
      {"-1", Real(-1), 1, 1},
      {"no such id", Real(20000), 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(Call("texture_get_width", {c.handle}).v.real, c.width) << c.what;
    EXPECT_DOUBLE_EQ(Call("texture_get_height", {c.handle}).v.real, c.height) << c.what;
  }
  TextureHandle_ForgetEntries(&entry);
  GR_Texture_Free(texture);
}

TEST_F(TextureHelperBuiltins, CornerIdsAreSwitchedOnAndOff) {
  Call("shader_enable_corner_id", {Bool(true)});
  EXPECT_TRUE(GR_Draw_CornerIdMode());
  Call("shader_enable_corner_id", {Bool(false)});
  EXPECT_FALSE(GR_Draw_CornerIdMode());
}

}  // namespace
