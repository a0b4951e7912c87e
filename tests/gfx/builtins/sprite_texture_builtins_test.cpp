// Sprite prefetch and flush on the live device: a flushed sprite's page loses
// its device texture and a prefetch brings it back; vector and skeleton sprites
// are refused with a console message, and in the array forms such a sprite ends
// the walk before the sprites after it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gfx/gfx_test_support.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "script/script_test_support.h"
#include "support/capture_console.h"
#include "support/loaded_game.h"
#include "support/skeleton_scramble.h"
#include "tools/builder/builder.h"

using script_test::Real;

namespace {

RValue RealArray(std::vector<double> items) {
  RValue v;
  RValue_SetUndefined(&v);
  ArrayRef* array = Array_NewValue(&v, int32_t(items.size()));
  for (size_t i = 0; i < items.size(); ++i) RValue_SetReal(&array->items[i], items[i]);
  return v;
}

// Slots: 0 and 1 bitmap sprites of the game, 2 a vector sprite, 3 a skeleton
// sprite without its skeleton.
class SpriteTextureBuiltinsTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    orvbuild::GameFileBuilder b;
    b.header().project = "SpriteTextures";
    for (int32_t i = 0; i < 2; ++i) {
      orvbuild::Image f(4, 4);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) f.set(x, y, 0xFF0000FFu);
      b.add_sprite(i, i == 0 ? "spr_a" : "spr_b", 4, 4).frames.push_back(f);
    }
    b.add_object(0, "obj_a");
    b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
    ASSERT_TRUE(m_game.Load(b.build()));
    m_vector.kind = SPRITE_KIND_SWF;
    m_skeleton.kind = SPRITE_KIND_SKELETON;
    Sprite_Put(2, &m_vector, "spr_vector", false);
    Sprite_Put(3, &m_skeleton, "spr_skeleton", false);
    m_console.emplace();
  }
  void TearDown() override {
    m_console.reset();
    if (m_game.loaded) m_game.Unload();
    GLTest::TearDown();
  }
  double Call(const char* name, RValue arg) {
    RValue result;
    RValue_SetUndefined(&result);
    const int32_t index = Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Function_CallBuiltin(index, result, nullptr, nullptr, 1, &arg);
    const double value = RValue_ToReal(&result);
    RValue_Free(&result);
    RValue_Free(&arg);
    return value;
  }
  // Whether the page of the sprite's first frame is on the device.
  static bool OnDevice(int32_t sprite) {
    const TPageEntry* e = Sprite_Get(sprite)->GetFrameTPE(0);
    const TexturePage* page = GR_Texture_Lookup(e->texture);
    return page != nullptr && page->texture != nullptr && page->texture->HasGLTexture();
  }

  LoadedGame m_game;
  CSprite m_vector, m_skeleton;
  std::optional<CaptureConsole> m_console;  // from the end of SetUp to the start of TearDown
};

TEST_F(SpriteTextureBuiltinsTest, FlushReleasesThePageAndPrefetchUploadsItAgain) {
  EXPECT_EQ(Call("sprite_prefetch", Real(0)), 0);
  EXPECT_TRUE(OnDevice(0));
  EXPECT_EQ(Call("sprite_flush", Real(0)), 0);
  EXPECT_FALSE(OnDevice(0));
  EXPECT_EQ(Call("sprite_prefetch", Real(0)), 0);
  EXPECT_TRUE(OnDevice(0));
  EXPECT_EQ(m_console->text, "");
}

TEST_F(SpriteTextureBuiltinsTest, SpritesWithoutPagesAreRefusedOnTheConsole) {
  struct Case {
    const char* builtin;
    int32_t sprite;
    double result;
    std::string printed;
  };
  const Case cases[] = {
      {"sprite_prefetch", 2, -1, "sprite_prefetch: not supported for vector sprites (sprite id 2)\n"},
      {"sprite_prefetch", 3, -1, "sprite_prefetch: spine sprite does not have skeleton (sprite id 3)\n"},
      {"sprite_flush", 2, -1, "sprite_flush: not supported for vector sprites (sprite id 2)\n"},
      {"sprite_flush", 3, -1, "sprite_flush: spine sprite does not have skeleton (sprite id 3)\n"},
      // Past the table: the reference error, and where errors are swallowed
      // the not-found message and 0.
      {"sprite_prefetch", 9, 0, "sprite_prefetch: Sprite id 9 not found\n"},
      {"sprite_flush", 9, 0, "sprite_flush: Sprite id 9 not found\n"},
  };
  for (const Case& c : cases) {
    m_console->text.clear();
    CodeErrorSwallowScope swallow;
    EXPECT_EQ(Call(c.builtin, Real(c.sprite)), c.result) << c.builtin << " " << c.sprite;
    EXPECT_EQ(m_console->text, c.printed) << c.builtin << " " << c.sprite;
  }
}

TEST_F(SpriteTextureBuiltinsTest, SkeletonSpritesPrefetchAndFlushTheirAtlasPages) {
  const std::string atlas = "hero.png\nsize: 4, 4\nbody\n  xy: 0, 0\n  size: 4, 4\n";
  const std::string json = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}]})";
  // Slot 4: a skeleton whose one atlas page is sprite 0's page; slot 5: one
  // whose page has no texture.
  std::string block = testsupport::ScrambleSkeletonText(json) + testsupport::ScrambleSkeletonText(atlas);
  const int32_t record[3] = {4, 4, 0};
  block.append(reinterpret_cast<const char*>(record), sizeof record);
  auto* onPage = new CSkeletonSprite();
  ASSERT_TRUE(onPage->LoadEmbedded(reinterpret_cast<const uint8_t*>(block.data()), block.size(),
                                   int32_t(json.size()), int32_t(atlas.size()), 1, Sprite_Get(0)));
  auto* without = new CSkeletonSprite();
  ASSERT_TRUE(without->LoadFromText(atlas, json, ""));
  CSprite skeletons[2];
  for (int i = 0; i < 2; ++i) {
    skeletons[i].kind = SPRITE_KIND_SKELETON;
    skeletons[i].skeleton = i == 0 ? onPage : without;
    Sprite_Put(4 + i, &skeletons[i], i == 0 ? "spr_hero" : "spr_bare", false);
  }
  m_console->text.clear();
  EXPECT_EQ(Call("sprite_flush", Real(4)), -1);
  EXPECT_FALSE(OnDevice(0));
  EXPECT_EQ(Call("sprite_prefetch", Real(4)), -1);
  EXPECT_TRUE(OnDevice(0));
  EXPECT_EQ(m_console->text, "");
  EXPECT_EQ(Call("sprite_prefetch", Real(5)), -1);
  EXPECT_EQ(Call("sprite_flush", Real(5)), -1);
  EXPECT_EQ(m_console->text,
            "sprite_prefetch: spine sprite atlas texture not valid (sprite id 5)\n"
            "sprite_flush: spine sprite atlas texture not valid (sprite id 5)\n");
  // A skeleton sprite ends the array forms' walk.
  m_console->text.clear();
  EXPECT_EQ(Call("sprite_flush_multi", RealArray({4, 2})), -1);
  EXPECT_EQ(m_console->text, "");
  for (int i = 0; i < 2; ++i) Sprite_Put(4 + i, nullptr, nullptr, false);
}

TEST_F(SpriteTextureBuiltinsTest, ArrayFormsStopAtAVectorSprite) {
  EXPECT_EQ(Call("sprite_prefetch_multi", RealArray({0, 1})), 0);
  ASSERT_TRUE(OnDevice(0));
  ASSERT_TRUE(OnDevice(1));
  // The vector sprite ends the walk: sprites 0 and 1 keep their pages.
  EXPECT_EQ(Call("sprite_flush_multi", RealArray({2, 0, 1})), -1);
  EXPECT_EQ(m_console->text, "sprite_flush_multi: not supported for vector sprites (sprite id 2)\n");
  EXPECT_TRUE(OnDevice(0));
  EXPECT_TRUE(OnDevice(1));
  EXPECT_EQ(Call("sprite_flush_multi", RealArray({0, 1, 3})), -1);
  EXPECT_FALSE(OnDevice(0));
  EXPECT_FALSE(OnDevice(1));
  EXPECT_EQ(Call("sprite_flush_multi", RealArray({})), 0);

  m_console->text.clear();
  EXPECT_EQ(Call("sprite_prefetch_multi", Real(0)), -1);
  EXPECT_EQ(Call("sprite_flush_multi", Real(0)), -1);
  EXPECT_EQ(m_console->text,
            "sprite_prefetch_multi: parameter should be array of sprite indices\n"
            "sprite_flush_multi: parameter should be array of sprite indices\n");
}

}  // namespace
