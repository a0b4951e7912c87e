/*
 * Exercises loading a skeleton sprite by its three routes: plain atlas and JSON text, a scrambled
 * block embedded in game data, and a pair of files found by the JSON's name. The first tests cover
 * the two helpers, unscrambling and path splitting, on their own. The rest load a CSkeletonSprite
 * and then ask it for names, page counts and page textures, or check that a refused load leaves it
 * invalid or returns false. Failures are told through the console, so those tests hold a
 * CaptureConsole while loading and search its text afterwards.
 */
#include "runtime/skeleton/skeleton_sprite.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/sprite/sprite.h"
#include "support/capture_console.h"
#include "support/file_areas.h"
#include "support/skeleton_scramble.h"

namespace {

const char* const kSpriteAtlas = "hero.png\nsize: 64, 64\ntorso\n  xy: 0, 0\n  size: 32, 32\nhat\n  xy: 32, 0\n  size: 16, 16\n";
// "hat" stands in both skins under the slot "head", so a list of that slot's attachments meets it
// twice. "crown" has no atlas region of its own: its path sends it to the region "hat".
const char* const kSpriteJson = R"({
  "bones": [{"name": "root"}, {"name": "neck", "parent": "root", "y": 20}],
  "slots": [{"name": "body", "bone": "root", "attachment": "torso"}, {"name": "head", "bone": "neck"}],
  "skins": [{"name": "default", "attachments": {"body": {"torso": {"width": 32, "height": 32}},
                                                 "head": {"hat": {"width": 16, "height": 16}}}},
            {"name": "party", "attachments": {"head": {"crown": {"path": "hat", "width": 16, "height": 16},
                                                       "hat": {"width": 8, "height": 8}}}}],
  "animations": {"idle": {}, "nod": {"bones": {"neck": {"rotate": [{"time": 0.5, "angle": 10}]}}}}})";

TEST(SkeletonSprite, UnscrambleUndoesTheRunningKey) {
  // Key bytes start at 0x5A and go k -> k (k + 1): 0x5A, 0xFE, 0x02, ...
  uint8_t text[3] = {static_cast<uint8_t>('A' + 0x5A), static_cast<uint8_t>('B' + 0xFE), static_cast<uint8_t>('C' + 2)};
  Skeleton_Unscramble(text, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 3), "ABC");
  uint8_t untouched = 7;
  // A length of zero must not touch even the first byte.
  Skeleton_Unscramble(&untouched, 0);
  EXPECT_EQ(untouched, 7);
}

TEST(SkeletonSprite, PathSplitsIntoDirectoryAndName) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    bool ok;
  };
  // Both slash kinds end the directory, and the extension starts at the last dot of the name:
  // "hero.v2.json" keeps "hero.v2", while the dot in "dir.d/hero" belongs to the directory and
  // cuts nothing. A path with no name fails but still hands back its directory.
  const Case cases[] = {
      {"sprites/hero.json", "sprites/", "hero", true},
      {"C:\\art\\hero.v2.json", "C:\\art\\", "hero.v2", true},
      {"hero.json", "", "hero", true},
      {"dir.d/hero", "dir.d/", "hero", true},
      {"sprites/", "sprites/", "", false},
  };
  for (const Case& c : cases) {
    std::string directory, name;
    EXPECT_EQ(Skeleton_SplitPath(c.path, &directory, &name), c.ok) << c.path;
    EXPECT_EQ(directory, c.directory) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(SkeletonSprite, NamesInDataOrderAndSlotAttachmentsSortedOnce) {
  CaptureConsole console;
  CSkeletonSprite s;
  ASSERT_TRUE(s.LoadFromText(kSpriteAtlas, kSpriteJson, "")) << console.text;
  EXPECT_TRUE(s.IsValid());
  std::vector<std::string> names;
  // The four calls append to one vector without clearing it, so the single comparison below checks
  // the order inside each list as well.
  s.ListAnimationNames(&names);
  s.ListSkinNames(&names);
  s.ListBoneNames(&names);
  s.ListSlotNames(&names);
  EXPECT_EQ(names, (std::vector<std::string>{"idle", "nod", "default", "party", "root", "neck", "body", "head"}));
  // The skins give "hat", then "crown" and "hat" again; the result is in alphabetical order with
  // the repeat dropped.
  EXPECT_EQ(s.GetSlotAttachmentNames("head"), (std::vector<std::string>{"crown", "hat"}));
  EXPECT_TRUE(s.GetSlotAttachmentNames("tail").empty());
  // No image was found for the page: it has no texture.
  EXPECT_EQ(s.GetAtlasPageCount(), 1);
  EXPECT_EQ(s.GetAtlasPageTexture(0), -1);
}

TEST(SkeletonSprite, DamagedTextFailsWithTheReadersMessage) {
  CaptureConsole console;
  CSkeletonSprite s;
  // The JSON is well formed, but bone "a" names a parent that no bone declares.
  EXPECT_FALSE(s.LoadFromText(kSpriteAtlas, R"({"bones": [{"name": "a", "parent": "b"}]})", ""));
  EXPECT_FALSE(s.IsValid());
  EXPECT_NE(console.text.find("Error: bone \"a\""), std::string::npos) << console.text;
  EXPECT_FALSE(s.LoadFromText("size: 1, 1\n", kSpriteJson, ""));
  EXPECT_NE(console.text.find("Error: atlas line 1"), std::string::npos) << console.text;
  EXPECT_EQ(s.GetAtlasPageCount(), 0);
  // With no pages there is no first page to fall back on, so index 0 gives -1.
  EXPECT_EQ(s.GetAtlasPageTexture(0), -1);
}

TEST(SkeletonSprite, EmbeddedPagesTakeTheSpritesEntriesAndExtraPagesShareTheLast) {
  // Three pages in the atlas against two sprite entries, so the third page has no entry of its
  // own.
  const std::string atlas = std::string(kSpriteAtlas) + "\nsecond.png\nsize: 8, 8\n\nthird.png\nsize: 8, 8\n";
  // The block is laid out as JSON, atlas, then three int32 values for each staged page. The two
  // texts are scrambled by separate calls, not as one run.
  std::string block = testsupport::ScrambleSkeletonText(kSpriteJson) + testsupport::ScrambleSkeletonText(atlas);
  const int32_t records[6] = {64, 64, 0, 128, 32, 0};
  block.append(reinterpret_cast<const char*>(records), sizeof records);
  TPageEntry first{}, second{};
  first.texture = 7;
  second.texture = 9;
  CSprite sprite;
  sprite.frameEntries = {&first, &second};
  CSkeletonSprite s;
  ASSERT_TRUE(s.LoadEmbedded(reinterpret_cast<const uint8_t*>(block.data()), block.size(),
                             static_cast<int32_t>(std::strlen(kSpriteJson)), static_cast<int32_t>(atlas.size()), 2, &sprite));
  // The entries are locals of this test, so the sprite lets go of them before it is destroyed. The
  // textures below are therefore read with the sprite's list already empty.
  sprite.frameEntries.clear();
  EXPECT_EQ(s.GetAtlasPageCount(), 3);
  EXPECT_EQ(s.GetAtlasPageTexture(0), 7);
  EXPECT_EQ(s.GetAtlasPageTexture(1), 9);
  EXPECT_EQ(s.GetAtlasPageTexture(2), 9);   // past the staged entries: the last one
  EXPECT_EQ(s.GetAtlasPageTexture(3), 7);   // past the last page: the first
  EXPECT_EQ(s.GetAtlasPageTexture(-4), 7);
}

TEST(SkeletonSprite, EmbeddedLengthsPastTheBlockAreRefused) {
  CaptureConsole console;
  const std::string block = testsupport::ScrambleSkeletonText(kSpriteJson);
  CSkeletonSprite s;
  // The JSON length alone uses up the block, leaving nothing for the 10 atlas bytes.
  EXPECT_FALSE(s.LoadEmbedded(reinterpret_cast<const uint8_t*>(block.data()), block.size(),
                              static_cast<int32_t>(block.size()), 10, 0, nullptr));
  // The texts fit here, but 1 << 28 records of 12 bytes are 3221225472 bytes. That is past
  // INT32_MAX and would turn negative in a signed 32-bit sum, slipping under a plain size
  // comparison.
  EXPECT_FALSE(s.LoadEmbedded(reinterpret_cast<const uint8_t*>(block.data()), block.size(), 4, 4, 1 << 28, nullptr));
  EXPECT_FALSE(s.LoadEmbedded(reinterpret_cast<const uint8_t*>(block.data()), block.size(), -1, 4, 0, nullptr));
  EXPECT_NE(console.text.find("larger than its sprite record"), std::string::npos);
}

class SkeletonFiles : public FileAreasTest {};

TEST_F(SkeletonFiles, JsonWithoutItsAtlasFails) {
  CaptureConsole console;
  Put("bundle", "hero.json", kSpriteJson);
  CSkeletonSprite s;
  EXPECT_FALSE(s.LoadFromFile("hero.json"));
  EXPECT_FALSE(s.IsValid());
  EXPECT_NE(console.text.find("Error: atlas file missing"), std::string::npos) << console.text;
}

// The atlas made, its first region and page are told before the JSON is read:
// a damaged JSON still shows them, then its error.
TEST_F(SkeletonFiles, TheAtlasIsToldBeforeTheJsonIsRead) {
  CaptureConsole console;
  // A number as the bone's name makes the reader fail after the atlas has already loaded.
  Put("bundle", "hero.json", R"({"bones": [{"name": 5}]})");
  Put("bundle", "hero.atlas", kSpriteAtlas);
  CSkeletonSprite s;
  EXPECT_FALSE(s.LoadFromFile("hero.json"));
  EXPECT_FALSE(s.IsValid());
  const size_t region = console.text.find("First region name: torso, x: 0, y: 0\n");
  const size_t page = console.text.find("First page name: hero.png, size: 64, 64\n");
  const size_t error = console.text.find("Error: ");
  // The positions must be found before they are compared: npos is the largest size_t, so a missing
  // error line would pass the EXPECT_LT against it.
  ASSERT_NE(region, std::string::npos) << console.text;
  ASSERT_NE(page, std::string::npos) << console.text;
  ASSERT_NE(error, std::string::npos) << console.text;
  EXPECT_LT(region, page);
  EXPECT_LT(page, error);
  EXPECT_EQ(console.text.find("Default skin name"), std::string::npos);
}

TEST_F(SkeletonFiles, SaveAreaPairWinsOverTheBundle) {
  CaptureConsole console;
  // The bundle's pair is complete and differs in its bone name, so the first bone tells which JSON
  // was read: "root" from the save area, "bundled" from the bundle.
  Put("bundle", "hero.json", R"({"bones": [{"name": "bundled"}]})");
  Put("bundle", "hero.atlas", kSpriteAtlas);
  Put("save", "hero.json", kSpriteJson);
  Put("save", "hero.atlas", kSpriteAtlas);
  CSkeletonSprite s;
  ASSERT_TRUE(s.LoadFromFile("hero.json")) << console.text;
  std::vector<std::string> bones;
  s.ListBoneNames(&bones);
  EXPECT_EQ(bones.front(), "root");
  EXPECT_NE(console.text.find("First region name: torso, x: 0, y: 0\n"), std::string::npos) << console.text;
  EXPECT_NE(console.text.find("First page name: hero.png, size: 64, 64\n"), std::string::npos);
  EXPECT_NE(console.text.find("Default skin name: default\n"), std::string::npos);
}

// Page images by their first bytes: "RAW " texels are taken as they are (within
// the file), ASTC is refused with a message (nothing here decodes it), other
// unknown data gives no texture; none of them loses the skeleton.
TEST_F(SkeletonFiles, RawPagesBecomeTexturesAndUndecodablePagesAreRefused) {
  // Builds the four bytes low byte first. The initializer list keeps zero bytes, which a C string
  // would end at.
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const std::string texels = le32(0xFF0000FF) + le32(0xFF00FF00) + le32(0xFFFF0000) + le32(0x80FFFFFF);
  // A 16-byte header, the tag and three words, followed by 2 x 2 texels of 4 bytes: 32 bytes in
  // all.
  const std::string raw = "RAW " + le32(2) + le32(2) + le32(0) + texels;
  // The explicit length of 12 is needed because the literal holds zero bytes; without it the
  // string would stop after four.
  const std::string astc = le32(0x5CA1AB13) + std::string("\x04\x04\x01\x02\x00\x00\x02\x00\x00\x01\x00\x00", 12);
  struct Case {
    const char* what;
    std::string page;
    bool texture;
    const char* message;
  };
  // The truncated rows are 31 bytes, one short, and 10 bytes, which end inside the height. In the
  // huge row the product of the sides is 2 to the 60th, which is 0 in 32 bits, so a size check has
  // to be made in wider arithmetic.
  const Case cases[] = {
      {"raw", raw, true, nullptr},
      {"raw, texels past the end", raw.substr(0, raw.size() - 1), false, "RAW image is damaged or truncated"},
      {"raw, header only", raw.substr(0, 10), false, "RAW image is damaged or truncated"},
      {"raw, no width", "RAW " + le32(0) + le32(2) + le32(0) + texels, false, "RAW image is damaged or truncated"},
      {"raw, huge", "RAW " + le32(0x40000000) + le32(0x40000000) + le32(0) + texels, false,
       "RAW image is damaged or truncated"},
      {"astc", astc, false, "ASTC images cannot be decoded on this device"},
      {"unknown", "not an image at all", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each row keeps an earlier row's message from satisfying this one.
    CaptureConsole console;
    Put("bundle", "hero.json", kSpriteJson);
    Put("bundle", "hero.atlas", kSpriteAtlas);
    Put("bundle", "hero.png", c.page);
    CSkeletonSprite s;
    // The load must succeed in the refused rows too: a bad page image costs the texture, not the
    // skeleton.
    ASSERT_TRUE(s.LoadFromFile("hero.json")) << console.text;
    const int32_t id = s.GetAtlasPageTexture(0);
    if (c.message != nullptr) {
      EXPECT_NE(console.text.find(c.message), std::string::npos) << console.text;
    }
    if (!c.texture) {
      EXPECT_EQ(id, -1);
      continue;
    }
    ASSERT_GE(id, 0);
    Texture* t = GR_Texture_GetDevice(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->height, 2);
    bool mustFree = false;
    uint8_t* pixels = t->DecodeToPixels(&mustFree);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pixels), 16), texels);
    // DecodeToPixels reports through mustFree whether the buffer is the caller's to release.
    if (mustFree) MemoryManager::Free(pixels);
  }
}

}  // namespace
