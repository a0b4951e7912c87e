// The multi-file part of an image request: its files fetched (the save area at
// once, the bundle through the asynchronous file interface), a job that waits
// for the fetches, the decode jobs of the files that are images, and the job
// that waits for those. Jobs and callbacks name their request by id and find it
// under the loader's mutex: the request may be gone by the time they run.
#include "runtime/gfx/image_request_files.h"

#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/image_kind.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/input/loadsave_file.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/mutex.h"

namespace {

// What a file callback or job is given: its request and file.
struct FileRef {
  int32_t id;
  int32_t file;
};

// The request a callback or job names, with the mutex held by the caller.
ImageLoadRequest* Find(int32_t id) { return TextureLoadManager::Get().FindRequest(id); }

void StoreFile(ImageLoadRequest* r, int32_t file, uint8_t* data, uint32_t size) {
  if (r == nullptr || file < 0 || size_t(file) >= r->perFileData.size() || r->perFileData[size_t(file)] != nullptr) {
    MemoryManager::Free(data);
    return;
  }
  r->perFileData[size_t(file)] = data;
  r->perFileSizes[size_t(file)] = data != nullptr ? size : 0;
}

void OnFileRead(char* data, size_t size, void* user) {
  auto* ref = static_cast<FileRef*>(user);
  {
    MutexGuard lock(TextureLoadManager::Get().Lock());
    ImageLoadRequest* r = Find(ref->id);
    StoreFile(r, ref->file, reinterpret_cast<uint8_t*>(data), uint32_t(size));
    if (r != nullptr) --r->pending;
  }
  delete ref;
}

void FetchFile(ImageLoadRequest* r, int32_t file) {
  const char* name = r->fileNames[size_t(file)].c_str();
  if (LoadSave_SaveFileExists(name)) {
    size_t size = 0;
    uint8_t* data = reinterpret_cast<uint8_t*>(LoadSave_ReadSaveFile(name, &size));
    StoreFile(r, file, data, uint32_t(size));
    --r->pending;
    return;
  }
  auto* ref = new FileRef{r->id, file};
  if (!LoadSave_BundleFileExists(name) || !LoadSave_LoadFileAsync(name, OnFileRead, ref)) {
    delete ref;
    --r->pending;  // found nowhere: nothing to wait for
  }
}

// The state after the fetches: decode the files, or hand them over as they are.
int32_t AfterFetch(const ImageLoadRequest* r) { return r->decode ? kImageDecode : kImageHandOver; }

// A job dropped before it ran (shutdown) ends its request in `state`.
void EndWith(void* user, int32_t state) {
  auto* id = static_cast<int32_t*>(user);
  {
    MutexGuard lock(TextureLoadManager::Get().Lock());
    if (ImageLoadRequest* r = Find(*id)) r->state = state;
  }
  delete id;
}
void CancelWait(void* user) { EndWith(user, kImageFetchFailed); }
void CancelDecodesDone(void* user) { EndWith(user, kImageDecodeFailed); }

// Re-queued while fetches are outstanding rather than holding a worker.
void WaitForFetches(void* user) {
  auto* id = static_cast<int32_t*>(user);
  MutexGuard lock(TextureLoadManager::Get().Lock());
  ImageLoadRequest* r = Find(*id);
  if (r == nullptr) {
    delete id;
    return;
  }
  if (r->pending.load() <= 0) {
    r->state = AfterFetch(r);
    delete id;
    return;
  }
  if (g_pJobManager == nullptr || g_pJobManager->AddJob(WaitForFetches, CancelWait, id, -1, nullptr, 0, false) < 0) {
    r->state = kImageFetchFailed;
    delete id;
  }
}

void OnFileDecoded(uint8_t* pixels, int32_t width, int32_t height, void* user) {
  auto* ref = static_cast<FileRef*>(user);
  {
    MutexGuard lock(TextureLoadManager::Get().Lock());
    ImageLoadRequest* r = Find(ref->id);
    const auto file = size_t(ref->file);
    if (r != nullptr && file < r->perFilePixels.size() && r->perFilePixels[file] == nullptr && pixels != nullptr) {
      r->perFilePixels[file] = pixels;
      r->perFileWidths[file] = width;
      r->perFileHeights[file] = height;
    } else {
      Image_FreePixels(pixels);
    }
  }
  delete ref;
}

// One decode job for a file that is an image; false when it is none or its job
// could not be queued.
bool QueueDecode(ImageLoadRequest* r, int32_t file, int32_t token) {
  const uint8_t* data = r->perFileData[size_t(file)];
  const uint32_t size = r->perFileSizes[size_t(file)];
  auto* ref = new FileRef{r->id, file};
  int64_t job = -1;
  bool queued = false;
  switch (Image_Recognise(data, size)) {
    case ImageKind::GIF: queued = GIF_QueueDecode(data, size, OnFileDecoded, ref, token, false, &job); break;
    case ImageKind::PNG: queued = PNG_QueueDecode(data, size, OnFileDecoded, ref, token, false, &job); break;
    case ImageKind::QOIF:
    case ImageKind::QOZ2: queued = QOIF_QueueDecode(data, size, OnFileDecoded, ref, token, false, &job); break;
    case ImageKind::JPEG: queued = JPEG_QueueDecode(data, size, OnFileDecoded, ref, token, false, &job); break;
    default: break;
  }
  if (!queued) {
    delete ref;
    return false;
  }
  r->perFileJobs.push_back(job);
  return true;
}

// Runs once every decode job under the request's token has reported.
void DecodesDone(void* user) {
  auto* id = static_cast<int32_t*>(user);
  {
    MutexGuard lock(TextureLoadManager::Get().Lock());
    if (ImageLoadRequest* r = Find(*id)) {
      r->perFileJobs.clear();
      r->state = kImageHandOver;
    }
  }
  delete id;
}

// Stops the request when it has nothing to do; true when it may go on.
bool MayGoOn(ImageLoadRequest* r) {
  if (r->cancelled) {
    r->state = kImageCancelled;
  } else if (r->targetDeleted) {
    r->state = kImageTargetDeleted;
  } else if (r->owner == nullptr || r->fileCount <= 0) {
    r->state = kImageNoTarget;
  } else {
    return true;
  }
  return false;
}

}  // namespace

void ImageLoadRequest_SetFiles(ImageLoadRequest* r, void* owner, const std::string& directory,
                               const std::vector<std::string>& names) {
  r->owner = owner;
  r->directory = directory;
  r->fileNames.clear();
  for (const std::string& name : names) r->fileNames.push_back(directory + name);
  r->fileCount = int32_t(r->fileNames.size());
  r->state = kImageFetch;
}

void ImageRequest_Fetch(ImageLoadRequest* r) {
  if (!MayGoOn(r)) return;
  const auto n = size_t(r->fileCount);
  r->perFileData.assign(n, nullptr);
  r->perFileSizes.assign(n, 0);
  r->perFilePixels.assign(n, nullptr);
  r->perFileWidths.assign(n, -1);
  r->perFileHeights.assign(n, -1);
  r->pending = r->fileCount;
  for (int32_t i = 0; i < r->fileCount; ++i) FetchFile(r, i);
  r->state = kImageFetching;
  auto* id = new int32_t(r->id);
  if (g_pJobManager == nullptr) {
    // No workers to wait on: the fetches have all answered by now.
    WaitForFetches(id);
  } else if (g_pJobManager->AddJob(WaitForFetches, CancelWait, id, -1, nullptr, 0, false) < 0) {
    delete id;
    r->state = kImageFetchFailed;
  }
}

void ImageRequest_Decode(ImageLoadRequest* r) {
  if (!MayGoOn(r)) return;
  if (g_pJobManager == nullptr) {
    // No workers: each image is decoded here and now.
    for (size_t i = 0; i < size_t(r->fileCount); ++i) {
      if (r->perFileData[i] == nullptr || r->perFilePixels[i] != nullptr) continue;
      int32_t w = -1, h = -1;
      r->perFilePixels[i] = Image_Decode(r->perFileData[i], r->perFileSizes[i], &w, &h, false);
      r->perFileWidths[i] = w, r->perFileHeights[i] = h;
    }
    r->state = kImageHandOver;
    return;
  }
  int32_t token = g_pJobManager->CreateTaskToken();
  for (int32_t i = 0; i < r->fileCount; ++i) {
    if (r->perFileData[size_t(i)] != nullptr && r->perFileSizes[size_t(i)] > 0) QueueDecode(r, i, token);
  }
  g_pJobManager->ReleaseTaskToken(token);
  r->state = kImageDecoding;
  auto* id = new int32_t(r->id);
  if (g_pJobManager->AddJob(DecodesDone, CancelDecodesDone, id, -1, &token, 1, false) < 0) {
    delete id;
    r->state = kImageDecodeFailed;
  }
}

void ImageRequest_FreeFiles(ImageLoadRequest* r) {
  MemoryManager::Free(r->atlasData);
  MemoryManager::Free(r->jsonData);
  r->atlasData = r->jsonData = nullptr;
  for (uint8_t* data : r->perFileData) MemoryManager::Free(data);
  for (uint8_t* pixels : r->perFilePixels) Image_FreePixels(pixels);
  r->perFileData.clear();
  r->perFilePixels.clear();
}
