// The page loader: brings texture pages of dynamic texture groups into memory,
// from their page files beside the game data (or the buffers of groups added at
// run time), by page or by whole group. Asynchronous requests advance one step
// per frame (the draw phase pumps them) and decode on the job manager's workers;
// device textures are only made on the main thread. While a page loads, the
// texture table lends its record a substitute, so drawing never waits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/platform/mutex.h"

struct TexturePage;
struct ImageLoadRequest;

struct PageLoadRequest {
  int32_t id = 0;
  int32_t textureId = -1;
  bool prefetch = false;   // decode on a worker and upload at once
  char* fileName = nullptr;
  uint8_t* data = nullptr;  // encoded image, owned until a device texture takes it
  uint32_t size = 0;
  uint8_t* pixels = nullptr;  // decoded by a job
  int32_t width = 0, height = 0;
  std::atomic<int32_t> state{0};
  int64_t decodeJob = -1;  // the job manager's id of the decode job, while decoding
  bool cancelled = false;
  bool result = false;
  PageLoadRequest* next = nullptr;
  PageLoadRequest* prev = nullptr;
};

struct GroupLoadRequest {
  int32_t id = 0;
  int32_t group = -1;
  bool prefetch = false;  // complete only once every page is uploaded
  std::atomic<int32_t> state{0};
  bool cancelled = false;
  bool result = false;
  GroupLoadRequest* next = nullptr;
  GroupLoadRequest* prev = nullptr;
};

// Page request states.
enum : int32_t {
  kPageNew = 0,
  kPageStart = 1,
  kPageReading = 2,
  kPageDecode = 3,
  kPageDecoding = 4,
  kPageCreate = 5,
  kPageDecoded = 6,
  kPageUpload = 7,
  kPageDone = 8,
  kPageCancelled = 9,
  kPageFinished = 10,
  kPageInvalid = 11,
  kPageReadFailed = 12,
  kPageDecodeFailed = 13,
};
// Group request states.
enum : int32_t {
  kGroupStart = 0,
  kGroupWaiting = 1,
  kGroupComplete = 2,
  kGroupCancelled = 3,
  kGroupFinished = 4,
  kGroupInvalid = 5,
  kGroupFailed = 6,
};

// A doubly linked list of queued requests, oldest first.
template <class T>
struct RequestList {
  T* head = nullptr;
  T* tail = nullptr;
  int32_t count = 0;

  void Append(T* r) {
    r->prev = tail;
    r->next = nullptr;
    if (tail != nullptr) tail->next = r; else head = r;
    tail = r;
    ++count;
  }
  void Remove(T* r) {
    if (r->prev != nullptr) r->prev->next = r->next; else head = r->next;
    if (r->next != nullptr) r->next->prev = r->prev; else tail = r->prev;
    --count;
  }
};

class TextureLoadManager {
 public:
  // The one manager (made by TextureLoadManager_Create, or on first use).
  static TextureLoadManager& Get();
  static bool Exists();
  // Creates the "TextureLoadMutex" when not yet created.
  void Init();

  // GR_Texture_RequestLoad's work (see the free function below).
  bool RequestLoad(int32_t id, bool countValid, bool explicitLoad, bool synchronous, bool groupAware);
  bool LoadGroup(int32_t index, bool prefetch, bool asynchronous);
  bool LoadGroup(const char* name, bool prefetch, bool asynchronous);
  bool UnloadGroup(int32_t index);
  bool UnloadGroup(const char* name);
  // Marks the page requests of a texture cancelled; with cascade the group
  // requests of its group too.
  void CancelTexture(int32_t textureId, bool cascade);
  // Image requests: queued by their first asynchronous step, found by id under
  // the mutex (null when none), and marked when their target sprite is deleted.
  void QueueImage(ImageLoadRequest* r);
  ImageLoadRequest* FindRequest(int32_t id);
  void CancelImageTarget(int32_t target);
  int32_t ImageRequestCount() const { return m_images.count; }
  int32_t NextImageId();
  // Marks the group requests of a group cancelled; with cascade the page
  // requests of its pages too.
  void CancelGroup(int32_t group, bool cascade);
  // Steps every queued page request, then image request, then group request
  // once and drops the finished ones.
  void Pump();
  // Whether a page or group request is queued (with prefetch on, when asked).
  bool HasPageRequest(int32_t textureId, bool prefetchOnly);
  bool HasGroupRequest(int32_t group, bool prefetchOnly);
  int32_t PageRequestCount() const { return m_pages.count; }
  int32_t GroupRequestCount() const { return m_groups.count; }
  // Frees every queued request (shutdown, tests). A decode job reads its
  // request's data: one not started yet is taken back, a running one is waited
  // for, however long it takes.
  void FreeAll();
  Mutex& Lock() { return m_mutex; }

  // Runs a page or group request: asynchronously it is queued (first call) or
  // stepped once; synchronously it runs to its end.
  void RunPage(PageLoadRequest* r, bool asynchronous);
  void RunGroup(GroupLoadRequest* r, bool asynchronous);
  PageLoadRequest* NewPageRequest(int32_t textureId, bool prefetch);
  GroupLoadRequest* NewGroupRequest(int32_t group, bool prefetch);
  static void FreePageRequest(PageLoadRequest* r);

  bool implicitLoading = true;
  bool debug = false;
  bool asynchronous = true;
  int32_t loadingSprite = -1;

 private:
  void StepPage(PageLoadRequest* r, bool asynchronous);
  void StepGroup(GroupLoadRequest* r, bool asynchronous);
  static void OnDecoded(uint8_t* pixels, int32_t width, int32_t height, void* user);
  // Returns once the decode job of request `id` has reported (or can no longer).
  void WaitForDecode(int32_t id, int64_t job);
  void WaitForImageDecodes();

  Mutex m_mutex{"TextureLoadMutex"};
  RequestList<PageLoadRequest> m_pages;
  RequestList<GroupLoadRequest> m_groups;
  RequestList<ImageLoadRequest> m_images;
  int32_t m_nextPageId = 0;
  int32_t m_nextGroupId = 0;
  int32_t m_nextImageId = 0;
};

// Start-up: creates and initialises the manager.
void TextureLoadManager_Create();
// The draw phase's pump.
void TextureLoadManager_Pump();

// Makes sure the page will become resident; true when it is resident after the
// call (or countValid is set and the id is valid).
bool GR_Texture_RequestLoad(int32_t id, bool countValid, bool explicitLoad, bool synchronous, bool groupAware);
// Sprite whose first frame stands in while pages load (-1: none).
int32_t TextureLoad_GetLoadingSprite();
// The page file name of a record (at most 259 characters); false without one.
bool TextureLoad_PageFileName(const TexturePage* page, int32_t textureId, char* out, size_t outSize);
