// Skeleton sprites loaded off the main thread (sprite_add_ext of a ".json"): a
// worker job reads the JSON and atlas texts, reads the skeleton (its atlas lists
// the pages instead of making textures) and decodes every page file; once a frame
// the main thread makes the page textures of finished loads and gives each
// skeleton to its image request, which the texture loader hands to the sprite.
//
// The request list is the main thread's; a job touches only its own request and
// publishes it by its state, which the pump reads before anything else.
#include <time.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_load.h"

namespace {

// A missing text and a skeleton that does not read both end as a failed fetch.
enum : int32_t { kLoadQueued = 0, kLoadReady = 6, kLoadFailed = 13 };

struct Request {
  int32_t requestId = -1;  // the texture loader's image request
  std::string path;
  std::unique_ptr<CSkeletonSprite> skeleton = std::make_unique<CSkeletonSprite>();
  SkeletonPageList list;
  std::vector<SkeletonPageImage> images;  // parallel to list.pages
  std::string messages;                   // console lines, printed on the main thread
  int64_t job = -1;
  std::atomic<int32_t> state{kLoadQueued};
};

std::vector<std::unique_ptr<Request>> g_requests;

std::string ReadText(const std::string& path, bool* found) {
  size_t length = 0;
  char* bytes = Skeleton_ReadFile(path.c_str(), &length);
  *found = bytes != nullptr;
  std::string text = bytes != nullptr ? std::string(bytes, length) : std::string();
  if (bytes != nullptr) MemoryManager::Free(bytes);
  return text;
}

// The worker's whole part.
void Run(void* user) {
  auto* r = static_cast<Request*>(user);
  std::string directory, name;
  bool haveAtlas = false, haveJson = false;
  if (Skeleton_SplitPath(r->path, &directory, &name)) {
    const std::string atlas = ReadText(directory + name + ".atlas", &haveAtlas);
    const std::string json = ReadText(directory + name + ".json", &haveJson);
    if (haveAtlas && haveJson) {
      std::string error;
      if (!r->skeleton->ParseListingPages(atlas, json, directory, &r->list, &error)) {
        r->messages = "Error: " + error + "\n";
        r->state.store(kLoadFailed, std::memory_order_release);
        return;
      }
    }
  }
  if (!haveAtlas || !haveJson) {
    r->messages = std::string("Error: ") + (haveJson ? "atlas file missing" : "skeleton file missing") + "\n";
    r->state.store(kLoadFailed, std::memory_order_release);
    return;
  }
  r->images.resize(r->list.pages.size());
  for (size_t i = 0; i < r->list.pages.size(); ++i) {
    if (!Skeleton_DecodePageFile(r->list.pages[i].second, &r->images[i])) r->messages += r->images[i].message;
  }
  r->state.store(kLoadReady, std::memory_order_release);
}

// A job dropped before it ran (shutdown).
void Cancel(void* user) {
  auto* r = static_cast<Request*>(user);
  r->messages = "Error: skeleton load cancelled\n";
  r->state.store(kLoadFailed, std::memory_order_release);
}

bool Finished(const Request& r) { return r.state.load(std::memory_order_acquire) != kLoadQueued; }

// Main thread: the pages' textures, then the skeleton to its sprite.
void Finish(Request& r) {
  if (!r.messages.empty()) g_Console->Output("%s", r.messages.c_str());
  const int32_t state = r.state.load(std::memory_order_acquire);
  if (state == kLoadReady) {
    for (size_t i = 0; i < r.list.pages.size(); ++i) {
      SkeletonPageImage& image = r.images[i];
      if (image.pixels.empty()) continue;  // no image: the page draws nothing
      const int32_t id = GR_Texture_CreateFromPixels(image.width, image.height, image.pixels.data(),
                                                     image.width * image.height * 4, kSurfaceRGBA8, 0);
      if (id < 0) continue;
      skel::AtlasPage* page = r.list.pages[i].first;
      page->rendererObject = new SkeletonPageTexture{nullptr, id, false};
      page->width = image.width;
      page->height = image.height;
    }
    r.skeleton->ForgetPageList();
  }
  const int32_t status = state == kLoadReady ? 0 : -4;
  Sprite_OnSkeletonLoaded(r.requestId, status == 0 ? r.skeleton.release() : nullptr, status);
}

}  // namespace

void SkeletonSprite_LoadAsync(const char* path, int32_t requestId) {
  auto r = std::make_unique<Request>();
  r->requestId = requestId;
  r->path = path != nullptr ? path : "";
  Request* raw = r.get();
  g_requests.push_back(std::move(r));
  if (g_pJobManager != nullptr) raw->job = g_pJobManager->AddJob(Run, Cancel, raw, -1, nullptr, 0, false);
  if (raw->job < 0) Run(raw);  // no workers: here and now, still answered by the pump
}

void SkeletonSprite_PumpLoads() {
  // Finished ones leave in the order they were started.
  for (size_t i = 0; i < g_requests.size();) {
    if (!Finished(*g_requests[i])) {
      ++i;
      continue;
    }
    std::unique_ptr<Request> r = std::move(g_requests[i]);
    g_requests.erase(g_requests.begin() + std::ptrdiff_t(i));
    Finish(*r);
  }
}

int32_t SkeletonSprite_PendingLoads() { return int32_t(g_requests.size()); }

void SkeletonSprite_DropLoads() {
  for (auto& r : g_requests) {
    if (g_pJobManager != nullptr && r->job >= 0) g_pJobManager->CancelJob(r->job);
    // A job already running reads its request until it publishes its state.
    while (!Finished(*r)) {
      if (g_pJobManager == nullptr || r->job < 0 || g_pJobManager->IsJobComplete(r->job)) {
        if (!Finished(*r)) r->state.store(kLoadFailed);
        break;
      }
      const timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
  }
  g_requests.clear();
}
