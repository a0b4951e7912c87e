// Sprites from http URLs served on 127.0.0.1: the slot is handed out at once
// and filled when the response arrives; a 404 or an undecodable body leaves it
// empty (with the decode failure on the console), and sprite_replace of a URL
// answers false now and fills the sprite later.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/gfx/draw_helpers.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/input/async_queue.h"
#include "runtime/platform/http.h"
#include "runtime/platform/async_requests.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/platform/job_manager.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_load.h"
#include "support/file_areas.h"
#include "support/local_http_server.h"

using namespace builtin_test;
using testsupport::HttpReply;
using testsupport::HttpSeen;
using testsupport::LocalHttpServer;

namespace {

class SpriteLoadUrl : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    SetUpBuiltins();
    Sprite_Init();
    Http_ClearQueue();
    const std::vector<uint32_t> px(8 * 2, 0xFF0000FFu);
    ASSERT_TRUE(write_png_file("strip.png", reinterpret_cast<const uint8_t*>(px.data()), 8, 2, -1));
    png_ = Get("save", "strip.png");
  }
  void TearDown() override {
    Http_ClearQueue();
    Sprite_Init();
    FileAreasTest::TearDown();
  }
  // Runs the asynchronous pass until every request has answered (a generous
  // bound for loaded machines).
  static void Settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Http_QueueCount() > 0 && std::chrono::steady_clock::now() < deadline) {
      Run_HttpAsyncEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(Http_QueueCount(), 0);
  }
  // Wraps the result of the request `id` so that the map it builds is kept as
  // text ("filename id http_status status") before the pass destroys it.
  static void Watch(int32_t id) {
    Http_WithQueued(
        id,
        [](HTTP_REQ_CONTEXT* e, void*) {
          s_original = e->process;
          e->process = [](HTTP_REQ_CONTEXT* entry, void* userData, int32_t* map) {
            const int32_t kind = s_original(entry, userData, map);
            s_seen.push_back(std::to_string(kind) + " " + DsMap_GetString(*map, "filename") + " " +
                             std::to_string(int(DsMap_GetReal(*map, "id"))) + " " +
                             std::to_string(int(DsMap_GetReal(*map, "http_status"))) + " " +
                             std::to_string(int(DsMap_GetReal(*map, "status"))));
            return kind;
          };
        },
        nullptr);
  }
  static inline int32_t (*s_original)(HTTP_REQ_CONTEXT*, void*, int32_t*) = nullptr;
  static inline std::vector<std::string> s_seen;
  std::string png_;
};

TEST_F(SpriteLoadUrl, AddExtTellsHowTheSpriteCameOut) {
  const std::string png = png_;
  LocalHttpServer server([png](const HttpSeen& seen) {
    HttpReply r;
    if (seen.path == "/ok.png") r.body = png;
    else if (seen.path == "/bad.png") r.body = "not an image";
    else r.status = 404, r.body = "not here";
    return r;
  });
  ASSERT_TRUE(server.Ok());
  const struct {
    const char* path;
    bool deleteFirst;
    int32_t http, status, frames;
  } cases[] = {
      {"/ok.png", false, 200, 0, 2}, {"/bad.png", false, 200, -5, 0}, {"/gone.png", false, 404, -4, 0},
      {"/ok.png", true, 200, -2, 0},
  };
  // The answer comes from the texture loader's image request, decoded on a job
  // worker: its event is the one posted after the request's.
  JobManager workers;
  workers.InitWithWorkers(2);
  JobManager* const shared = g_pJobManager;
  g_pJobManager = &workers;
  for (const auto& c : cases) {
    s_seen.clear();
    const std::string url = server.Url(c.path);
    const int32_t index = Sprite_AddExt(url.c_str(), 2, 0, 0, false);
    ASSERT_GE(index, 0);
    const int32_t id = Async_TakeRequestId() + 1;
    if (c.deleteFirst) Sprite_Delete(index);
    CaptureConsole console;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (s_seen.empty() && std::chrono::steady_clock::now() < deadline) {
      Run_HttpAsyncEvents();
      TextureLoadManager_Pump();
      Watch(id);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Settle();
    ASSERT_EQ(s_seen.size(), 1u) << c.path;
    EXPECT_EQ(s_seen[0], "60 " + url + " " + std::to_string(index) + " " + std::to_string(c.http) + " " +
                             std::to_string(c.status));
    if (!c.deleteFirst) {
      EXPECT_EQ(Sprite_Get(index)->frameCount, c.frames) << c.path;
    }
  }
  TextureLoadManager::Get().FreeAll();
  workers.StopAll();
  g_pJobManager = shared;
}

TEST_F(SpriteLoadUrl, ResponsesFillTheSlotOrLeaveItEmpty) {
  const std::string png = png_;
  LocalHttpServer server([png](const HttpSeen& seen) {
    HttpReply r;
    if (seen.path == "/ok.png") {
      r.body = png;
    } else if (seen.path == "/bad.png") {
      r.body = png.substr(0, 8) + "no image here";
    } else {
      r.status = 404;
      r.body = "not here";
    }
    return r;
  });
  ASSERT_TRUE(server.Ok());
  const struct {
    const char* path;
    int32_t frames;  // once answered
    bool decodeMessage;
    const char* event;  // http_status and status: a body came back, whatever its code
  } cases[] = {{"/ok.png", 2, false, "200 0"}, {"/missing.png", 0, false, "404 0"}, {"/bad.png", 0, true, "200 0"}};
  for (const auto& c : cases) {
    const std::string url = server.Url(c.path);
    s_seen.clear();
    const int32_t id = Async_TakeRequestId() + 1;
    const int32_t index = Sprite_Add(url.c_str(), 2, false, false, false, false, 0, 0);
    ASSERT_GE(index, 0) << c.path;
    Watch(id);
    EXPECT_EQ(Sprite_Get(index)->frameCount, 0) << c.path;
    CaptureConsole console;
    Settle();
    ASSERT_EQ(s_seen.size(), 1u) << c.path;
    EXPECT_EQ(s_seen[0], "60 " + url + " " + std::to_string(index) + " " + c.event);
    EXPECT_EQ(Sprite_Get(index)->frameCount, c.frames) << c.path;
    EXPECT_EQ(console.text.find("Failed to decode data in Sprite_Add " + url) != std::string::npos,
              c.decodeMessage)
        << c.path << ": " << console.text;
  }
  // Replacing from a URL answers at once and fills the sprite on arrival.
  const int32_t index = Sprite_New(nullptr);
  EXPECT_FALSE(Sprite_Replace(index, server.Url("/ok.png").c_str(), 4, true, false, false, true, 1, 1));
  Settle();
  EXPECT_EQ(Sprite_Get(index)->frameCount, 4);
  EXPECT_EQ(Sprite_Get(index)->width, 2);
  // What a native extension does: a slot and record from the loader, its own
  // request carrying them.
  int32_t fetched = -1;
  void* record = Sprite_NewForExtension(&fetched, 3, 0, 2, 0);
  ASSERT_TRUE(Sprite_Exists(fetched));
  HTTP_Get(server.Url("/ok.png").c_str(), Sprite_OnHttpImage, Sprite_FreeHttpRecord, record, 60000);
  Settle();
  EXPECT_EQ(Sprite_Get(fetched)->frameCount, 2);
  EXPECT_EQ(Sprite_Get(fetched)->originX, 3);
  // A sprite deleted before its answer arrives is left alone.
  const int32_t gone = Sprite_Add(server.Url("/ok.png").c_str(), 1, false, false, false, false, 0, 0);
  ASSERT_TRUE(Sprite_Delete(gone));
  Settle();
  EXPECT_FALSE(Sprite_Exists(gone));
}

}  // namespace
