// The glyph cache of a font added from a file: a cache that gets no texture
// raises its error and leaves nothing of the font behind, and the cache side
// is bounded by what a texture can hold.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "builtins/builtin_test_support.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/text/font.h"
#include "runtime/text/font_table.h"
#include "runtime/text/glyph_cache.h"
#include "support/file_areas.h"
#include "tools/builder/image.h"

namespace {

using namespace builtin_test;

class GlyphCacheFromFile : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    SetUpBuiltins();
    Font_FreeAll();
    std::ifstream in(orvbuild::kLabelFontPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ASSERT_FALSE(bytes.str().empty()) << orvbuild::kLabelFontPath;
    Put("bundle", "face.ttf", bytes.str());
  }
  void TearDown() override {
    g_FontTexturePageSize = 1024;
    Font_FreeAll();
    FileAreasTest::TearDown();
  }
};

// font_texture_page_size 0: the cache gets no texture. The error is raised and
// the face, file bytes and glyph records go with the font (the leak check at
// the program's end sees the face).
TEST_F(GlyphCacheFromFile, ACacheWithoutTextureRaisesAndKeepsNothing) {
  const int32_t fonts = Font_Count();
  g_FontTexturePageSize = 0;
  const int64_t held = MemoryManager::GetBytesInUse();
  EXPECT_EQ(ErrorOf("font_add", {Str("face.ttf"), Real(12), Real(0), Real(0), Real(32), Real(127)}),
            "Couldn't initialise glyph cache due to missing texture");
  EXPECT_EQ(Font_Count(), fonts);
  // A raised error keeps its report until it is collected, about a kilobyte;
  // the font's file bytes alone are hundreds.
  EXPECT_LT(MemoryManager::GetBytesInUse() - held, 4096);
  // The usual size makes the font.
  g_FontTexturePageSize = 1024;
  EXPECT_EQ(ErrorOf("font_add", {Str("face.ttf"), Real(12), Real(0), Real(0), Real(32), Real(127)}), "");
  EXPECT_EQ(Font_Count(), fonts + 1);
}

// A script's size NaN or infinite reaches FreeType saturated (NaN as 0): it
// makes a font or refuses the size with its message, without a fault.
TEST_F(GlyphCacheFromFile, NonFiniteSizesReachFreeTypeSaturated) {
  const float inf = std::numeric_limits<float>::infinity();
  for (const float size : {std::nanf(""), inf, -inf}) {
    SCOPED_TRACE(size);
    const int32_t index = Font_Add("face.ttf", size, false, false, 32, 127);
    EXPECT_TRUE(index == -1 || Font_Exists(index));
  }
}

// A side no texture takes is refused before anything is allocated for it.
TEST(GlyphCacheSide, ASidePastTheLargestTextureGetsNoTexture) {
  for (const int32_t side : {-4, 0, kLargestGlyphCacheSide + 1, 65536, INT32_MAX}) {
    SCOPED_TRACE(side);
    const GlyphCache cache(nullptr, side, 8, true);
    EXPECT_FALSE(cache.Valid());
    EXPECT_EQ(cache.Pixels(), nullptr);
  }
  const GlyphCache small(nullptr, 64, 8, true);
  EXPECT_TRUE(small.Valid());
  EXPECT_EQ(small.Side(), 64);
}

}  // namespace
