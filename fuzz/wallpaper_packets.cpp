// Fuzz target: what the live-wallpaper companion sends is outside input. The
// bytes are cut into reads as the network would hand them over (a length byte,
// then that many bytes), collected into packets and each packet handled, with
// a configuration and a subscription struct in place so their updates run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/net/wallpaper/wallpaper_config.h"
#include "runtime/net/wallpaper/wallpaper_packets.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/thread.h"
#include "runtime/script/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"

namespace {

QkObjectBase* Holder() {
  QkObjectBase* holder = Struct_New();
  holder->AddObjectMember("value", Struct_New(), 0);
  return holder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    MemoryManager::Init();
    Thread_MarkMainThread();
    g_CodeErrorSwallow = true;
    static DummyConsole quiet;
    g_Console = &quiet;
    g_LiveWallpaperConfig = Holder();
    g_LiveWallpaperSubscriptionData = Holder();
    // The two structs stand where a host's would be held alive.
    g_GCRootProvider = [] {
      GC_AddRoot(Struct_CreateBasePrototype());
      GC_AddRoot(g_LiveWallpaperConfig);
      GC_AddRoot(g_LiveWallpaperSubscriptionData);
    };
    static std::string reset = "{\"speed\": 2}";
    g_LiveWallpaperConfigText = &reset;
    return true;
  }();
  (void)ready;
  WallpaperPacketReader reader;
  size_t at = 0;
  while (at < size) {
    const size_t want = data[at++];
    const size_t take = want < size - at ? want : size - at;
    if (!reader.Append(data + at, take)) break;
    at += take;
    std::string text, error;
    while (reader.Next(&text)) {
      if (text.size() > kWallpaperPacketMax) std::abort();
      if (!LiveWallpaper_HandlePacket(text.c_str(), &error) && error.empty()) std::abort();
    }
  }
  return 0;
}
