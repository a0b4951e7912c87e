// Texture chunks and the page loader, on data files made with the builder: pages
// of every format inside the file, pages of dynamic groups in files beside it
// (loaded on worker threads with the substitute shown meanwhile), whole-group
// loads, missing and damaged page files, unloading and the group statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gfx_test_support.h"
#include "held_decodes.h"
#include "runtime/gfx/builtins/texture_builtins.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_chunks.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_link.h"
#include "support/file_areas.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"
#include "tools/builder/page_encode.h"

using gfxtest::CaptureConsole;
using gfxtest::g_console;

namespace {

orvbuild::Image Solid(int w, int h, uint32_t rgba) {
  orvbuild::Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.set(x, y, rgba);
  return img;
}

// A game with one tileset image per listed group; each image alone fills a page.
struct PageSpec {
  std::string group;
  int loadType;
  std::string format;
  uint32_t colour;  // 0xRRGGBBAA
  int pages = 1;    // images (pages) in the group
};

class PageLoaderTest : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    if (!gfxtest::EnsureDevice()) GTEST_SKIP() << "no X display";
    gfxtest::ResetDeviceForTest();
    if (g_pJobManager == nullptr) {
      g_pJobManager = new JobManager();
      g_pJobManager->Init();
    }
    TextureLoadManager_Create();
    TextureLoadManager& m = TextureLoadManager::Get();
    m.implicitLoading = true;
    m.asynchronous = true;
    g_console.clear();
    g_ConsoleLogHook = CaptureConsole;
  }

  void TearDown() override {
    g_ConsoleLogHook = nullptr;
    if (m_game.loaded) TextureLoadManager::Get().FreeAll();
    m_game.Unload();
    FileAreasTest::TearDown();
  }

  void Load(const std::vector<PageSpec>& specs, bool fallback = true) {
    orvbuild::GameFileBuilder b;
    b.header().project = "PageLoader";
    int group = 1, tileset = 0;
    for (const PageSpec& s : specs) {
      if (s.group != "Default") {
        orvbuild::TextureGroup& g = b.add_texture_group(group++, s.group, s.loadType);
        g.format = s.format;
      } else {
        b.add_texture_group(0, "Default").format = s.format;
      }
      for (int k = 0; k < s.pages; ++k) {
        // Images larger than half a page, so that each takes a page of its own.
        orvbuild::Tileset& t = b.add_tileset(tileset, "ts_" + std::to_string(tileset), 40, 40, 1, 1);
        ++tileset;
        t.image = Solid(40, 40, s.colour + uint32_t(k) * 0x00000100u);
        t.group = s.group == "Default" ? "" : s.group;
      }
    }
    b.header().page_size = 64;
    if (fallback) b.add_embedded_image("fallbacktexture", Solid(4, 4, 0xFF00FFFFu));
    orvbuild::BuildOutput out = b.build_all();
    for (const orvbuild::SideFile& f : out.side_files) {
      std::filesystem::create_directories(std::filesystem::path(root_ + "/bundle/" + f.path).parent_path());
      std::ofstream(root_ + "/bundle/" + f.path, std::ios::binary)
          .write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
    }
    ASSERT_TRUE(m_game.Load(std::move(out.data)));
  }

  // Texture id of page k of the named group.
  int32_t Page(const char* group, int k = 0) {
    const TextureGroup* g = TextureGroup_Get(TextureGroup_FindByName(group));
    return g != nullptr && k < g->pageCount ? g->pages[k] : -1;
  }

  // The RGBA of texel (1, 1) of the texture the record uses now (its own or the substitute).
  uint32_t Texel(int32_t id) {
    const TexturePage* p = GR_Texture_Lookup(id);
    if (p == nullptr || p->texture == nullptr) return 0;
    p->texture->EnsureUploaded(0);
    uint8_t* px = Graphics::ReadTexturePixels(p->texture, 1, 1, 1, 1);
    if (px == nullptr) return 0;
    const uint32_t v = (uint32_t(px[0]) << 24) | (uint32_t(px[1]) << 16) | (uint32_t(px[2]) << 8) | px[3];
    MemoryManager::Free(px);
    return v;
  }

  // Frames of the draw phase until the page is resident (or a limit of ten
  // seconds and more, for a decode on a busy machine).
  bool PumpUntilResident(int32_t id) {
    for (int i = 0; i < 5000; ++i) {
      TextureLoadManager_Pump();
      const TexturePage* p = GR_Texture_Lookup(id);
      if (p != nullptr && p->texture != nullptr && !p->borrowed) return true;
      const timespec pause{0, 2000000};
      nanosleep(&pause, nullptr);
    }
    return false;
  }

  void PumpUntilIdle() {
    for (int i = 0; i < 5000 && (TextureLoadManager::Get().PageRequestCount() > 0 ||
                                TextureLoadManager::Get().GroupRequestCount() > 0);
         ++i) {
      TextureLoadManager_Pump();
      const timespec pause{0, 2000000};
      nanosleep(&pause, nullptr);
    }
  }

  LoadedGame m_game;
};

TEST_F(PageLoaderTest, PagesInsideTheFileOfEveryFormatAreResidentAndDrawTheirPixels) {
  struct Case {
    const char* format;
    uint32_t colour;
  };
  const Case cases[] = {{"png", 0x336699FF}, {"qoif", 0x10E020FF}, {"qoz2", 0xC04080FF}, {"gif", 0x2050A0FF},
                        {"jpeg", 0x808080FF}};
  for (const Case& c : cases) {
    Load({{"Default", 0, c.format, c.colour}});
    const int32_t id = Page("Default");
    ASSERT_GE(id, 0) << c.format;
    EXPECT_TRUE(GR_Texture_RequestLoad(id, false, false, false, true)) << c.format;
    const uint32_t got = Texel(id);
    for (int ch = 0; ch < 4; ++ch) {
      EXPECT_NEAR(int(got >> (24 - 8 * ch) & 0xFF), int(c.colour >> (24 - 8 * ch) & 0xFF), 2)
          << c.format << " channel " << ch;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(PageLoaderTest, APageFileLoadsOnAWorkerWithTheSubstituteShownMeanwhile) {
  Load({{"Level", 2, "qoz2", 0x20A040FF, 2}});
  const int32_t id = Page("Level");
  ASSERT_GE(id, 0);
  const TexturePage* p = GR_Texture_Lookup(id);
  EXPECT_EQ(p->texture, nullptr);
  EXPECT_EQ(p->pageWidth, 40);  // known from the file before the page is read
  EXPECT_FLOAT_EQ(p->texelWidth, 1.0f / 40.0f);
  EXPECT_EQ(TextureGroup_GetStatus(TextureGroup_FindByName("Level")), 0);

  // Drawing asks for it: not resident yet, the record borrows the fallback image.
  const TexturePage* drawn = GR_Texture_Get(id, false, false, false, true);
  ASSERT_NE(drawn, nullptr);
  EXPECT_TRUE(drawn->borrowed);
  EXPECT_EQ(Texel(id), 0xFF00FFFFu);
  EXPECT_EQ(TextureLoadManager::Get().PageRequestCount(), 1);
  // Drawing it again meanwhile queues nothing more.
  GR_Texture_Get(id, false, false, false, true);
  EXPECT_EQ(TextureLoadManager::Get().PageRequestCount(), 1);

  ASSERT_TRUE(PumpUntilResident(id));
  EXPECT_EQ(Texel(id), 0x20A040FFu);
  PumpUntilIdle();
  EXPECT_EQ(TextureLoadManager::Get().PageRequestCount(), 0);
  // Only that page of the group came in.
  EXPECT_EQ(GR_Texture_Lookup(Page("Level", 1))->texture, nullptr);
  EXPECT_EQ(TextureGroup_GetStatus(TextureGroup_FindByName("Level")), 0);
}

// The line naming a page file as it becomes a texture is one of the texture
// debug messages: printed only while they are on.
TEST_F(PageLoaderTest, TheLoadedTextureLineIsATextureDebugMessage) {
  Load({{"Level", 2, "png", 0x20A040FF, 2}});
  struct Restore {
    ~Restore() { g_TextureDebugLevel = 0; }
  } restore;
  for (int32_t level : {0, 1}) {
    g_TextureDebugLevel = level;
    g_console.clear();
    ASSERT_TRUE(GR_Texture_RequestLoad(Page("Level", level), false, true, true, true));
    EXPECT_EQ(g_console.find("Loaded texture - Level_" + std::to_string(level)) != std::string::npos, level != 0)
        << g_console;
  }
}

TEST_F(PageLoaderTest, AWholeGroupComesInOnFirstUseOfAnyPage) {
  Load({{"Map", 1, "png", 0x5050F0FF, 3}});
  const int32_t group = TextureGroup_FindByName("map");  // names compare without case
  ASSERT_GE(group, 0);
  GR_Texture_Get(Page("Map", 1), false, false, false, true);
  EXPECT_EQ(TextureLoadManager::Get().GroupRequestCount(), 1);
  EXPECT_EQ(TextureGroup_GetStatus(group), 1);
  GR_Texture_Get(Page("Map", 2), false, false, false, true);
  EXPECT_EQ(TextureLoadManager::Get().GroupRequestCount(), 1);
  PumpUntilIdle();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Texel(Page("Map", k)), 0x5050F0FFu + uint32_t(k) * 0x100u) << k;
  EXPECT_EQ(TextureGroup_GetStatus(group), 3);  // fetched: every page uploaded

  // Unloading drops the pages; drawing one again brings the group back.
  EXPECT_TRUE(TextureLoadManager::Get().UnloadGroup("Map"));
  EXPECT_EQ(GR_Texture_Lookup(Page("Map", 0))->texture, nullptr);
  EXPECT_EQ(TextureGroup_GetStatus(group), 0);
  GR_Texture_Get(Page("Map", 0), false, false, false, true);
  PumpUntilIdle();
  EXPECT_EQ(Texel(Page("Map", 0)), 0x5050F0FFu);
}

TEST_F(PageLoaderTest, LoadingAndUnloadingGroupsByName) {
  Load({{"Default", 0, "png", 0x101010FF}, {"Extra", 2, "png", 0x707070FF}});
  TextureLoadManager& m = TextureLoadManager::Get();
  EXPECT_TRUE(m.LoadGroup("Default", true, true));
  EXPECT_NE(g_console.find("is of type Default"), std::string::npos);
  EXPECT_FALSE(m.UnloadGroup("Default"));
  EXPECT_NE(g_console.find("Texture group Default is in WAD and can't be unloaded"), std::string::npos);
  EXPECT_FALSE(m.LoadGroup("Nowhere", true, true));
  EXPECT_NE(g_console.find("Texture group Nowhere not found"), std::string::npos);

  EXPECT_TRUE(m.LoadGroup("Extra", true, true));
  EXPECT_FALSE(m.LoadGroup("Extra", true, true));  // already queued
  PumpUntilIdle();
  EXPECT_EQ(TextureGroup_GetStatus(TextureGroup_FindByName("Extra")), 3);
  EXPECT_TRUE(m.LoadGroup("Extra", true, true));  // complete: nothing to do
  EXPECT_EQ(m.GroupRequestCount(), 0);

  // A synchronous load completes in the call.
  EXPECT_TRUE(m.UnloadGroup("Extra"));
  EXPECT_TRUE(m.LoadGroup("Extra", true, false));
  EXPECT_EQ(Texel(Page("Extra")), 0x707070FFu);
}

TEST_F(PageLoaderTest, MissingAndDamagedPageFilesKeepTheSubstituteAndAreAskedForAgain) {
  Load({{"Gone", 2, "png", 0x0000FFFF}, {"Broken", 2, "qoif", 0x00FF00FF}});
  std::filesystem::remove(root_ + "/bundle/Gone_0.png");
  {
    // Cut the packed page short: its pixel data ends early.
    const std::string path = root_ + "/bundle/Broken_0.png";
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, size / 2);
  }
  const struct {
    const char* group;
    bool failed;  // a missing file marks the page failed; one that does not decode does not
  } cases[] = {{"Gone", true}, {"Broken", false}};
  for (const auto& c : cases) {
    const int32_t id = Page(c.group);
    GR_Texture_Get(id, false, false, false, true);
    PumpUntilIdle();
    const TexturePage* p = GR_Texture_Lookup(id);
    EXPECT_TRUE(p->borrowed) << c.group;
    EXPECT_EQ(p->loadFailed != 0, c.failed) << c.group;
    EXPECT_EQ(Texel(id), 0xFF00FFFFu) << c.group;
    EXPECT_EQ(TextureGroup_Get(TextureGroup_FindByName(c.group))->someFailed, c.failed ? 1 : 0) << c.group;
    // The next frame's draw asks for the page again.
    GR_Texture_Get(id, false, false, false, true);
    EXPECT_EQ(TextureLoadManager::Get().PageRequestCount(), 1) << c.group;
    PumpUntilIdle();
  }
  // Neither the packed-page decoder nor the loader says anything of its own.
  EXPECT_EQ(g_console.find("QOIF"), std::string::npos) << g_console;
  EXPECT_EQ(g_console.find("Texture page"), std::string::npos) << g_console;
  // An explicit group load tries again and ends with false.
  EXPECT_FALSE(TextureLoadManager::Get().LoadGroup("Gone", false, false));
}

// Freeing the queued requests while their pages decode: a decode not started is
// taken back, a running one is waited for however long it takes, and nothing is
// freed under it (a sanitizer build would report the decoder reading freed data).
TEST_F(PageLoaderTest, FreeAllTakesBackQueuedDecodesAndWaitsForTheRunningOne) {
  // One worker: the second page's decode queues behind the first, held one.
  gfxtest::HeldDecodes held;

  Load({{"Level", 2, "png", 0x30C060FF, 2}});
  for (int k = 0; k < 2; ++k) GR_Texture_Get(Page("Level", k), false, false, false, true);
  ASSERT_EQ(TextureLoadManager::Get().PageRequestCount(), 2);
  // Read, then queued for decoding; the first decode then starts and is held.
  for (int i = 0; i < 3; ++i) TextureLoadManager_Pump();
  ASSERT_TRUE(held.WaitEntered(1));

  std::mutex doneMutex;
  std::condition_variable doneChanged;
  bool freed = false;
  std::thread freeing([&] {
    TextureLoadManager::Get().FreeAll();
    std::lock_guard<std::mutex> lock(doneMutex);
    freed = true;
    doneChanged.notify_all();
  });
  {
    // Longer than the 5 s the loader once gave a running decode before freeing
    // its data anyway.
    std::unique_lock<std::mutex> lock(doneMutex);
    EXPECT_FALSE(doneChanged.wait_for(lock, std::chrono::milliseconds(6500), [&] { return freed; }))
        << "FreeAll returned while a decode was running";
  }
  held.Open();
  freeing.join();
  EXPECT_TRUE(freed);
  EXPECT_EQ(TextureLoadManager::Get().PageRequestCount(), 0);
  EXPECT_EQ(held.entered, 1);  // the queued decode never started
}

TEST_F(PageLoaderTest, WithImplicitLoadingOffADrawQueuesNothing) {
  Load({{"Lazy", 2, "png", 0x123456FF}});
  TextureLoadManager::Get().implicitLoading = false;
  const int32_t id = Page("Lazy");
  EXPECT_FALSE(GR_Texture_RequestLoad(id, false, false, false, true));
  EXPECT_EQ(TextureLoadManager::Get().PageRequestCount(), 0);
  const TexturePage* p = GR_Texture_Get(id, false, false, false, true);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->borrowed);
  // An explicit request still loads it.
  EXPECT_TRUE(GR_Texture_RequestLoad(id, false, true, true, true));
  EXPECT_EQ(Texel(id), 0x123456FFu);
}

TEST_F(PageLoaderTest, WithoutAFallbackImageANonResidentPageCannotBeDrawn) {
  Load({{"Lazy", 2, "png", 0x123456FF}}, false);
  EXPECT_EQ(TextureLoad_GetFallbackTexture(), -1);
  EXPECT_EQ(GR_Texture_Get(Page("Lazy"), false, false, false, true), nullptr);
}

TEST_F(PageLoaderTest, TextureChunksWireGroupsEntriesAndEmbeddedImages) {
  Load({{"__QK__Engine", 2, "png", 0x10101010}, {"__qk__lower", 2, "png", 0x20202020}, {"Default", 0, "png", 0x303030FF}});
  EXPECT_EQ(GR_Texture_Lookup(Page("__QK__Engine"))->defaultGroup, 1);
  EXPECT_EQ(GR_Texture_Lookup(Page("__qk__lower"))->defaultGroup, 0);
  EXPECT_EQ(GR_Texture_Lookup(Page("Default"))->defaultGroup, 0);
  EXPECT_EQ(GR_Texture_Lookup(Page("__QK__Engine"))->group, TextureGroup_FindByName("__QK__Engine"));

  const TPageEntry* fallback = EMBI_Find("fallback", true);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(EMBI_Find("fallback", false), nullptr);
  EXPECT_EQ(EMBI_Find("fallbacktexture", false), fallback);
  EXPECT_EQ(EMBI_Find(nullptr, true), nullptr);
  // The entry's page number became the texture id of its page.
  EXPECT_EQ(fallback->texture, TextureLoad_GetFallbackTexture());
  EXPECT_EQ(fallback->w, 4);
}

TEST(PageFileName, FollowsTheGroupsDirectoryNameIndexAndExtension) {
  MemoryManager::Init();
  int32_t index = -1;
  TextureGroup* g = TextureGroup_AddSlot(&index);
  ASSERT_NE(g, nullptr);
  g->loadType = kTexGroupPaged;
  g->name = "Level";
  g->extension = ".qoz";
  TexturePage page{};
  page.group = index;
  page.indexInGroup = 3;
  page.txtrIndex = 7;
  char name[260];
  struct Case {
    const char* directory;
    int32_t group;
    const char* expected;
  };
  const Case cases[] = {{"pages/level", index, "pages/level/Level_3.qoz"},
                        {"", index, "Level_3.qoz"},
                        {nullptr, index, "Level_3.qoz"},
                        {"ignored", -1, "texture_7.qktex"}};
  for (const Case& c : cases) {
    g->directory = c.directory;
    page.group = c.group;
    ASSERT_TRUE(TextureLoad_PageFileName(&page, 0, name, sizeof name));
    EXPECT_STREQ(name, c.expected);
  }
  TextureGroup_FreeAll();
}

TEST(TextureGroups, RunTimeSlotsGrowInStepsOfFiveAndAreReusedAfterDelete) {
  MemoryManager::Init();
  TextureGroup_FreeAll();
  int32_t last = -1;
  for (int i = 0; i < 6; ++i) {
    TextureGroup* g = TextureGroup_AddSlot(&last);
    ASSERT_NE(g, nullptr);
    g->loadType = kTexGroupRunTime;
  }
  EXPECT_EQ(last, 5);
  EXPECT_EQ(TextureGroup_Count(), 10);
  // A run-time group's page buffer whose count is already 0 is reported on delete.
  const int32_t buffer = Buffer_Create(16, BUFFER_GROW, 1);
  TextureGroup* g = TextureGroup_Get(2);
  g->pageBuffers = static_cast<TextureGroupBuffer*>(MemoryManager::Alloc(sizeof(TextureGroupBuffer), __FILE__, __LINE__, true));
  g->pageBuffers[0].buffer = buffer;
  g->pages = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t), __FILE__, __LINE__, true));
  g->pages[0] = -1;
  g->pageCount = 1;
  g_console.clear();
  g_ConsoleLogHook = CaptureConsole;
  EXPECT_TRUE(TextureGroup_Delete(2));
  g_ConsoleLogHook = nullptr;
  EXPECT_NE(g_console.find("Decrementing buffer ref count to less than zero"), std::string::npos);
  Buffer_Delete(buffer);
  EXPECT_EQ(TextureGroup_Get(2), nullptr);
  EXPECT_FALSE(TextureGroup_Delete(2));
  TextureGroup_AddSlot(&last);
  EXPECT_EQ(last, 2);
  TextureGroup_FreeAll();
}

std::vector<int32_t> g_released;

// Deleting a run-time group hands each of its assets back to its area.
TEST(TextureGroups, DeletingARunTimeGroupReleasesItsAssets) {
  MemoryManager::Init();
  TextureGroup_FreeAll();
  const TextureGroupAssetHooks saved = g_TextureGroupAssetHooks;
  g_released.clear();
  g_TextureGroupAssetHooks.sprite = [](int32_t i) { g_released.push_back(i); };
  g_TextureGroupAssetHooks.font = [](int32_t i) { g_released.push_back(1000 + i); };
  g_TextureGroupAssetHooks.tileset = [](int32_t i) { g_released.push_back(2000 + i); };
  int32_t index = -1;
  TextureGroup* g = TextureGroup_AddSlot(&index);
  ASSERT_NE(g, nullptr);
  g->loadType = kTexGroupRunTime;
  auto list = [](std::initializer_list<int32_t> ids, int32_t* count) {
    auto* out = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * ids.size(), __FILE__, __LINE__, false));
    std::copy(ids.begin(), ids.end(), out);
    *count = int32_t(ids.size());
    return out;
  };
  g->ownsLists = 1;
  g->sprites = list({12, 13}, &g->spriteCount);
  g->fonts = list({4}, &g->fontCount);
  g->tilesets = list({2}, &g->tilesetCount);
  EXPECT_TRUE(TextureGroup_Delete(index));
  EXPECT_EQ(g_released, (std::vector<int32_t>{12, 13, 1004, 2002}));
  g_TextureGroupAssetHooks = saved;
  TextureGroup_FreeAll();
}

// The overlay's table: title, headings, one row per group ("__QK__" ones left
// out), the status column past the widest name.
TEST(TextureGroups, TheOverlayTableListsTheGroupsAndTheirStatus) {
  MemoryManager::Init();
  TextureGroup_FreeAll();
  TextureLoadManager_Create();
  for (const char* name : {"Level", "__QK__internal", "VeryLongGroupNameThatIsWide"}) {
    int32_t index = -1;
    TextureGroup* g = TextureGroup_AddSlot(&index);
    g->name = name;
    g->loadType = kTexGroupRunTime;
  }
  static std::string drawn;
  drawn.clear();
  DebugOverlayText text;
  text.measure = [](const char* t) { return float(std::strlen(t) * 10); };
  text.draw = [](float x, float y, const char* t) { drawn += std::to_string(int(x)) + "," + std::to_string(int(y)) + " " + t + "\n"; };
  text.lineHeight = 12;
  TextureGroup_DrawInfo(text);
  // Widest name 27 characters: 270 + 20 + 10 = 300.
  EXPECT_EQ(drawn,
            "10,100 Texture Group Info\n"
            "10,124 Name:\n300,124 Status:\n"
            "10,136 Level\n300,136 Unloaded\n"
            "10,148 VeryLongGroupNameThatIsWide\n300,148 Unloaded\n");
  TextureGroup_FreeAll();
}

}  // namespace
