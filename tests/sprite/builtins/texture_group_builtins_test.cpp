// Texture groups added at run time: sources from buffers and files, sprites cut
// by the definition (size, frames, box, masks, nine-slice, messages, frame
// timing), the definition's messages and errors, and deleting the group again.
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/sequence/sprite_sequences.h"
#include "runtime/sprite/sprite.h"
#include "support/capture_console.h"
#include "support/file_areas.h"

using namespace builtin_test;

namespace {

class TextureGroupAdd : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    SetUpBuiltins();
    SpriteSequences_Install();
    Sprite_Init();
    TextureGroup_FreeAll();
    TextureLoadManager_Create();
    m_buffer = Buffer_Create(16, BUFFER_GROW, 1);
  }
  void TearDown() override {
    TextureLoadManager::Get().FreeAll();
    TextureGroup_FreeAll();
    Sprite_Init();
    GR_Texture_ResetTable();
    Buffer_Delete(m_buffer);
    FileAreasTest::TearDown();
  }
  RValue BufferRef() const { return Ref(kRefTagBuffer, m_buffer); }
  std::string Add(const char* name, const RValue& sources, const char* json) {
    return ErrorOf("texturegroup_add", {Str(name), sources, Str(json)});
  }
  static const CSprite* Named(const char* name) { return Sprite_Get(Sprite_Find(name)); }
  int32_t m_buffer = -1;
};

TEST_F(TextureGroupAdd, ASpriteOfOneFrameCoversItsSizeOnTheFirstSource) {
  ASSERT_EQ(Add("Extra", BufferRef(), R"({"sprites": {"spr_a": {"width": 32, "height": 32, "frames": [{}]}}})"), "");
  const TextureGroup* g = TextureGroup_Get(TextureGroup_FindByName("extra"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->loadType, kTexGroupRunTime);
  ASSERT_EQ(g->pageCount, 1);
  const TexturePage* page = GR_Texture_Lookup(g->pages[0]);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->group, TextureGroup_FindByName("Extra"));
  EXPECT_EQ(page->txtrIndex, -2);
  EXPECT_EQ(Buffer_Get(m_buffer)->useCount, 1);
  const CSprite* s = Named("spr_a");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 32);
  EXPECT_EQ(s->frameCount, 1);
  const TPageEntry* e = s->GetFrameTPE(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->x, 0);
  EXPECT_EQ(e->w, 32);
  EXPECT_EQ(e->frameHeight, 32);
  EXPECT_EQ(e->texture, g->pages[0]);
  EXPECT_EQ(s->bboxLeft, 0);
  EXPECT_EQ(s->bboxRight, 31);
  EXPECT_EQ(s->bboxBottom, 31);
  EXPECT_EQ(s->sequence, nullptr);
  ASSERT_EQ(g->spriteCount, 1);

  // The page is read when first asked for, or preloaded.
  EXPECT_FALSE(TextureLoadManager::Get().HasPageRequest(g->pages[0], false));
  Call("texture_preload", {Real(g->pages[0])});
  EXPECT_TRUE(TextureLoadManager::Get().HasPageRequest(g->pages[0], false));

  // Deleted: the sprite goes, the buffer's use is given back; a group of the
  // data file (or none) is not deleted.
  const int32_t index = Sprite_Find("spr_a");
  EXPECT_EQ(Call("texturegroup_delete", {Str("Extra")}).v.real, 1);
  EXPECT_EQ(Sprite_Get(index), nullptr);
  EXPECT_EQ(Buffer_Get(m_buffer)->useCount, 0);
  EXPECT_EQ(Call("texturegroup_delete", {Str("Extra")}).v.real, 0);
}

TEST_F(TextureGroupAdd, BoxesMasksNineSliceAndSequences) {
  const char* def = R"({"sprites": {
      "spr_box": {"width": 32, "height": 32, "bbox_left": 20, "bbox_right": 10, "bbox_top": 4, "bbox_bottom": 2},
      "spr_ellipse": {"width": 4, "height": 4, "bbox_kind": 2, "frames": [{}]},
      "spr_rect": {"width": 4, "height": 4, "bbox_kind": 1, "frames": [{}]},
      "spr_nine": {"width": 8, "height": 8, "frames": [{"tp": 0, "x": 2, "w": 4}],
                   "nineslice": {"left": 1, "top": 2, "right": 3, "bottom": 4, "tilemode_centre": 1}},
      "spr_talk": {"width": 8, "height": 8, "frames": [{}, {}, {}],
                   "messages": [{"frame": 3, "message": "a"}, {"frame": 3, "message": "b"},
                                {"frame": 5, "message": "c"}],
                   "frame_info": [{"frame": 0, "duration": 2, "image_index": 1}]}}})";
  ASSERT_EQ(Add("Shapes", BufferRef(), def), "");
  const CSprite* box = Named("spr_box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->bboxLeft, 10);
  EXPECT_EQ(box->bboxRight, 20);
  EXPECT_EQ(box->bboxTop, 2);
  EXPECT_EQ(box->bboxBottom, 4);

  // The inscribed ellipse of the 4 x 4 box: all but the four corners.
  const CSprite* ellipse = Named("spr_ellipse");
  ASSERT_NE(ellipse, nullptr);
  ASSERT_EQ(ellipse->ownedMasks.size(), 1u);
  int bits = 0;
  for (uint8_t b : ellipse->ownedMasks[0]) bits += __builtin_popcount(b);
  EXPECT_EQ(bits, 12);
  EXPECT_EQ(ellipse->ownedMasks[0][0] & 0x80, 0);  // (0, 0) clear
  EXPECT_NE(ellipse->ownedMasks[0][0] & 0x40, 0);  // (1, 0) set
  EXPECT_EQ(ellipse->collisionKind, SPRITE_COLLISION_PRECISE);

  // A rectangle's one mask over the box stays clear, and is the sprite's mask.
  const CSprite* rect = Named("spr_rect");
  ASSERT_NE(rect, nullptr);
  ASSERT_EQ(rect->ownedMasks.size(), 1u);
  EXPECT_EQ(rect->ownedMasks[0], std::vector<uint8_t>(4, 0));  // 4 rows of one byte
  EXPECT_FALSE(rect->separateMasks);
  EXPECT_EQ(rect->collisionKind, SPRITE_COLLISION_PRECISE);
  Held info = Call("sprite_get_info", {Ref(kRefTagSprite, Sprite_Find("spr_rect"))});
  ASSERT_EQ(RValue_Kind(info.get()), VALUE_OBJECT);
  EXPECT_EQ(RValue_ToReal(info->obj->FindMember("num_masks")), 1);

  const CSprite* nine = Named("spr_nine");
  ASSERT_NE(nine, nullptr);
  ASSERT_NE(nine->nineSlice, nullptr);
  EXPECT_TRUE(nine->nineSlice->enabled);
  EXPECT_EQ(nine->nineSlice->right, 3);
  EXPECT_EQ(nine->GetFrameTPE(0)->x, 2);
  EXPECT_EQ(nine->GetFrameTPE(0)->w, 4);

  const CSprite* talk = Named("spr_talk");
  ASSERT_NE(talk, nullptr);
  ASSERT_NE(talk->sequence, nullptr);
  std::vector<SpriteSequenceMessage> messages;
  ASSERT_TRUE(g_SpriteSequenceHooks.messages(talk->sequence, &messages));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].frame, 3);
  EXPECT_EQ(messages[1].text, "b");
  std::vector<SpriteSequenceFrame> frames;
  ASSERT_TRUE(g_SpriteSequenceHooks.frames(talk->sequence, &frames));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].duration, 2);
  EXPECT_EQ(frames[0].image, 1);
}

TEST_F(TextureGroupAdd, ErrorsAndDefinitionMessages) {
  ASSERT_EQ(Add("Taken", BufferRef(), "{}"), "");
  const struct {
    const char* what;
    const char* name;
    RValue sources;
    const char* json;
    const char* error;
    int32_t pages;  // the group left behind holds the sources before the failing one; -1: none made
  } cases[] = {
      {"a name used", "taken", BufferRef(), "{}", "texturegroup_add(): error - texture group with name \"taken\" already exists\n", -1},
      {"no such file", "File", Str("nowhere.png"), "{}", "unable to find texture nowhere.png\n", 0},
      {"no such buffer", "Buffer", Ref(kRefTagBuffer, 9999), "{}", "invalid buffer reference", 0},
      {"the second source missing", "Second", Arr({BufferRef(), Str("nowhere.png")}), "{}",
       "unable to find texture nowhere.png\n", 1},
      {"not JSON", "Json", BufferRef(), "{sprites", "json parsing error - ", 1},
      {"unknown top key", "Key", BufferRef(), R"({"nonsense": 1})", "unknown texture group style key nonsense", 1},
      {"a sprite not a struct", "Def", BufferRef(), R"({"sprites": {"spr_x": 4}})",
       "sprite definition for \"spr_x\" must be a struct", 1},
  };
  IBuffer* buffer = Buffer_Get(m_buffer);
  ASSERT_NE(buffer, nullptr);
  const int32_t uses = buffer->useCount;
  for (const auto& c : cases) {
    const std::string error = Add(c.name, c.sources, c.json);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
    if (c.pages < 0) continue;
    // The group stays: its name is taken, and deleting it gives back what it holds.
    const TextureGroup* g = TextureGroup_Get(TextureGroup_FindByName(c.name));
    ASSERT_NE(g, nullptr) << c.what;
    EXPECT_EQ(g->pageCount, c.pages) << c.what;
    EXPECT_EQ(Add(c.name, BufferRef(), "{}").rfind("texturegroup_add(): error - texture group with name", 0), 0u)
        << c.what;
    Held deleted = Call("texturegroup_delete", {Str(c.name)});
    EXPECT_EQ(RValue_ToReal(&deleted.v), 1) << c.what;
    EXPECT_EQ(buffer->useCount, uses) << c.what;
  }
  // Other messages go to the console only.
  CaptureConsole console;
  EXPECT_EQ(Add("Soft", BufferRef(), R"({"sprites": {"spr_s": {"width": 4, "height": 4, "odd": 1,
                                          "frames": [{"bad": 1}, {"note": "left edge"}], "bbox_kind": 0,
                                          "collision_mask": [255]}}})"),
            "");
  EXPECT_NE(console.text.find("unknown sprite definition key \"odd\" for sprite \"spr_s\"\n"), std::string::npos);
  EXPECT_NE(console.text.find("unknown frame definition key \"bad\" for sprite \"spr_s\"\n"), std::string::npos);
  // An unknown key is only named, whatever its value holds.
  EXPECT_NE(console.text.find("unknown frame definition key \"note\" for sprite \"spr_s\"\n"), std::string::npos);
  EXPECT_NE(console.text.find("error unexpected size of mask 0 for sprite \"spr_s\" expected 4 got 1\n"),
            std::string::npos)
      << console.text;
  // The mask count is the frame count: a sprite without frames expects none.
  console.text.clear();
  EXPECT_EQ(Add("Frameless", BufferRef(), R"({"sprites": {"spr_none": {"width": 4, "height": 4, "bbox_kind": 0,
                                               "collision_masks": [[0], [0]]}}})"),
            "");
  EXPECT_EQ(console.text, "error unexpected number of masks for sprite \"spr_none\" expected 0 got 2\n");
  ASSERT_NE(Named("spr_none"), nullptr);
  EXPECT_TRUE(Named("spr_none")->ownedMasks.empty());
  // Masks sized by a box the mask tests cannot use are not built.
  console.text.clear();
  EXPECT_EQ(Add("Wide", BufferRef(), R"({"sprites": {"spr_w": {"width": 4, "height": 4, "bbox_right": 40000,
                                          "frames": [{}], "bbox_kind": 0, "collision_mask": [255]}}})"),
            "");
  EXPECT_EQ(console.text, "error bounding box of sprite \"spr_w\" must be finite and less than 32768 pixels a "
                          "side for its collision masks\n");
  ASSERT_NE(Named("spr_w"), nullptr);
  EXPECT_TRUE(Named("spr_w")->ownedMasks.empty());
  EXPECT_EQ(Named("spr_w")->collisionKind, SPRITE_COLLISION_RECT);
  // Files are sources as well: the save area's before the bundle's, each page
  // loading later from the file found now.
  Put("save", "page.png", "not read yet");
  Put("bundle", "page.png", "not read yet");
  Put("bundle", "other.png", "not read yet");
  EXPECT_EQ(Add("FromFiles", Arr({Str("page.png"), Str("other.png")}), "{}"), "");
  const TextureGroup* files = TextureGroup_Get(TextureGroup_FindByName("FromFiles"));
  ASSERT_EQ(files->pageCount, 2);
  EXPECT_EQ(std::string(files->sourcePaths[0]), root_ + "/save/page.png");
  EXPECT_EQ(std::string(files->sourcePaths[1]), root_ + "/bundle/other.png");
}

// Given masks are copied only for bbox_kind 0 and -1; another negative kind
// with masks gets one clear mask, whatever the frame count.
TEST_F(TextureGroupAdd, OnlyKindsZeroAndMinusOneCopyTheGivenMasks) {
  CaptureConsole console;
  ASSERT_EQ(Add("Odd", BufferRef(), R"({"sprites": {"spr_odd": {"width": 8, "height": 1, "bbox_kind": -2,
              "frames": [{}, {}, {}], "collision_masks": [[255], [255]]}}})"),
            "");
  const CSprite* odd = Named("spr_odd");
  ASSERT_NE(odd, nullptr);
  ASSERT_EQ(odd->ownedMasks.size(), 1u);
  EXPECT_EQ(odd->ownedMasks[0], std::vector<uint8_t>{0});
  EXPECT_FALSE(odd->separateMasks);
  EXPECT_EQ(console.text, "");
}

// The masks of one group together are bounded, not only each one: a script's
// frame count cannot multiply them past it. What does not fit is not built.
TEST_F(TextureGroupAdd, AGroupsMasksTogetherAreBounded) {
  // 4096 x 4096 boxes: 2 MiB a mask.
  auto frames = [](int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += i == 0 ? "{}" : ", {}";
    return out + "]";
  };
  const std::string sprite = R"({"width": 4096, "height": 4096, "bbox_kind": 0, "collision_masks": [[0], [0]],
                                 "frames": )";
  CaptureConsole console;
  const std::string many = R"({"sprites": {"spr_many": )" + sprite + frames(300) + "}}}";
  ASSERT_EQ(Add("Many", BufferRef(), many.c_str()), "");
  ASSERT_NE(Named("spr_many"), nullptr);
  EXPECT_TRUE(Named("spr_many")->ownedMasks.empty());
  EXPECT_EQ(Named("spr_many")->collisionKind, SPRITE_COLLISION_RECT);
  EXPECT_NE(console.text.find("error collision masks of sprite \"spr_many\" need 629145600 bytes, more than the "
                              "134217728 left to the texture group's masks\n"),
            std::string::npos)
      << console.text.substr(0, 400);
  // Two sprites of 80 MiB each: the first is built, the second no longer fits.
  console.text.clear();
  const std::string two = R"({"sprites": {"spr_one": )" + sprite + frames(40) + R"(}, "spr_two": )" + sprite +
                          frames(40) + "}}}";
  ASSERT_EQ(Add("Two", BufferRef(), two.c_str()), "");
  const CSprite* one = Named("spr_one");
  const CSprite* other = Named("spr_two");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(one->ownedMasks.size() + other->ownedMasks.size(), 40u);
  EXPECT_NE(console.text.find("left to the texture group's masks\n"), std::string::npos) << console.text.substr(0, 400);
}

// A value that fails to convert raises after earlier sprites were made: they
// are the group's all the same, and deleting the group deletes them.
TEST_F(TextureGroupAdd, SpritesMadeBeforeARaisedErrorGoWithTheGroup) {
  const std::string error = Add("Broken", BufferRef(), R"({"sprites": {"spr_late": {"width": 8, "height": 1,
      "frames": [{}], "bbox_kind": 0, "collision_mask": ["not a number"]}}})");
  EXPECT_NE(error.find("unable to convert string"), std::string::npos) << error;
  const int32_t made = Sprite_Find("spr_late");
  ASSERT_GE(made, 0);
  const TextureGroup* g = TextureGroup_Get(TextureGroup_FindByName("Broken"));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->spriteCount, 1);
  EXPECT_EQ(g->sprites[0], made);
  EXPECT_TRUE(Call("texturegroup_delete", {Str("Broken")}).v.real != 0);
  EXPECT_EQ(Sprite_Get(made), nullptr);
}

}  // namespace
