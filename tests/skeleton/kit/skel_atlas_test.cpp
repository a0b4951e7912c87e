/*
 * Reads small atlas texts and checks the pages, regions and texture coordinates that come out, or
 * the error text when a read fails. Two callbacks log page creation and disposal into file-level
 * vectors, which the first test clears, fills through one read and then compares with the order of
 * the text. The damaged texts run through one parameterized test that expects a null atlas and
 * part of a message.
 */
#include "runtime/skeleton/kit/skel_atlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using skel::Atlas;
using skel::AtlasPage;

std::vector<std::string> g_created;
std::vector<std::string> g_disposed;

void CreatePage(AtlasPage* page, const std::string& path, void* rendererObject) {
  g_created.push_back(path + (rendererObject != nullptr ? " (owned)" : ""));
  // Only a page without a size line is changed: hero.png keeps its 64 x 32, extra.png becomes 100
  // x 100.
  if (page->width == 0) page->width = page->height = 100;  // a page that learns its size from its image
}
void DisposePage(AtlasPage* page) { g_disposed.push_back(page->name); }

// The leading blank line and the carriage return after hero.png must leave no trace in the page
// names. The blank line before extra.png ends the first page, so that name is not taken for
// another region.
const char* const kTwoPages =
    "\n"
    "hero.png\r\n"
    "size: 64, 32\n"
    "format: RGBA8888\n"
    "pma: true\n"
    "arm\n"
    "  rotate: false\n"
    "  xy: 16, 8\n"
    "  size: 16, 8\n"
    "  orig: 20, 10\n"
    "  offset: 2, 1\n"
    "leg\n"
    "  bounds: 0, 0, 8, 16\n"
    "  rotate: 90\n"
    "\n"
    "extra.png\n"
    "gem\n"
    "  xy: 50, 25\n"
    "  size: 10, 10\n";

TEST(SkeletonAtlas, ReadsPagesAndRegionsAndCallsBackInFileOrder) {
  g_created.clear();
  g_disposed.clear();
  int owner = 0;
  // The atlas lives in an inner scope, so its destruction has already run the dispose callback
  // when g_disposed is checked below.
  std::string error;
  {
    auto atlas = Atlas::Read(kTwoPages, "sprites/", &owner, {CreatePage, DisposePage}, &error);
    ASSERT_NE(atlas, nullptr) << error;
    EXPECT_EQ(g_created, (std::vector<std::string>{"sprites/hero.png (owned)", "sprites/extra.png (owned)"}));
    ASSERT_EQ(atlas->pages.size(), 2u);
    EXPECT_TRUE(atlas->pages[0]->premultiplied);
    EXPECT_FALSE(atlas->pages[1]->premultiplied);

    const skel::AtlasRegion* arm = atlas->FindRegion("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->page, atlas->pages[0].get());
    EXPECT_EQ(arm->originalWidth, 20);
    EXPECT_EQ(arm->offsetX, 2);
    // Position 16, 8 and size 16 x 8 on a 64 x 32 page: 16/64, 8/32, then 32/64 and 16/32.
    EXPECT_FLOAT_EQ(arm->u, 0.25f);
    EXPECT_FLOAT_EQ(arm->v, 0.25f);
    EXPECT_FLOAT_EQ(arm->u2, 0.5f);
    EXPECT_FLOAT_EQ(arm->v2, 0.5f);

    // A turned region lies height by width on its page.
    const skel::AtlasRegion* leg = atlas->FindRegion("leg");
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->degrees, 90);
    EXPECT_EQ(leg->originalWidth, 8);
    EXPECT_FLOAT_EQ(leg->u2, 16.0f / 64);
    EXPECT_FLOAT_EQ(leg->v2, 8.0f / 32);

    // The second page took its size from the callback before its uvs were made.
    const skel::AtlasRegion* gem = atlas->FindRegion("gem");
    ASSERT_NE(gem, nullptr);
    EXPECT_FLOAT_EQ(gem->u, 0.5f);
    // (25 + 10) / 100, which needs the height set by CreatePage.
    EXPECT_FLOAT_EQ(gem->v2, 0.35f);
    EXPECT_EQ(atlas->FindRegion("tail"), nullptr);
  }
  EXPECT_EQ(g_disposed, (std::vector<std::string>{"hero.png", "extra.png"}));
}

struct BadAtlas {
  const char* what;
  const char* text;
  const char* message;
};

// Messages are matched as substrings, so some rows also pin the line number, counted from 1, and
// others only the wording.
const BadAtlas kBadAtlases[] = {
    {"key before any page", "size: 4, 4\n", "line 1: key before any page"},
    {"page size not two numbers", "p.png\nsize: 4\n", "line 2: bad page size"},
    {"negative page size", "p.png\nsize: -4, 4\n", "bad page size"},
    {"region size with junk", "p.png\nsize: 4, 4\nr\n  size: 4x, 4\n", "line 4: bad region size"},
    {"region position out of range", "p.png\nr\n  xy: 99999999999, 0\n", "bad region position"},
    {"bounds with three numbers", "p.png\nr\n  bounds: 1, 2, 3\n", "bad region bounds"},
    {"turned by an odd angle", "p.png\nr\n  rotate: 45\n", "unsupported region rotation"},
};

class DamagedAtlas : public testing::TestWithParam<BadAtlas> {};

TEST_P(DamagedAtlas, FailsWithMessage) {
  std::string error;
  EXPECT_EQ(Atlas::Read(GetParam().text, "", nullptr, {}, &error), nullptr) << GetParam().what;
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << GetParam().what << ": " << error;
}

INSTANTIATE_TEST_SUITE_P(Skeleton, DamagedAtlas, testing::ValuesIn(kBadAtlases));

}  // namespace
