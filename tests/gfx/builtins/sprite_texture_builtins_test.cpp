// Sprite prefetch and flush on the live device: a flushed sprite's page loses
// its device texture and a prefetch brings it back; vector and skeleton sprites
// are refused with a console message, and in the array forms such a sprite ends
// the walk before the sprites after it.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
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
#include "runtime/sprite/sprite.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

namespace {

class CapturingConsole : public tagIConsole {
 public:
  bool IsAvailable() override { return true; }
  void Output(const char* format, ...) override {
    char buffer[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    text += buffer;
  }
  std::string text;
};

RValue Real(double d) {
  RValue v;
  RValue_SetReal(&v, d);
  return v;
}

RValue Arr(std::vector<double> items) {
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
    m_saved = g_Console;
    g_Console = &m_console;
  }
  void TearDown() override {
    if (m_saved != nullptr) g_Console = m_saved;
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
  CapturingConsole m_console;
  tagIConsole* m_saved = nullptr;
};

TEST_F(SpriteTextureBuiltinsTest, FlushReleasesThePageAndPrefetchUploadsItAgain) {
  EXPECT_EQ(Call("sprite_prefetch", Real(0)), 0);
  EXPECT_TRUE(OnDevice(0));
  EXPECT_EQ(Call("sprite_flush", Real(0)), 0);
  EXPECT_FALSE(OnDevice(0));
  EXPECT_EQ(Call("sprite_prefetch", Real(0)), 0);
  EXPECT_TRUE(OnDevice(0));
  EXPECT_EQ(m_console.text, "");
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
    m_console.text.clear();
    CodeErrorSwallowScope swallow;
    EXPECT_EQ(Call(c.builtin, Real(c.sprite)), c.result) << c.builtin << " " << c.sprite;
    EXPECT_EQ(m_console.text, c.printed) << c.builtin << " " << c.sprite;
  }
}

TEST_F(SpriteTextureBuiltinsTest, ArrayFormsStopAtAVectorSprite) {
  EXPECT_EQ(Call("sprite_prefetch_multi", Arr({0, 1})), 0);
  ASSERT_TRUE(OnDevice(0));
  ASSERT_TRUE(OnDevice(1));
  // The vector sprite ends the walk: sprites 0 and 1 keep their pages.
  EXPECT_EQ(Call("sprite_flush_multi", Arr({2, 0, 1})), -1);
  EXPECT_EQ(m_console.text, "sprite_flush_multi: not supported for vector sprites (sprite id 2)\n");
  EXPECT_TRUE(OnDevice(0));
  EXPECT_TRUE(OnDevice(1));
  EXPECT_EQ(Call("sprite_flush_multi", Arr({0, 1, 3})), -1);
  EXPECT_FALSE(OnDevice(0));
  EXPECT_FALSE(OnDevice(1));
  EXPECT_EQ(Call("sprite_flush_multi", Arr({})), 0);

  m_console.text.clear();
  EXPECT_EQ(Call("sprite_prefetch_multi", Real(0)), -1);
  EXPECT_EQ(Call("sprite_flush_multi", Real(0)), -1);
  EXPECT_EQ(m_console.text,
            "sprite_prefetch_multi: parameter should be array of sprite indices\n"
            "sprite_flush_multi: parameter should be array of sprite indices\n");
}

}  // namespace
