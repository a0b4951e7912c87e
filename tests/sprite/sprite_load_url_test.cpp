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
#include "runtime/platform/http.h"
#include "runtime/run/async.h"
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
  std::string png_;
};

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
  } cases[] = {{"/ok.png", 2, false}, {"/missing.png", 0, false}, {"/bad.png", 0, true}};
  for (const auto& c : cases) {
    const std::string url = server.Url(c.path);
    const int32_t index = Sprite_Add(url.c_str(), 2, false, false, false, false, 0, 0);
    ASSERT_GE(index, 0) << c.path;
    EXPECT_EQ(Sprite_Get(index)->frameCount, 0) << c.path;
    CaptureConsole console;
    Settle();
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
