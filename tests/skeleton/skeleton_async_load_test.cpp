// sprite_add_ext of a skeleton: the image request fetches the atlas and JSON
// texts, the sprite stays empty until the frame's pump hands it the skeleton
// read from them with its page textures, and the Image Loaded event tells how it
// came out.
#include <time.h>

#include <string>

#include "builtins/builtin_test_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/input/async_queue.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_load.h"
#include "support/capture_console.h"
#include "support/file_areas.h"
#include "support/queued_event.h"

namespace {

const char* const kAsyncLoadAtlas = "hero.png\nsize: 64, 64\ntorso\n  xy: 0, 0\n  size: 2, 2\n";
const char* const kAsyncLoadJson = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "torso"}],
  "skins": [{"name": "default", "attachments": {"body": {"torso": {"width": 2, "height": 2}}}}],
  "animations": {"idle": {}}})";

std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
const std::string kTexels = Le32(0xFF0000FF) + Le32(0xFF00FF00) + Le32(0xFFFF0000) + Le32(0x80FFFFFF);

class SkeletonAsyncLoad : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    builtin_test::SetUpBuiltins();
    Sprite_Init();
    Http_ClearQueue();
    m_shared = g_pJobManager;
    m_workers.InitWithWorkers(2);
    g_pJobManager = &m_workers;
  }
  void TearDown() override {
    TextureLoadManager::Get().FreeAll();
    m_workers.StopAll();
    g_pJobManager = m_shared;
    Http_ClearQueue();
    Sprite_Init();
    FileAreasTest::TearDown();
  }
  void PutSkeleton(const std::string& json, const std::string& page) {
    Put("bundle", "hero.json", json);
    Put("bundle", "hero.atlas", kAsyncLoadAtlas);
    Put("bundle", "hero.png", page);
  }
  // Frames pass (the pump runs once each) until no load is left; generous for a
  // loaded machine, never reached when the workers run.
  static void Settle() {
    TextureLoadManager& loader = TextureLoadManager::Get();
    for (int i = 0; i < 20000 && loader.ImageRequestCount() > 0; ++i) {
      TextureLoadManager_Pump();
      const timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
    ASSERT_EQ(loader.ImageRequestCount(), 0);
  }
  // sprite_add_ext of path (origin 3, 4), its index, and the event it ends in.
  std::string Load(const char* path, int32_t* index) {
    const int32_t id = Async_TakeRequestId() + 1;
    *index = Sprite_AddExt(path, 1, 3, 4, false);
    if (*index >= 0) {
      const CSprite* s = Sprite_Get(*index);
      EXPECT_TRUE(s != nullptr && s->kind == SPRITE_KIND_BITMAP && s->frameCount == 0);  // empty until the pump
    }
    Settle();
    return testsupport::QueuedEventText(id);
  }

  JobManager m_workers;
  JobManager* m_shared = nullptr;
};

TEST_F(SkeletonAsyncLoad, TheSkeletonAndItsPagesArriveThroughThePump) {
  PutSkeleton(kAsyncLoadJson, "RAW " + Le32(2) + Le32(2) + Le32(0) + kTexels);
  int32_t index = -1;
  const std::string event = Load("hero.json", &index);
  ASSERT_GE(index, 0);
  EXPECT_EQ(event, "60 hero.json id " + std::to_string(index) + " http 200 status 0");
  const CSprite* s = Sprite_Get(index);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, SPRITE_KIND_SKELETON);
  // Placed by its own root: the origin given is not taken.
  EXPECT_EQ(s->originX, 0);
  EXPECT_EQ(s->originY, 0);
  ASSERT_NE(s->skeleton, nullptr);
  EXPECT_TRUE(s->skeleton->IsValid());
  const int32_t texture = s->skeleton->GetAtlasPageTexture(0);
  ASSERT_GE(texture, 0);
  Texture* t = GR_Texture_GetDevice(texture);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 2);
  bool mustFree = false;
  uint8_t* pixels = t->DecodeToPixels(&mustFree);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pixels), 16), kTexels);
  if (mustFree) MemoryManager::Free(pixels);
}

// Every way a load can fail ends in the event; nothing is half-made.
TEST_F(SkeletonAsyncLoad, FailuresAnswerThroughTheEvent) {
  struct Case {
    const char* what;
    std::string json, page;
    bool slotKept;
    const char* status;
    const char* console;
  };
  const Case cases[] = {
      {"no files: found nowhere at once, nothing read", "", "", false, "http 0 status -3", ""},
      {"damaged JSON: the sprite refuses it", "{\"bones\": [{\"name\": 5}]", "", true, "http 200 status -6",
       "Error: "},
      {"no atlas beside the JSON", kAsyncLoadJson, "", true, "http 200 status -6", "Error: atlas file missing"},
      {"ASTC page: the skeleton comes, the page stays without texture", kAsyncLoadJson,
       Le32(0x5CA1AB13) + std::string(12, '\x01'), true, "http 200 status 0",
       "ASTC images cannot be decoded on this device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.json.empty()) PutSkeleton(c.json, c.page);
    const bool noAtlas = std::string(c.what) == "no atlas beside the JSON";
    if (noAtlas) Put("bundle", "lone.json", c.json);
    CaptureConsole console;
    int32_t index = -1;
    const int32_t count = Sprite_Count();
    const std::string event = Load(c.json.empty() ? "gone.json" : noAtlas ? "lone.json" : "hero.json", &index);
    EXPECT_NE(event.find(c.status), std::string::npos) << event;
    EXPECT_NE(console.text.find(c.console), std::string::npos) << console.text;
    EXPECT_EQ(Sprite_Count(), c.slotKept ? count + 1 : count);
    const CSprite* s = c.slotKept ? Sprite_Get(index) : nullptr;
    if (s != nullptr && s->kind == SPRITE_KIND_SKELETON) {
      EXPECT_EQ(s->skeleton->GetAtlasPageTexture(0), -1);
    }
  }
}

// Any path longer than four characters ending in ".json" is a skeleton's, the
// bare extension too: its split names no files, so there is nothing to load.
TEST_F(SkeletonAsyncLoad, TheBareExtensionIsASkeletonPath) {
  Put("bundle", ".json", kAsyncLoadJson);
  int32_t index = -1;
  const std::string event = Load(".json", &index);
  ASSERT_GE(index, 0);
  EXPECT_EQ(event, "60 .json id " + std::to_string(index) + " http 200 status -3");
}

// A sprite deleted before its load ends never receives the skeleton.
TEST_F(SkeletonAsyncLoad, ASpriteGoneMeanwhileIsLeftAlone) {
  PutSkeleton(kAsyncLoadJson, "RAW " + Le32(2) + Le32(2) + Le32(0) + kTexels);
  const int32_t id = Async_TakeRequestId() + 1;
  const int32_t index = Sprite_AddExt("hero.json", 1, 0, 0, false);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(Sprite_Delete(index));
  Settle();
  EXPECT_EQ(Sprite_Get(index), nullptr);
  // Its event says so.
  double status = 0;
  Http_WithQueued(
      id,
      [](HTTP_REQ_CONTEXT* e, void* out) {
        int32_t map = -1;
        e->process(e, e->userData, &map);
        *static_cast<double*>(out) = DsMap_GetReal(map, "status");
      },
      &status);
  EXPECT_EQ(status, -2);
}

// Shutdown with loads queued or fetching: each one is waited for or dropped.
TEST_F(SkeletonAsyncLoad, DroppingLoadsLeavesNothingBehind) {
  PutSkeleton(kAsyncLoadJson, "RAW " + Le32(2) + Le32(2) + Le32(0) + kTexels);
  for (int i = 0; i < 8; ++i) Sprite_AddExt("hero.json", 1, 0, 0, false);
  TextureLoadManager_Pump();  // the fetches start
  TextureLoadManager::Get().FreeAll();
  EXPECT_EQ(TextureLoadManager::Get().ImageRequestCount(), 0);
  TextureLoadManager_Pump();  // nothing left to finish
}

}  // namespace

namespace {

// sprite_add and sprite_replace of a ".json" make a skeleton sprite at once:
// its frames uncounted, its box the full image of the skeleton's bounds.
TEST_F(SkeletonAsyncLoad, SpriteAddAndReplaceOfASkeletonFile) {
  PutSkeleton(kAsyncLoadJson, "RAW " + Le32(2) + Le32(2) + Le32(0) + kTexels);
  const int32_t added = Sprite_Add("hero.json", 1, false, false, false, false, 5, 6);
  ASSERT_GE(added, 0);
  const int32_t replaced = Sprite_New("spr_plain");
  ASSERT_TRUE(Sprite_Replace(replaced, "hero.json", 1, true, false, false, true, 5, 6));
  for (const int32_t index : {added, replaced}) {
    const CSprite* s = Sprite_Get(index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(s->frameCount, 2147483647);
    EXPECT_EQ(s->bboxMode, SPRITE_BBOX_FULL_IMAGE);
    EXPECT_EQ(s->collisionKind, SPRITE_COLLISION_RECT);
    EXPECT_EQ(s->originX, 0);  // the origin given is not taken
    EXPECT_EQ(s->originY, 0);
    EXPECT_GT(s->width, 0);
    EXPECT_GT(s->bboxRight, s->bboxLeft);
  }
  EXPECT_STREQ(Sprite_GetName(replaced), "spr_plain");
}

}  // namespace
