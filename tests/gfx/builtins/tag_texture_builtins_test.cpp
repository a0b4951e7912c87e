// Asset tags (the TAGS chunk and the tag builtins with their argument rules)
// and the texture-group builtins.
#include <cstring>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/gfx/builtins/texture_builtins.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/sprite/sprite.h"
#include "runtime/world/tag_manager.h"

using namespace builtin_test;

namespace {

// Calls the tag and texture-group builtins by name and checks the values they return, the errors
// they raise and the text they log. Tags, sprites, texture groups and the loader live in
// process-wide tables, so each fixture rebuilds what it needs before a test and empties it
// afterwards. The tag tests fill the table in two ways, through the builtins and through a TAGS
// chunk built byte by byte, then read it back with the query builtins. The texture tests register
// groups by hand and follow a group from its name to its page ids, through a queued load and a
// flush.
class TagBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    TagManager_Reset();
    // The numbers 3 and 4 are relied on later: as numeric arguments, as the low half of
    // references, and inside the hand-built TAGS entries.
    Sprite_Put(3, nullptr, "spr_hero", true);
    Sprite_Put(4, nullptr, "spr_foe", true);
  }
  void TearDown() override {
    TagManager_Reset();
    Sprite_Init();
  }
  static RValue Tags(std::initializer_list<const char*> tags) {
    std::vector<RValue> items;
    for (const char* t : tags) items.push_back(Str(t));
    return Arr(items);
  }
};

TEST_F(TagBuiltins, AddRemoveQueryAndClear) {
  // The repeated "a" within one call is stored once, and the answer is 1 because at least one tag
  // was new.
  EXPECT_EQ(Call("asset_add_tags", {Str("spr_hero"), Tags({"a", "a", "b"})}).v.real, 1);
  EXPECT_EQ(Items(Call("asset_get_tags", {Str("spr_hero")})), "a,b");
  EXPECT_EQ(Call("asset_add_tags", {Str("spr_hero"), Str("a")}).v.real, 0);  // nothing new
  // A bare index does not say what kind of asset it is, so the third argument, 1 for a sprite, has
  // to accompany it. The reference on the next line carries the type itself and needs no such
  // argument.
  Call("asset_add_tags", {Real(3), Str("c"), Real(1)});
  EXPECT_EQ(Items(Call("asset_get_tags", {Ref(0x01000001, 3)})), "a,b,c");
  // asset_has_tags wants every listed tag, so one unknown name makes it 0, while asset_has_any_tag
  // is content with a single match.
  EXPECT_EQ(Call("asset_has_tags", {Str("spr_hero"), Tags({"a", "c"})}).v.real, 1);
  EXPECT_EQ(Call("asset_has_tags", {Str("spr_hero"), Tags({"a", "unknown"})}).v.real, 0);
  EXPECT_EQ(Call("asset_has_any_tag", {Str("spr_hero"), Tags({"unknown", "b"})}).v.real, 1);
  EXPECT_EQ(Call("asset_has_tags", {Str("spr_hero"), Tags({})}).v.real, 0);  // an array without items
  EXPECT_EQ(Call("asset_has_tags", {Str("spr_foe"), Str("a")}).v.real, 0);

  Call("asset_add_tags", {Str("spr_foe"), Str("b")});
  Held ids = Call("tag_get_asset_ids", {Str("b"), Real(1)});
  EXPECT_EQ(Items(ids), "3,4");
  // An id is a 64-bit value with the type tag in the upper 32 bits and the index in the lower, so
  // "3,4" above shows the lower halves and this checks the upper one.
  EXPECT_EQ(uint64_t(ids.v.arr->items[0].i64) >> 32, 0x01000001u);
  // Without a type argument the search takes assets carrying either tag. spr_hero has both "c" and
  // "b" but is listed once.
  Held names = Call("tag_get_assets", {Tags({"c", "b"})});
  EXPECT_EQ(Items(names), "spr_hero,spr_foe");

  // The last tag takes the place of a removed one.
  EXPECT_EQ(Call("asset_remove_tags", {Str("spr_hero"), Str("a")}).v.real, 1);
  // The list was a,b,c. Removing "a" moves "c" into slot 0 and shortens the list, so the order in
  // which tags were added is not kept.
  EXPECT_EQ(Items(Call("asset_get_tags", {Str("spr_hero")})), "c,b");
  EXPECT_EQ(Call("asset_remove_tags", {Str("spr_hero"), Str("zzz")}).v.real, 0);
  EXPECT_EQ(Call("asset_clear_tags", {Str("spr_hero")}).v.real, 1);
  EXPECT_EQ(Items(Call("asset_get_tags", {Str("spr_hero")})), "");
  // Clearing leaves the asset's list in place with a count of zero, so a caller must look at the
  // count and not only for null.
  const TagList* cleared = TagManager_GetAssetTags(3, 1);
  ASSERT_NE(cleared, nullptr);
  EXPECT_EQ(cleared->count, 0);
  EXPECT_EQ(Call("asset_clear_tags", {Ref(0x04000001, 100001)}).v.real, 0);
}

TEST_F(TagBuiltins, ArgumentRulesAndMessages) {
  const struct {
    const char* name;
    // Captureless lambdas build the arguments when a row is run, so each call gets fresh values,
    // made after SetUp.
    std::vector<RValue> (*args)();
    const char* message;
  } errors[] = {
      {"asset_get_tags", [] { return std::vector<RValue>{Real(3)}; },
       "asset_get_tags() - asset type argument is required for numeric asset indexes"},
      {"asset_add_tags", [] { return std::vector<RValue>{Str("spr_hero"), Str("t"), Real(0)}; },
       "asset_add_tags() - asset 'spr_hero' is a sprite, but optional asset type argument specified a object"},
      {"asset_has_any_tag", [] { return std::vector<RValue>{Str("spr_hero"), Str("t"), Real(13)}; },
       "asset_has_any_tag() - asset 'spr_hero' is a sprite, but optional asset type argument specified a tile set"},
      {"tag_get_assets", [] { return std::vector<RValue>{}; }, "tag_get_assets() - wrong number of arguments"},
      {"asset_clear_tags", [] { return std::vector<RValue>{Real(1), Real(1), Real(1)}; },
       "asset_clear_tags() - wrong number of arguments"},
  };
  for (const auto& e : errors) EXPECT_EQ(ErrorOf(e.name, e.args()), e.message) << e.name;

  // These two mistakes raise no error: the builtin logs a line and returns 0 or an empty list,
  // which is why the console is captured here.
  CaptureConsole console;
  Held answer = Call("asset_has_tags", {Str("spr_hero"), Real(5)});
  EXPECT_EQ(answer.v.real, 0);
  EXPECT_EQ(console.text, "asset_has_tag: parameter 2 should be string or array of strings\n");
  // The captured text accumulates, so it is emptied to let the second comparison see only its own
  // message.
  console.text.clear();
  Held empty = Call("tag_get_asset_ids", {Arr({}), Real(1)});
  EXPECT_EQ(Items(empty), "");
  EXPECT_EQ(console.text, "tag_get_asset_ids: array parameter 1 invalid\n");
}

// A TAGS chunk as the data file holds it: file offsets of the names and entries.
std::vector<uint8_t> TagsFile(uint32_t version) {
  std::vector<uint8_t> file(8, 0);  // the file's first bytes, before the chunk
  auto put = [&](uint32_t v) {
    // Writes the lowest byte first: 1000, which is 0x3E8, becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
  };
  auto text = [&](const char* t) {
    // The offset is taken before the insert, so it names the string's first character. "enemy"
    // starts at 8 and, with its terminating zero, puts "boss" at 14.
    const uint32_t at = uint32_t(file.size());
    file.insert(file.end(), t, t + std::strlen(t) + 1);
    return at;
  };
  const uint32_t enemy = text("enemy");
  const uint32_t boss = text("boss");
  const uint32_t entry = uint32_t(file.size());
  // The type sits in the top byte and the index below it, giving 0x01000004.
  put((1u << 24) | 4);  // sprite 4
  put(2);
  put(enemy);
  put(boss);
  const uint32_t broken = uint32_t(file.size());
  put((1u << 24) | 3);
  // A thousand tag offsets would take 4000 bytes, while the finished file is 71 bytes long, so the
  // count has to be checked against the file's end.
  put(1000);  // claims more tags than the file holds
  // The strings and entries before it put the chunk at offset 43, which is not a multiple of four,
  // so its fields are read from unaligned addresses.
  const uint32_t chunk = uint32_t(file.size());
  put(version);
  put(2);
  put(enemy);
  put(boss);
  put(2);
  put(entry);
  put(broken);
  // One byte is enough because 43 is below 256; adding much more before the chunk would truncate
  // the offset. Callers must take this byte off again before loading.
  file.push_back(uint8_t(chunk));  // the chunk's start, for the test
  return file;
}

TEST_F(TagBuiltins, TagsChunkLoadsAndDamagedOneIsSurvived) {
  std::vector<uint8_t> file = TagsFile(1);
  const uint32_t chunk = file.back();
  file.pop_back();
  // Two ranges are passed: the 28 bytes of the chunk, and the whole file, against which the
  // offsets inside the chunk are resolved.
  ASSERT_TRUE(TAGS_Load(file.data() + chunk, uint32_t(file.size() - chunk), file.data(), file.size()));
  EXPECT_EQ(Items(Call("asset_get_tags", {Str("spr_foe")})), "enemy,boss");
  // The entry with the impossible count gives spr_hero no tags, yet the load succeeds and the
  // valid entry beside it is kept.
  EXPECT_EQ(Items(Call("asset_get_tags", {Str("spr_hero")})), "");

  std::vector<uint8_t> other = TagsFile(2);
  const uint32_t at = other.back();
  other.pop_back();
  CaptureConsole console;
  TAGS_Load(other.data() + at, uint32_t(other.size() - at), other.data(), other.size());
  EXPECT_EQ(console.text, "unknown TAGS_VERSION:2 expected:1\n");
  // The tags from the first load are gone as well: a chunk of an unknown version leaves the asset
  // empty instead of keeping the old data.
  EXPECT_EQ(Items(Call("asset_get_tags", {Str("spr_foe")})), "");
  // A chunk cut short anywhere is read as far as it goes.
  for (size_t cut = 0; cut < file.size() - chunk; ++cut) {
    // Cuts of 0 to 27 bytes stop inside every field in turn. The result is not checked, since the
    // point is that each call returns.
    TAGS_Load(file.data() + chunk, uint32_t(cut), file.data(), file.size());
  }
}

TEST_F(TagBuiltins, AnEntryNamedManyTimesIsNotMultiplied) {
  // E entry offsets name one entry of T tags: read as trusted, a few kilobytes
  // give the asset E x T tags.
  constexpr uint32_t E = 2048, T = 2048;
  // The finished file is 16416 bytes, yet its entry list multiplied out would be 2048 x 2048, or
  // about 4.2 million tags.
  std::vector<uint8_t> file(8, 0);
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
  };
  const uint32_t tag = uint32_t(file.size());
  file.insert(file.end(), {'t', 'a', 'g', 0});
  const uint32_t entry = uint32_t(file.size());
  put((1u << 24) | 4);  // sprite 4
  put(T);
  for (uint32_t k = 0; k < T; ++k) put(tag);
  const uint32_t chunk = uint32_t(file.size());
  put(1);  // version
  put(0);  // no names listed
  put(E);
  for (uint32_t e = 0; e < E; ++e) put(entry);
  // Measured just before the load, so memory held by the fixture or earlier tests is not counted.
  const int64_t before = MemoryManager::GetBytesInUse();
  CaptureConsole console;
  ASSERT_TRUE(TAGS_Load(file.data() + chunk, uint32_t(file.size() - chunk), file.data(), file.size()));
  const int64_t used = MemoryManager::GetBytesInUse() - before;
  const TagList* tags = TagManager_GetAssetTags(4, 1);
  ASSERT_NE(tags, nullptr);
  // The block pays for twice its own size of tag lists at most.
  EXPECT_GE(tags->count, int32_t(T));
  // Twice 16416 bytes at 4 bytes per tag allows 8208 tags, room for four full copies of the entry
  // and not for a fifth.
  EXPECT_LE(tags->count, 2 * int64_t(file.size()) / 4);
  EXPECT_LT(used, int64_t(64) * int64_t(file.size()));
  EXPECT_NE(console.text.find("Damaged game data: chunk TAGS"), std::string::npos) << console.text;
}

class TextureBuiltins : public ::testing::Test {
 protected:
  // A dynamic group of page files, as the game data would hold it.
  static int32_t AddGroup(const char* name, std::vector<int32_t> pages, const std::vector<int32_t>& sprites,
                          const std::vector<int32_t>& fonts) {
    int32_t index = -1;
    TextureGroup* g = TextureGroup_AddSlot(&index);
    g->name = name;
    g->loadType = kTexGroupPaged;
    if (!pages.empty()) {
      // The page list is copied because the parameter is destroyed when AddGroup returns.
      g->pages = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * pages.size(), __FILE__, __LINE__, false));
      std::memcpy(g->pages, pages.data(), sizeof(int32_t) * pages.size());
      g->pageCount = int32_t(pages.size());
    }
    // Sprites and fonts are borrowed, not copied: the group points into the caller's vectors,
    // which must outlive it. Pass fixture members or empty lists, not a filled temporary.
    g->sprites = sprites.data();
    g->spriteCount = int32_t(sprites.size());
    g->fonts = fonts.data();
    g->fontCount = int32_t(fonts.size());
    return index;
  }
  void SetUp() override {
    SetUpBuiltins();
    TextureGroup_FreeAll();
    TextureLoadManager_Create();
    AddGroup("Level", {7, 8}, m_levelSprites, m_levelFonts);
    AddGroup("Empty", {}, {}, {});
    // A group deleted at run time is no longer found by name.
    const int32_t hidden = AddGroup("Hidden", {9}, m_levelSprites, {});
    TextureGroup_Get(hidden)->loadType = kTexGroupRunTime;
    TextureGroup_Delete(hidden);
    TextureLoadManager& loader = TextureLoadManager::Get();
    // ModeAndTrace checks that its first call turns this off, so it has to start out true.
    loader.implicitLoading = true;
    loader.debug = false;
    loader.loadingSprite = -1;
  }
  void TearDown() override {
    // The loader's requests go first, while the groups they refer to still exist. The borrowed
    // vectors are fixture members and outlast both calls.
    TextureLoadManager::Get().FreeAll();
    TextureGroup_FreeAll();
    // ModeAndTrace changes this level and the overlay flags, which are process-wide and would
    // otherwise carry over into later tests.
    g_TextureDebugLevel = 0;
    OverlayFlags = 0;
  }
  const std::vector<int32_t> m_levelSprites{3};
  const std::vector<int32_t> m_levelFonts{1, 2};
};

TEST_F(TextureBuiltins, GroupsByName) {
  Held textures = Call("texturegroup_get_textures", {Str("level")});  // names ignore case
  ASSERT_EQ(textures.v.arr->length, 2);
  EXPECT_EQ(textures.v.arr->items[1].kind, VALUE_PTR);
  // The pointer-kind value holds the page number 8 itself, not an address, so it must not be
  // dereferenced.
  EXPECT_EQ(intptr_t(textures.v.arr->items[1].ptr), 8);
  Held fonts = Call("texturegroup_get_fonts", {Str("Level")});
  EXPECT_EQ(Items(fonts), "1,2");
  EXPECT_EQ(uint64_t(fonts.v.arr->items[0].i64) >> 32, 0x01000006u);
  // The group was added with sprite 3, so an empty answer shows that the deleted group was not
  // found.
  EXPECT_EQ(Items(Call("texturegroup_get_sprites", {Str("Hidden")})), "");
  EXPECT_EQ(Items(Call("texturegroup_get_names")), "Level,Empty");
  EXPECT_EQ(ErrorOf("texturegroup_get_tilesets", {}), "texturegroup_get_tilesets() - needs the name of the texture group");
  EXPECT_EQ(Call("texturegroup_exists", {Str("EMPTY")}).v.real, 1);
  EXPECT_EQ(Call("texturegroup_exists", {Real(0)}).v.real, 0);
  EXPECT_EQ(Call("texture_is_ready", {Str("Empty")}).v.real, 1);  // no pages
  EXPECT_EQ(Call("texture_is_ready", {Str("Level")}).v.real, 0);   // pages not made

  // Here 0 means the request was accepted and -1 that no group was found. Status 1 on the next
  // line is a load still queued, as nothing has pumped the loader yet.
  EXPECT_EQ(Call("texturegroup_load", {Str("Level")}).v.real, 0);
  EXPECT_EQ(Call("texturegroup_get_status", {Str("Level")}).v.real, 1);
  EXPECT_EQ(Call("texturegroup_unload", {Str("Level")}).v.real, 0);
  EXPECT_EQ(Call("texturegroup_load", {Real(3)}).v.real, -1);
  CaptureConsole console;
  EXPECT_EQ(Call("texturegroup_load", {Str("nope")}).v.real, -1);
  EXPECT_EQ(Call("texture_is_ready", {Str("nope")}).v.real, 0);
  EXPECT_EQ(console.text,
            "texturegroup_load(): Texture group \"nope\" not found\ntexture_is_ready(): Texture group nope not found\n");
}

// What texturegroup_get_textures hands out goes back into the texture builtins
// as ids, however many textures exist: nothing is read at the id as an address.
TEST_F(TextureBuiltins, TheTexturesOfAGroupGoBackInAsIds) {
  // Records for the ids the groups name (pages of files not read yet), in a
  // table without what earlier tests left in it (the live device's textures),
  // as this test leaves it.
  GR_Texture_ResetTable();
  // Ids are handed out from 0 after the reset, so ten records cover the pages 7 and 8 that "Level"
  // names.
  for (int i = 0; i <= 9; ++i) ASSERT_EQ(GR_Texture_CreateFromTXTR(nullptr, 0, 0, false), i);
  Held textures = Call("texturegroup_get_textures", {Str("Level")});
  ASSERT_EQ(textures.v.arr->length, 2);
  for (int i = 0; i < 2; ++i) {
    const RValue id = textures.v.arr->items[i];
    EXPECT_EQ(Call("texture_is_ready", {id}).v.real, 0);
    EXPECT_EQ(Call("texture_flush", {id}).v.real, -1);
  }
  RValue made;
  // 20000 lies far beyond the ten records and is no readable address either, so a builtin that
  // followed it as a pointer would crash instead of answering.
  made.ptr = reinterpret_cast<void*>(intptr_t(20000));
  made.flags = 0;
  made.kind = VALUE_PTR;
  EXPECT_EQ(Call("texture_is_ready", {made}).v.real, 0);
  EXPECT_EQ(Call("texture_prefetch", {made}).v.real, -1);
  EXPECT_EQ(Call("texture_flush", {made}).v.real, -1);
  EXPECT_EQ(Call("texture_is_ready", {Real(20000)}).v.real, 0);

  // Flushing one of its textures cancels the group's queued load.
  EXPECT_EQ(Call("texturegroup_load", {Str("Level")}).v.real, 0);
  EXPECT_EQ(Call("texturegroup_get_status", {Str("Level")}).v.real, 1);
  Call("texture_flush", {textures.v.arr->items[1]});
  // Three pumps give a surviving request time to run, so the zero count and status 0 show that the
  // flush cancelled it.
  for (int frame = 0; frame < 3; ++frame) TextureLoadManager_Pump();
  EXPECT_EQ(TextureLoadManager::Get().GroupRequestCount(), 0);
  EXPECT_EQ(Call("texturegroup_get_status", {Str("Level")}).v.real, 0);
  TextureLoadManager::Get().FreeAll();
  // TearDown does not touch the texture table, so the ten records are dropped here.
  GR_Texture_ResetTable();
}

TEST_F(TextureBuiltins, ModeAndTrace) {
  CaptureConsole console;
  // The first argument is the reverse of implicitLoading: true switches it off. Sprite 42 was not
  // put in the table, so the loading sprite stays at -1.
  Call("texturegroup_set_mode", {Bool(true), Bool(false), Real(42)});
  TextureLoadManager& loader = TextureLoadManager::Get();
  EXPECT_FALSE(loader.implicitLoading);
  EXPECT_EQ(OverlayFlags & 0x80u, 0u);
  EXPECT_EQ(loader.loadingSprite, -1);
  EXPECT_EQ(console.text, "texturegroup_mode: Specified sprite 42 does not exist, switching back to default\n");
  Call("texturegroup_set_mode", {Bool(false), Bool(true)});
  EXPECT_TRUE(loader.implicitLoading);
  // The debug argument sets both bits of the mask, so the comparison is with the whole mask and
  // not just with nonzero.
  EXPECT_EQ(OverlayFlags & 0x40000080u, 0x40000080u);

  console.text.clear();
  Call("texture_debug_messages", {Real(1)});
  Texture_DebugFlushed(99, 4, 4);  // no group: only from level 2
  // Page 8 belongs to "Level", so level 1 reports it. The calls for 99 and -1 around it print
  // nothing at this level.
  Texture_DebugUnpacked(8, 16, 32);
  Texture_DebugUnpacked(-1, 1, 1);
  Call("texture_debug_messages", {Real(2)});
  Texture_DebugFlushed(99, 4, 4);
  // Five steps leave two lines: the unpack of page 8 at level 1, and the flush of 99 once level 2
  // also reports textures without a group.
  EXPECT_EQ(console.text,
            "Texture unpacked - Group: \"Level\", Texture ID: 8, Width: 16, Height 32\n"
            "Texture flushed - Group: None, Texture ID: 99, Width: 4, Height 4\n");
}

}  // namespace
