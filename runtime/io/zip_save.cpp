// zip_create, zip_add_file and zip_save. A save runs as a pipeline: every source
// file is loaded asynchronously into its own buffer; after the last load a
// worker job writes the archive into work buffer B (copied over A); a main-
// thread job saves A asynchronously; its completion posts the Save-Load event.
// The zip object sits in the collector's root container for the whole save, and
// every buffer the save uses has its use count raised so scripts cannot delete
// it underneath. Every failure ends in one event with status -1.
#include <cstdint>

#include "runtime/data/buffer_async.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/input/async_queue.h"
#include "runtime/io/zip_archive.h"
#include "runtime/io/builtins/zip_builtins.h"
#include "runtime/io/zip_file.h"
#include "runtime/platform/console.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/gc_containers.h"

namespace {

void PostResult(QkZipFile* zip, int32_t status) {
  Async_PostEvent(CreateDsMap(2, "id", double(zip->m_saveId), nullptr, "status", double(status), nullptr),
                  kEventSaveLoad);
}

void DropUse(int32_t index) {
  IBuffer* b = Buffer_Get(index);
  if (b == nullptr) return;
  if (--b->useCount < 0) g_Console->Output("Decrementing buffer ref count to less than zero\n");
}

void DropEntryUses(QkZipFile* zip) {
  for (int32_t i = 0; i < zip->m_entryCount; ++i) DropUse(zip->m_entries[i].buffer);
}

// The end of a save: the flag cleared and the object free to be collected.
void EndSave(QkZipFile* zip) {
  zip->m_saving.store(0);
  GCRootContainer_Remove(zip);
}

// A failed save, after its loads: the event, every use count given back.
void FailSave(QkZipFile* zip, bool entriesHeld) {
  PostResult(zip, -1);
  DropUse(zip->m_bufferA);
  DropUse(zip->m_bufferB);
  if (entriesHeld) DropEntryUses(zip);
  EndSave(zip);
}

// Queues a job; without a job manager (tools, some tests) the job runs at once.
bool QueueJob(JobFunction fn, QkZipFile* zip, bool mainThread) {
  if (g_pJobManager == nullptr) {
    fn(zip);
    return true;
  }
  return g_pJobManager->AddJob(fn, nullptr, zip, -1, nullptr, 0, mainThread) >= 0;
}

int32_t ZipSave_OnWritten(HTTP_REQ_CONTEXT* entry, void*, int32_t*) {
  auto* c = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(entry);
  AsyncFileNode* node = c->nodes;
  auto* zip = node != nullptr ? static_cast<QkZipFile*>(node->userData) : nullptr;
  if (zip == nullptr) return 0;
  bool failed = c->fileStatus == 0;
  if (failed) {
    g_Console->Output("Couldn't write file: %s\n", node->name);
    if (Buffer_Get(zip->m_bufferA) != nullptr) {
      DropUse(zip->m_bufferA);
    } else {
      g_Console->Output("Couldn't write file: %s - buffer %d no longer exists\n", node->name, zip->m_bufferA);
    }
  } else {
    for (AsyncFileNode* n = node; n != nullptr; n = n->next) {
      if (Buffer_Get(n->buffer) != nullptr) {
        DropUse(n->buffer);
      } else {
        g_Console->Output("File %s written, but buffer %d no longer exists\n", n->name, n->buffer);
        failed = true;
      }
    }
  }
  if (failed) zip->m_status.store(-1);
  PostResult(zip, zip->m_status.load());
  EndSave(zip);
  return 0;
}

// Main thread: the archive in A goes to its file; the sources and B are let go.
void ZipSave_StartWrite(void* data) {
  auto* zip = static_cast<QkZipFile*>(data);
  DropEntryUses(zip);
  DropUse(zip->m_bufferB);
  // The save takes a copy of the bytes; A's use stays raised until the completion.
  const int32_t id = Buffer_SaveAsync(zip->m_bufferA, zip->m_outputPath, 0, -1, ZipSave_OnWritten, zip, 0, false,
                                      nullptr);
  if (id < 0) {
    g_Console->Output("Unable to start job to write zip file %s\n", zip->m_outputPath);
    zip->m_status.store(-1);
    PostResult(zip, -1);
    DropUse(zip->m_bufferA);
    EndSave(zip);
  }
}

// Main thread: a build that failed on the worker ends here, where the event
// map, the use counts and the root container may be touched.
void ZipSave_FinishFailedBuild(void* data) { FailSave(static_cast<QkZipFile*>(data), true); }

// Worker thread: the archive is written into B and copied over A. It works on
// the buffer objects the save holds (their use counts keep them alive): the
// buffer table belongs to the main thread, which may grow it meanwhile.
void ZipSave_BuildArchive(void* data) {
  auto* zip = static_cast<QkZipFile*>(data);
  IBuffer* a = zip->m_bufferAObject;
  IBuffer* b = zip->m_bufferBObject;
  if (a == nullptr || b == nullptr) {
    g_Console->Output("Couldn't save buffers for zip: %s\n", zip->m_outputPath);
    zip->m_status.store(-1);
  }
  if (zip->m_status.load() == 0) {
    ZipArchive* archive = ZipArchive_OpenBuffer(a, 0, nullptr, b);
    if (archive == nullptr) {
      g_Console->Output("Couldn't start creation of zip: %s\n", zip->m_outputPath);
      zip->m_status.store(-1);
    } else {
      for (int32_t i = 0; i < zip->m_entryCount; ++i) {
        IBuffer* source = zip->m_entries[i].bufferObject;
        if (source == nullptr) continue;
        ZipSource* bytes = ZipSource_FromMemory(archive, source->Data(), source->usedSize, false);
        // A name already in the archive drops this entry; the save goes on.
        if (bytes != nullptr && ZipArchive_Add(archive, zip->m_entries[i].destination, bytes) < 0)
          ZipSource_Free(bytes);
      }
      if (ZipArchive_Close(archive) < 0) {
        ZipArchive_Free(archive);
        g_Console->Output("Couldn't finish creation of zip: %s\n", zip->m_outputPath);
        zip->m_status.store(-1);
      }
    }
  }
  if (zip->m_status.load() == 0) {
    if (!QueueJob(ZipSave_StartWrite, zip, true)) {
      g_Console->Output("Unable to start job to write zip file %s\n", zip->m_outputPath);
      zip->m_status.store(-1);
      QueueJob(ZipSave_FinishFailedBuild, zip, true);
    }
    return;
  }
  QueueJob(ZipSave_FinishFailedBuild, zip, true);
}

int32_t ZipSave_OnFileLoaded(HTTP_REQ_CONTEXT* entry, void*, int32_t*) {
  auto* c = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(entry);
  AsyncFileNode* node = c->nodes;
  if (node == nullptr) {
    g_Console->Output("Couldn't load file <unknown> to add to zip\n");
    return 0;
  }
  auto* zip = static_cast<QkZipFile*>(node->userData);
  bool failed = c->fileStatus == 0;
  if (failed) {
    if (zip != nullptr) {
      g_Console->Output("Couldn't load file: %s to add to zip: %s\n", node->name, zip->m_outputPath);
    } else {
      g_Console->Output("Couldn't load file: %s to add to zip\n", node->name);
    }
  }
  if (Buffer_Get(node->buffer) == nullptr) {
    g_Console->Output("Couldn't load file: %s, as buffer %d no longer exists\n", node->name, node->buffer);
    failed = true;
  }
  if (zip == nullptr) return 0;
  if (failed) zip->m_status.store(-1);
  if (zip->m_pending.fetch_sub(1) - 1 != 0) return 0;
  if (zip->m_status.load() == 0) {
    if (QueueJob(ZipSave_BuildArchive, zip, false)) return 0;
    zip->m_status.store(-1);
  }
  FailSave(zip, true);
  return 0;
}

bool IsString(const RValue* args, int index) { return RValue_Kind(&args[index]) == VALUE_STRING; }

}  // namespace

void F_ZipCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  int32_t level = 0;
  if (argc > 0) {
    level = QkGetInt32(args, 0);
    if (uint32_t(level) > 9) {
      g_Console->Output(
          "zip_create() - compression level must be between 0 and 9 but specified value was %d - reverting to "
          "default\n",
          level);
      level = 0;
    }
  }
  RValue_Free(&result);
  result.obj = new QkZipFile(level);
  result.flags = 0;
  result.kind = VALUE_OBJECT;
}

void F_ZipAddFile(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (argc < 3) {
    Code_Error("zip_add_file() - wrong number of arguments passed to function");
    return;
  }
  QkZipFile* zip = ZipFile_FromValue(&args[0]);
  if (zip == nullptr) {
    Code_Error("zip_add_file() - first argument should be zip file object");
    return;
  }
  if (!IsString(args, 1)) {
    Code_Error("zip_add_file() - second argument should be path to destination location in zip file");
    return;
  }
  if (!IsString(args, 2)) {
    Code_Error("zip_add_file() - third argument should be path to source file");
    return;
  }
  if (zip->m_saving.load() != 0) {
    Code_Error("zip_add_file() - can't add new file as specified zip file is currently being saved");
    return;
  }
  if (zip->AddEntry(QkGetString(args, 1), QkGetString(args, 2))) RValue_SetReal(&result, 0);
}

void F_ZipSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Buffer_InAsyncGroup()) {
    Code_Error("zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    return;
  }
  if (argc != 2) {
    Code_Error("zip_save() - wrong number of arguments passed to function");
    return;
  }
  QkZipFile* zip = ZipFile_FromValue(&args[0]);
  if (zip == nullptr) {
    Code_Error("zip_save() - first argument should be zip file object");
    return;
  }
  if (!IsString(args, 1)) {
    Code_Error("zip_save() - second argument should be output path");
    return;
  }
  if (zip->m_saving.load() != 0) {
    Code_Error("zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
    return;
  }
  GCRootContainer_Add(zip);
  MemoryManager::Free(zip->m_outputPath);
  zip->m_outputPath = Memory_StrDup(QkGetString(args, 1));
  zip->m_saving.store(1);
  zip->m_status.store(0);
  // The pair of an earlier save is no longer needed.
  QkZipFile::DeleteOwnBuffer(&zip->m_bufferA, &zip->m_bufferAObject);
  QkZipFile::DeleteOwnBuffer(&zip->m_bufferB, &zip->m_bufferBObject);
  zip->m_bufferA = Buffer_Create(0, BUFFER_GROW, 1);
  zip->m_bufferB = Buffer_Create(0, BUFFER_GROW, 1);
  zip->m_bufferAObject = Buffer_Get(zip->m_bufferA);
  zip->m_bufferBObject = Buffer_Get(zip->m_bufferB);
  if (zip->m_bufferAObject == nullptr || zip->m_bufferBObject == nullptr) {
    QkZipFile::DeleteOwnBuffer(&zip->m_bufferA, &zip->m_bufferAObject);
    QkZipFile::DeleteOwnBuffer(&zip->m_bufferB, &zip->m_bufferBObject);
    EndSave(zip);
    Code_Error("zip_save() - couldn't create buffer for output zip");
    return;
  }
  for (int32_t i = 0; i < zip->m_entryCount; ++i)
    QkZipFile::DeleteOwnBuffer(&zip->m_entries[i].buffer, &zip->m_entries[i].bufferObject);
  ++zip->m_bufferAObject->useCount;
  ++zip->m_bufferBObject->useCount;
  zip->m_pending.store(zip->m_entryCount);
  int32_t queued = 0;
  for (int32_t i = 0; i < zip->m_entryCount; ++i) {
    QkZipEntry& e = zip->m_entries[i];
    e.buffer = Buffer_Create(0, BUFFER_GROW, 1);
    e.bufferObject = Buffer_Get(e.buffer);
    const int32_t id = e.bufferObject == nullptr
                           ? -1
                           : Buffer_LoadAsync(e.buffer, e.source, 0, -1, ZipSave_OnFileLoaded, zip, 0, false, nullptr);
    if (id < 0) {
      zip->m_pending.fetch_sub(1);
      QkZipFile::DeleteOwnBuffer(&e.buffer, &e.bufferObject);
      continue;
    }
    if (i == 0) zip->m_saveId = id;
    ++queued;
  }
  if (queued > 0) {
    RValue_SetReal(&result, zip->m_saveId);
    return;
  }
  DropUse(zip->m_bufferA);
  DropUse(zip->m_bufferB);
  EndSave(zip);
}
