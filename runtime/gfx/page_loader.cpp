/*
 * Loads texture pages and whole texture groups through small state machines, which either run to
 * their end in one call or are queued and stepped by Pump. A page request reads its bytes from a
 * file or a buffer, gives them to a Texture directly or after a decode job, and then refreshes its
 * group's status. A group request starts a request for each known page and waits on the group's
 * status flags. The mutex guards the request lists, which decode jobs also reach when they report
 * through OnDecoded. FreeAll has to drain those jobs before it frees the bytes they read.
 */
#include "runtime/gfx/page_loader.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/builtins/texture_builtins.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/image_kind.h"
#include "runtime/gfx/image_request.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/memory_manager.h"

namespace {

// Created by the first call of Get. Code that must not bring the manager into being asks Exists
// first.
TextureLoadManager* s_manager = nullptr;

// A page that shows a borrowed texture counts as not resident, so it can still be loaded; Attach
// then replaces the borrowed pointer with the page's own texture.
bool Resident(const TexturePage* p) { return p != nullptr && p->texture != nullptr && !p->borrowed; }

// Takes the counter and advances it (back to 0 once it has wrapped below -1).
int32_t TakeId(int32_t& counter) {
  const int32_t id = counter;
  counter = counter < -1 ? 0 : counter + 1;
  return id;
}

// The pointer has to be cleared, because FreePageRequest calls this again for a request whose
// bytes were already released or handed on.
void FreeData(PageLoadRequest* r) {
  MemoryManager::Free(r->data);
  r->data = nullptr;
  r->size = 0;
}
void FreePixels(PageLoadRequest* r) {
  Image_FreePixels(r->pixels);
  r->pixels = nullptr;
}

// The page file: the save area first, then the bundle. Null when neither has it.
uint8_t* ReadPageFile(const char* name, uint32_t* size) {
  // The caller owns the returned bytes and gives them back through MemoryManager::Free. A save
  // file that exists but cannot be read falls through to the bundle.
  size_t n = 0;
  char* data = nullptr;
  if (LoadSave_SaveFileExists(name)) data = LoadSave_ReadSaveFile(name, &n);
  if (data == nullptr) {
    char path[kLoadSavePathSize];
    if (LoadSave_ResolveBundlePath(name, path, sizeof path)) data = LoadSave_ReadFile(path, &n);
  }
  // An empty file counts as no file, and so does one whose length does not fit the 32-bit size.
  if (data != nullptr && (n == 0 || n > 0xFFFFFFFFu)) {
    MemoryManager::Free(data);
    data = nullptr;
  }
  *size = data != nullptr ? uint32_t(n) : 0;
  return reinterpret_cast<uint8_t*>(data);
}

void Attach(TexturePage* p, int32_t id, Texture* t) {
  t->textureId = id;
  p->pageWidth = static_cast<int16_t>(t->width);
  p->pageHeight = static_cast<int16_t>(t->height);
  p->textureWidth = static_cast<uint16_t>(t->width);
  p->textureHeight = static_cast<uint16_t>(t->height);
  // The texel size is one texel as a fraction of the page: a width of 2048 gives 1/2048. A zero
  // size gives 1 instead of a division by zero.
  p->texelWidth = t->width > 0 ? 1.0f / float(t->width) : 1.0f;
  p->texelHeight = t->height > 0 ? 1.0f / float(t->height) : 1.0f;
  p->texture = t;
  p->borrowed = 0;
  p->loadFailed = 0;
  // A mip setting kept on the page is carried over to each texture attached to it, and flagged
  // there as the texture's own.
  if (p->presetMips != 0) {
    t->mipValue = p->presetMips;
    t->flags |= kTexOwnMips;
  }
}

void UpdateGroupOf(int32_t textureId) {
  if (const TexturePage* p = GR_Texture_Lookup(textureId)) TextureGroup_UpdateStatus(p->group);
}

// After a page became resident (or was found resident): 7 to upload when prefetching.
int32_t ResidentNext(const PageLoadRequest* r) { return r->prefetch ? kPageUpload : kPageDone; }

// The read bytes become the page's texture (in *made, when asked; null if it
// could not be made). False: the read gave nothing, and the request has failed.
bool AttachReadPage(PageLoadRequest* r, TexturePage* p, Texture** made = nullptr) {
  if (r->data == nullptr || r->size == 0) {
    p->loadFailed = -1;
    r->state = kPageReadFailed;
    return false;
  }
  if (g_TextureDebugLevel != 0) {
    g_Console->Output("Loaded texture - %s - %d(%08x)\n", r->fileName != nullptr ? r->fileName : "", int32_t(r->size),
                      r->size);
  }
  Texture* t = Texture::CreateFromFile(r->data, int32_t(r->size), nullptr, kSurfaceRGBA8, false);
  // On success the texture owns the bytes, so the request must forget them or FreePageRequest
  // would free them under the texture. When no texture was made, the request keeps them and frees
  // them at its end.
  if (t != nullptr) {
    r->data = nullptr;
    r->size = 0;
    Attach(p, r->textureId, t);
  }
  if (made != nullptr) *made = t;
  return true;
}

}  // namespace

TextureLoadManager& TextureLoadManager::Get() {
  if (s_manager == nullptr) s_manager = new TextureLoadManager();
  return *s_manager;
}

bool TextureLoadManager::Exists() { return s_manager != nullptr; }

void TextureLoadManager::Init() {}

void TextureLoadManager_Create() { TextureLoadManager::Get().Init(); }

void TextureLoadManager_Pump() {
  if (TextureLoadManager::Exists()) TextureLoadManager::Get().Pump();
}

int32_t TextureLoad_GetLoadingSprite() { return TextureLoadManager::Exists() ? TextureLoadManager::Get().loadingSprite : -1; }

// Builds the name a page is read under. With directory "tex", group "ui", index 2 and extension
// ".png" it is "tex/ui_2.png", and without a directory "ui_2.png". A page outside any group with
// txtrIndex 5 gives "texture_5.qktex". A run-time group uses the source path stored for the page,
// and the result is false when there is none.
bool TextureLoad_PageFileName(const TexturePage* p, int32_t textureId, char* out, size_t outSize) {
  const TextureGroup* g = TextureGroup_Get(p->group);
  int n;
  if (g != nullptr && g->loadType == kTexGroupRunTime) {
    int32_t at = -1;
    for (int32_t k = 0; k < g->pageCount; ++k) {
      if (g->pages[k] == textureId) at = k;
    }
    if (at < 0 || g->sourcePaths == nullptr || g->sourcePaths[at] == nullptr) return false;
    n = std::snprintf(out, outSize, "%s", g->sourcePaths[at]);
  } else if (g != nullptr && g->directory != nullptr && g->directory[0] != '\0') {
    n = std::snprintf(out, outSize, "%s/%s_%d%s", g->directory, g->name, p->indexInGroup, g->extension);
  } else if (g != nullptr) {
    n = std::snprintf(out, outSize, "%s_%d%s", g->name, p->indexInGroup, g->extension);
  } else {
    n = std::snprintf(out, outSize, "texture_%d.qktex", p->txtrIndex);
  }
  // snprintf returns the length it wanted to write, so a cut-off name is caught here: with a
  // 260-byte buffer, 259 characters fit and 260 fail.
  return n > 0 && size_t(n) < outSize;
}

// The new request is in no list yet. Whoever runs it frees it if it has finished on return;
// otherwise it was queued, and Pump frees it later.
PageLoadRequest* TextureLoadManager::NewPageRequest(int32_t textureId, bool prefetch) {
  auto* r = new PageLoadRequest();
  r->id = TakeId(m_nextPageId);
  r->textureId = textureId;
  r->prefetch = prefetch;
  return r;
}

GroupLoadRequest* TextureLoadManager::NewGroupRequest(int32_t group, bool prefetch) {
  auto* r = new GroupLoadRequest();
  r->id = TakeId(m_nextGroupId);
  r->group = group;
  r->prefetch = prefetch;
  return r;
}

// The request must already be out of m_pages, and no decode job may still be reading its data.
void TextureLoadManager::FreePageRequest(PageLoadRequest* r) {
  MemoryManager::Free(r->fileName);
  FreeData(r);
  FreePixels(r);
  delete r;
}

// Sees queued requests only, including cancelled ones that Pump has not freed yet. With
// prefetchOnly, a queued plain load does not count, since it would not upload the page.
bool TextureLoadManager::HasPageRequest(int32_t textureId, bool prefetchOnly) {
  MutexGuard lock(m_mutex);
  for (PageLoadRequest* r = m_pages.head; r != nullptr; r = r->next) {
    if (r->textureId == textureId && (!prefetchOnly || r->prefetch)) return true;
  }
  return false;
}

bool TextureLoadManager::HasGroupRequest(int32_t group, bool prefetchOnly) {
  MutexGuard lock(m_mutex);
  for (GroupLoadRequest* r = m_groups.head; r != nullptr; r = r->next) {
    if (r->group == group && (!prefetchOnly || r->prefetch)) return true;
  }
  return false;
}

// Called when a decode job reports. The user value carries the request's id and not its address,
// so a report that arrives after the request was freed matches nothing instead of touching dead
// memory. A request that has left kPageDecoding, for example one WaitForDecode gave up on, is
// passed over as well.
void TextureLoadManager::OnDecoded(uint8_t* pixels, int32_t width, int32_t height, void* user) {
  const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
  TextureLoadManager& m = Get();
  MutexGuard lock(m.m_mutex);
  for (PageLoadRequest* r = m.m_pages.head; r != nullptr; r = r->next) {
    if (r->id != id || r->state.load() != kPageDecoding) continue;
    r->pixels = pixels;
    r->width = width;
    r->height = height;
    // The state moves last, once pixels and size are in place, because StepPage reads them as soon
    // as it finds kPageDecoded.
    r->state.exchange(pixels != nullptr ? kPageDecoded : kPageDecodeFailed);
    return;
  }
  // The request is gone: nobody wants the pixels.
  Image_FreePixels(pixels);
}

// Does the work of one state and sets the next. A synchronous prefetch goes New, Start, Create,
// Upload, Done, Finished; an asynchronous one with a decodable image goes New, Start, Decode,
// Decoding, Decoded, Done, Finished. The page is looked up afresh on each step, since it may have
// been removed or loaded by someone else in between.
void TextureLoadManager::StepPage(PageLoadRequest* r, bool async) {
  TexturePage* p = GR_Texture_Lookup(r->textureId);
  switch (r->state.load()) {
    case kPageNew:
      if (p == nullptr) {
        r->state = kPageInvalid;
      } else {
        r->state = kPageStart;
        // Only an asynchronous request enters m_pages, so a synchronous one stays with its caller
        // and Pump never sees it.
        if (async) {
          MutexGuard lock(m_mutex);
          m_pages.Append(r);
        }
      }
      return;
    case kPageStart: {
      if (r->cancelled) { r->state = kPageCancelled; return; }
      if (p == nullptr) { r->state = kPageInvalid; return; }
      if (Resident(p)) { r->state = ResidentNext(r); return; }
      char name[260];
      const TextureGroup* g = TextureGroup_Get(p->group);
      // A run-time group page without a usable source path takes its image from the buffer
      // recorded for it in pageBuffers. For other pages this is false and a file is read.
      const bool fromBuffer = g != nullptr && g->loadType == kTexGroupRunTime && !TextureLoad_PageFileName(p, r->textureId, name, sizeof name);
      if (fromBuffer) {
        int32_t at = -1;
        for (int32_t k = 0; k < g->pageCount; ++k) {
          if (g->pages[k] == r->textureId) at = k;
        }
        // The buffer as it is now: a copy of its bytes is the page's image.
        const IBuffer* b = at >= 0 && g->pageBuffers != nullptr ? Buffer_Get(g->pageBuffers[at].buffer) : nullptr;
        if (b != nullptr && b->Data() != nullptr && b->size > 0) {
          r->data = static_cast<uint8_t*>(MemoryManager::Alloc(b->size, __FILE__, __LINE__, false));
          if (r->data != nullptr) {
            std::memcpy(r->data, b->Data(), b->size);
            r->size = b->size;
          }
        }
      } else if (TextureLoad_PageFileName(p, r->textureId, name, sizeof name)) {
        r->fileName = static_cast<char*>(MemoryManager::Alloc(std::strlen(name) + 1, __FILE__, __LINE__, false));
        if (r->fileName != nullptr) std::strcpy(r->fileName, name);
        r->data = ReadPageFile(name, &r->size);
      }
      // One test covers each way to end up without bytes: no name, no file, an empty or missing
      // buffer, or a failed allocation.
      if (r->data == nullptr) {
        p->loadFailed = -1;
        r->state = kPageReadFailed;
        return;
      }
      // A decode job pays off only when the pixels are uploaded right after it, which is what an
      // asynchronous prefetch does. A plain load keeps the bytes in the texture undecoded.
      r->state = async && r->prefetch ? kPageDecode : kPageCreate;
      return;
    }
    // A cancelled request waits here too, because the job still reads r->data; the flag is acted
    // on once the job has reported.
    case kPageReading:
    case kPageDecoding:
      return;  // waiting for the read or the decode job
    case kPageDecode: {
      if (r->cancelled) { FreeData(r); r->state = kPageCancelled; return; }
      if (p == nullptr) { r->state = kPageInvalid; return; }
      if (Resident(p)) { FreeData(r); r->state = ResidentNext(r); return; }
      if (r->data == nullptr || r->size == 0) { p->loadFailed = -1; r->state = kPageReadFailed; return; }
      const ImageKind kind = Image_Recognise(r->data, r->size);
      // Formats without a job decoder go on to kPageCreate with their bytes.
      if (!Image_IsJobDecodable(kind)) { r->state = kPageCreate; return; }
      // This must be set before the job is queued. OnDecoded ignores a request in another state,
      // so the result of a job that reports at once would be thrown away.
      r->state = kPageDecoding;
      void* user = reinterpret_cast<void*>(static_cast<intptr_t>(r->id));
      bool queued = false;
      int64_t* job = &r->decodeJob;
      switch (kind) {
        case ImageKind::PNG: queued = PNG_QueueDecode(r->data, r->size, OnDecoded, user, -1, true, job); break;
        case ImageKind::GIF: queued = GIF_QueueDecode(r->data, r->size, OnDecoded, user, -1, true, job); break;
        case ImageKind::JPEG: queued = JPEG_QueueDecode(r->data, r->size, OnDecoded, user, -1, true, job); break;
        default: queued = QOIF_QueueDecode(r->data, r->size, OnDecoded, user, -1, true, job); break;
      }
      // If no job could be queued, the request still owns its bytes and carries on as an undecoded
      // load.
      if (!queued) r->state = kPageCreate;
      return;
    }
    case kPageCreate: {
      if (r->cancelled) { FreeData(r); r->state = kPageCancelled; return; }
      if (p == nullptr) { r->state = kPageInvalid; return; }
      if (Resident(p)) { FreeData(r); r->state = ResidentNext(r); return; }
      // The texture takes the bytes and decodes them when it is uploaded.
      if (AttachReadPage(r, p)) r->state = ResidentNext(r);
      return;
    }
    case kPageDecoded: {
      if (r->cancelled) { FreeData(r); FreePixels(r); r->state = kPageCancelled; return; }
      if (p == nullptr) { r->state = kPageInvalid; return; }
      if (Resident(p)) { FreeData(r); FreePixels(r); r->state = kPageDone; return; }
      Texture* t = nullptr;
      if (!AttachReadPage(r, p, &t)) return;
      // The texture keeps the file bytes, while this first upload is given the pixels the job
      // produced. The request therefore goes to kPageDone and skips kPageUpload.
      if (t != nullptr) t->EnsureUploadedWith(r->pixels, r->width, r->height);
      FreePixels(r);
      r->state = kPageDone;
      return;
    }
    case kPageUpload:
      if (r->cancelled) { r->state = kPageCancelled; return; }
      // Resident is false for a null page, so a page removed in the meantime just skips the
      // upload.
      if (Resident(p)) p->texture->Prefetch();
      r->state = kPageDone;
      return;
    case kPageDone:
    case kPageCancelled:
      UpdateGroupOf(r->textureId);
      // The result says only that the page entry exists, and a cancelled request gets the same
      // answer. RequestLoad asks Resident to learn whether the texture is there.
      r->result = p != nullptr;
      r->state = kPageFinished;
      return;
    case kPageInvalid:
    case kPageReadFailed:
    case kPageDecodeFailed:
      // A page that did not decode stays non-resident and keeps borrowing.
      if (r->state.load() == kPageDecodeFailed) FreeData(r);
      if (p != nullptr) UpdateGroupOf(r->textureId);
      r->result = false;
      r->state = kPageFinished;
      return;
    default:
      return;
  }
}

namespace {
// Asynchronously a request is queued by its first step and stepped once per call
// after that; a new one that was not queued (nothing to load) ends at once.
// Synchronously it runs from its start to its end in one call.
template <class T, class Step>
void RunRequest(T* r, bool async, int32_t fresh, int32_t queued, int32_t finished, Step step) {
  if (async) {
    // This has to be read before the step, which changes the state.
    const bool isNew = r->state.load() == fresh;
    step(r, true);
    // A queued request gets one step per call, and a new one returns once it is in its list. What
    // falls through is a new request that did not queue: for an unknown page the first step gives
    // kPageInvalid, and the loop below takes it to kPageFinished so that the caller can free it.
    if (!isNew || r->state.load() == queued) return;
  }
  // The bound keeps a state that only waits from spinning for ever. A synchronous page load needs
  // at most five steps, well within it.
  for (int guard = 0; guard < 32 && r->state.load() != finished; ++guard) step(r, false);
}
}  // namespace

void TextureLoadManager::RunPage(PageLoadRequest* r, bool async) {
  RunRequest(r, async, kPageNew, kPageStart, kPageFinished, [this](PageLoadRequest* q, bool a) { StepPage(q, a); });
}

void TextureLoadManager::StepGroup(GroupLoadRequest* r, bool async) {
  TextureGroup* g = TextureGroup_Get(r->group);
  switch (r->state.load()) {
    case kGroupStart:
      if (g == nullptr) { r->state = kGroupInvalid; return; }
      for (int32_t k = 0; k < g->pageCount; ++k) {
        // Ids in the group that have no page entry are skipped and do not make the load fail.
        if (GR_Texture_Lookup(g->pages[k]) == nullptr) continue;
        PageLoadRequest* page = NewPageRequest(g->pages[k], r->prefetch);
        RunPage(page, async);
        // A page request that did not finish is in m_pages now and belongs to Pump; freeing it
        // here would leave a dangling entry in the list.
        if (page->state.load() == kPageFinished) FreePageRequest(page);
      }
      // The state is set before queuing because RunRequest takes kGroupWaiting as the sign that
      // the request is in its list.
      r->state = kGroupWaiting;
      if (async) {
        MutexGuard lock(m_mutex);
        m_groups.Append(r);
      }
      return;
    case kGroupWaiting:
      if (r->cancelled) { r->state = kGroupCancelled; return; }
      if (g == nullptr) { r->state = kGroupInvalid; return; }
      // The flags tested below are refreshed first, so they reflect pages loaded or freed since
      // the last step.
      TextureGroup_UpdateStatus(r->group);
      if (g->someFailed) { r->state = kGroupFailed; return; }
      // A plain load is complete when each page is loaded; a prefetch also waits until they are
      // uploaded.
      if (g->allLoaded && (!r->prefetch || g->allUploaded)) { r->state = kGroupComplete; return; }
      // A synchronous run has done all it can: what is missing will not come.
      if (!async) r->state = kGroupFailed;
      return;
    case kGroupComplete:
    case kGroupCancelled:
      r->result = true;
      r->state = kGroupFinished;
      return;
    case kGroupInvalid:
    case kGroupFailed:
      r->result = false;
      r->state = kGroupFinished;
      return;
    default:
      return;
  }
}

void TextureLoadManager::RunGroup(GroupLoadRequest* r, bool async) {
  RunRequest(r, async, kGroupStart, kGroupWaiting, kGroupFinished,
             [this](GroupLoadRequest* q, bool a) { StepGroup(q, a); });
}

namespace {
// Steps every queued request once and frees those that finished.
template <class T, class Step, class Free>
void PumpList(RequestList<T>& list, int32_t finished, Step step, Free free) {
  for (T* r = list.head; r != nullptr;) {
    // The link is taken before the step, because a request that finishes is freed before the loop
    // moves on.
    T* next = r->next;
    step(r);
    if (r->state.load() == finished) {
      list.Remove(r);
      free(r);
    }
    r = next;
  }
}
}  // namespace

void TextureLoadManager::Pump() {
  // The lock is held for the whole pass, so a job on another thread can report only between
  // passes. Pages go before groups, which lets a waiting group see in the same pass that its last
  // page arrived.
  MutexGuard lock(m_mutex);
  PumpList(m_pages, kPageFinished, [this](PageLoadRequest* r) { RunPage(r, true); }, FreePageRequest);
  PumpList(m_images, kImageFinished, [](ImageLoadRequest* r) { ImageLoadRequest::Step(r, true); },
           ImageLoadRequest::Destroy);
  PumpList(m_groups, kGroupFinished, [this](GroupLoadRequest* r) { RunGroup(r, true); },
           [](GroupLoadRequest* r) { delete r; });
}

int32_t TextureLoadManager::NextImageId() { return TakeId(m_nextImageId); }

// From here on the list owns the request: Pump destroys it when it finishes, or FreeAll does.
void TextureLoadManager::QueueImage(ImageLoadRequest* r) {
  MutexGuard lock(m_mutex);
  m_images.Append(r);
}

// The pointer outlives the lock but not the request, so it is good only until Pump finishes and
// destroys it.
ImageLoadRequest* TextureLoadManager::FindRequest(int32_t id) {
  MutexGuard lock(m_mutex);
  for (ImageLoadRequest* r = m_images.head; r != nullptr; r = r->next) {
    if (r->id == id) return r;
  }
  return nullptr;
}

void TextureLoadManager::CancelImageTarget(int32_t target) {
  MutexGuard lock(m_mutex);
  for (ImageLoadRequest* r = m_images.head; r != nullptr; r = r->next) {
    // The request is only marked and stays queued, since a decode job may still be reading its
    // file data.
    if (r->target == target) r->targetDeleted = true;
  }
}

// Asks for a page to be loaded and uploaded, and says whether the caller may use it now. With
// countValid a known page is enough for true, even while its load is still pending; otherwise the
// page must be resident.
bool TextureLoadManager::RequestLoad(int32_t id, bool countValid, bool explicitLoad, bool synchronous, bool groupAware) {
  TexturePage* p = GR_Texture_Lookup(id);
  if (p == nullptr) return false;
  const bool residentBefore = Resident(p);
  // Pages outside the default group load on demand only when the call is explicit or
  // implicitLoading is on.
  if (!p->defaultGroup && !explicitLoad && !implicitLoading) return residentBefore || countValid;
  const bool async = !synchronous && asynchronous;
  const TextureGroup* g = TextureGroup_Get(p->group);
  // In a group that loads as a whole, asking for one page requests all of its pages.
  if (groupAware && g != nullptr && g->loadType == kTexGroupWhole) {
    if (g->allLoaded) return true;
    // A prefetch already queued for the group will bring the page, so no second one is started.
    if (HasGroupRequest(p->group, true)) return residentBefore || countValid;
    GroupLoadRequest* r = NewGroupRequest(p->group, true);
    RunGroup(r, async);
    if (r->state.load() == kGroupFinished) delete r;
    // The page is looked up again because a synchronous run may have loaded it just now.
    return Resident(GR_Texture_Lookup(id)) || residentBefore || countValid;
  }
  if (residentBefore) return true;
  if (HasPageRequest(id, true)) return residentBefore || countValid;
  PageLoadRequest* r = NewPageRequest(id, true);
  RunPage(r, async);
  if (r->state.load() == kPageFinished) FreePageRequest(r);
  return Resident(GR_Texture_Lookup(id)) || countValid;
}

// An asynchronous call returns true once the request is started, not when the pages are there. A
// synchronous call returns whether the group is loaded, and uploaded too when prefetching. False
// also comes back while a matching request is still queued.
bool TextureLoadManager::LoadGroup(int32_t index, bool prefetch, bool async) {
  TextureGroup* g = TextureGroup_Get(index);
  if (g == nullptr) {
    g_Console->Output("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", index);
    return false;
  }
  if (g->loadType == kTexGroupDefault) {
    g_Console->Output(
        "TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with texturegroup_load() - \"%s\" is of "
        "type Default\n",
        g->name);
    return true;
  }
  if (g->allLoaded && (!prefetch || g->allUploaded)) return true;
  if (HasGroupRequest(index, prefetch)) return false;
  // An explicit load retries pages that failed before.
  for (int32_t k = 0; k < g->pageCount; ++k) {
    if (TexturePage* p = GR_Texture_Lookup(g->pages[k])) p->loadFailed = 0;
  }
  GroupLoadRequest* r = NewGroupRequest(index, prefetch);
  RunGroup(r, async);
  // A queued request belongs to Pump from now on and must not be deleted here.
  const bool queued = r->state.load() != kGroupFinished;
  if (!queued) delete r;
  if (async) return true;
  return g->allLoaded && (!prefetch || g->allUploaded);
}

bool TextureLoadManager::LoadGroup(const char* name, bool prefetch, bool async) {
  const int32_t index = TextureGroup_FindByName(name);
  if (index < 0) {
    g_Console->Output("TextureLoadManager::LoadGroup(): Texture group %s not found\n", name != nullptr ? name : "");
    return false;
  }
  return LoadGroup(index, prefetch, async);
}

bool TextureLoadManager::UnloadGroup(int32_t index) {
  TextureGroup* g = TextureGroup_Get(index);
  if (g == nullptr) {
    g_Console->Output("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", index);
    return false;
  }
  if (g->loadType == kTexGroupDefault) {
    g_Console->Output("TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n", g->name);
    return false;
  }
  // The order matters: pending requests are cancelled first, or a later Pump would load the pages
  // again, and batched draws are flushed while their textures still exist.
  CancelGroup(index, true);
  Graphics::Flush();
  for (int32_t k = 0; k < g->pageCount; ++k) {
    if (GR_Texture_Lookup(g->pages[k]) != nullptr) GR_Texture_Free(g->pages[k]);
  }
  TextureGroup_UpdateStatus(index);
  return true;
}

bool TextureLoadManager::UnloadGroup(const char* name) {
  const int32_t index = TextureGroup_FindByName(name);
  if (index < 0) {
    g_Console->Output("TextureLoadManager::UnloadGroup(): Texture group %s not found\n", name != nullptr ? name : "");
    return false;
  }
  return UnloadGroup(index);
}

// Requests are only marked here. Their next step outside a running decode releases the data, and
// Pump then frees them.
void TextureLoadManager::CancelTexture(int32_t textureId, bool cascade) {
  MutexGuard lock(m_mutex);
  for (PageLoadRequest* r = m_pages.head; r != nullptr; r = r->next) {
    if (r->textureId == textureId) r->cancelled = true;
  }
  if (!cascade) return;
  // The page's group requests too, queued with or without a request for the
  // page itself: one left waiting for the page would wait for good.
  const TexturePage* p = GR_Texture_Lookup(textureId);
  // When the page is gone or carries no group, the group is searched for by the texture id
  // instead.
  const int32_t group = p != nullptr && p->group >= 0 ? p->group : TextureGroup_FindByTexture(textureId);
  if (group < 0) return;
  for (GroupLoadRequest* q = m_groups.head; q != nullptr; q = q->next) {
    if (q->group == group) q->cancelled = true;
  }
}

void TextureLoadManager::CancelGroup(int32_t group, bool cascade) {
  MutexGuard lock(m_mutex);
  for (GroupLoadRequest* q = m_groups.head; q != nullptr; q = q->next) {
    if (q->group == group) q->cancelled = true;
  }
  const TextureGroup* g = TextureGroup_Get(group);
  if (!cascade || g == nullptr) return;
  // Page requests are matched by texture id, so those made for a single page are cancelled along
  // with the ones the group started.
  for (PageLoadRequest* r = m_pages.head; r != nullptr; r = r->next) {
    for (int32_t k = 0; k < g->pageCount; ++k) {
      if (g->pages[k] == r->textureId) r->cancelled = true;
    }
  }
}

// Blocks until the page request has left kPageDecoding or is gone. Call it without holding
// m_mutex: OnDecoded needs the lock to move the state, and the wait would never end.
void TextureLoadManager::WaitForDecode(int32_t id, int64_t job) {
  auto decoding = [this, id] {
    MutexGuard lock(m_mutex);
    for (PageLoadRequest* r = m_pages.head; r != nullptr; r = r->next) {
      if (r->id == id) return r->state.load() == kPageDecoding;
    }
    return false;
  };
  while (decoding()) {
    // A job that is neither queued nor running has reported, unless the job
    // manager lost it: then nothing reads the data any more either.
    if (job < 0 || g_pJobManager == nullptr || g_pJobManager->IsJobComplete(job)) {
      MutexGuard lock(m_mutex);
      for (PageLoadRequest* r = m_pages.head; r != nullptr; r = r->next) {
        // The state is tested again under the lock, as the callback may have moved the request on
        // since the loop condition was checked.
        if (r->id == id && r->state.load() == kPageDecoding) r->state = kPageDecodeFailed;
      }
      return;
    }
    // One million nanoseconds, so the state is polled about once a millisecond.
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

void TextureLoadManager::WaitForImageDecodes() {
  // The decode jobs of image requests read their request's file data until
  // their callback moved the request on; those not started are taken back.
  auto decoding = [this](int64_t* job) {
    MutexGuard lock(m_mutex);
    for (ImageLoadRequest* r = m_images.head; r != nullptr; r = r->next) {
      if (r->decodeJob >= 0 && r->state.load() == kImageWaiting) {
        *job = r->decodeJob;
        return r;
      }
    }
    return static_cast<ImageLoadRequest*>(nullptr);
  };
  int64_t job = -1;
  // Each turn picks the first image request that still waits on a job, so the loop ends when none
  // is left.
  while (ImageLoadRequest* r = decoding(&job)) {
    if (g_pJobManager != nullptr) g_pJobManager->CancelJob(job);
    if (g_pJobManager == nullptr || g_pJobManager->IsJobComplete(job)) {
      MutexGuard lock(m_mutex);
      // Reported, or lost by the job manager: nothing reads the data any more.
      if (r->state.load() == kImageWaiting) r->state = kImageDecodeFailed;
      // Without a job number the search above no longer returns this request, which is what lets
      // the loop go on to the next one.
      r->decodeJob = -1;
      continue;
    }
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  // A multi-file load's decode jobs read its files: those not started are
  // taken back, the running ones waited for.
  std::vector<int64_t> jobs;
  {
    MutexGuard lock(m_mutex);
    for (ImageLoadRequest* r = m_images.head; r != nullptr; r = r->next) {
      jobs.insert(jobs.end(), r->perFileJobs.begin(), r->perFileJobs.end());
      // The job numbers are moved to a local list so that the lock is not held during the waits
      // below.
      r->perFileJobs.clear();
    }
  }
  for (int64_t j : jobs) {
    if (g_pJobManager == nullptr) break;
    g_pJobManager->CancelJob(j);
    while (!g_pJobManager->IsJobComplete(j)) {
      const timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
  }
}

void TextureLoadManager::FreeAll() {
  // A decode job reads its request's data until it reports. Those not started
  // are taken back first (each reports as failed at once), so none starts now;
  // the running ones are waited for, as long as they take.
  struct Decode {
    int32_t id;
    int64_t job;
  };
  // Ids and job numbers are copied instead of pointers, because the lock is let go before the
  // waiting starts. It has to be, as a cancelled job reports through OnDecoded, which takes the
  // same lock.
  std::vector<Decode> decodes;
  {
    MutexGuard lock(m_mutex);
    for (PageLoadRequest* r = m_pages.head; r != nullptr; r = r->next) {
      if (r->state.load() == kPageDecoding) decodes.push_back({r->id, r->decodeJob});
    }
  }
  if (g_pJobManager != nullptr) {
    for (const Decode& d : decodes) {
      if (d.job >= 0) g_pJobManager->CancelJob(d.job);
    }
  }
  for (const Decode& d : decodes) WaitForDecode(d.id, d.job);
  // Must come before the lists are taken apart, since image jobs read data owned by their
  // requests.
  WaitForImageDecodes();
  MutexGuard lock(m_mutex);
  while (m_pages.head != nullptr) {
    PageLoadRequest* r = m_pages.head;
    m_pages.head = r->next;
    FreePageRequest(r);
  }
  while (m_groups.head != nullptr) {
    GroupLoadRequest* r = m_groups.head;
    m_groups.head = r->next;
    delete r;
  }
  while (m_images.head != nullptr) {
    ImageLoadRequest* r = m_images.head;
    m_images.head = r->next;
    ImageLoadRequest::Destroy(r);
  }
  // The loops only moved the heads forward; this puts the rest of each list back to empty too.
  m_pages = {};
  m_groups = {};
  m_images = {};
}

bool GR_Texture_RequestLoad(int32_t id, bool countValid, bool explicitLoad, bool synchronous, bool groupAware) {
  // Without a manager no load is started and none is created; the answer comes from the page as it
  // stands.
  if (!TextureLoadManager::Exists()) {
    const TexturePage* p = GR_Texture_Lookup(id);
    return p != nullptr && (countValid || Resident(p));
  }
  return TextureLoadManager::Get().RequestLoad(id, countValid, explicitLoad, synchronous, groupAware);
}
