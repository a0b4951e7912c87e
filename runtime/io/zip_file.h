// The zip-file script object (object kind 28) that zip_create makes: the list of
// files to put in an archive and the state of its save.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/value/qk_object.h"

class IBuffer;

struct QkZipEntry {
  char* destination;  // name inside the archive (owned)
  char* source;       // file to load (owned)
  int32_t buffer;     // the loaded source's buffer, -1 when none
  IBuffer* bufferObject;  // what `buffer` held when made, so a reused index is never deleted
};

class QkZipFile : public QkObjectBase {
 public:
  explicit QkZipFile(int32_t level);
  // Frees the names and deletes the buffers this object made (still its own).
  ~QkZipFile() override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;

  // Appends an entry (copies of both names); false when memory is refused.
  bool AddEntry(const char* destination, const char* source);
  // Deletes a buffer this object made, unless its index now holds another buffer.
  static void DeleteOwnBuffer(int32_t* index, IBuffer** object);

  int32_t m_saveId = -1;
  int32_t m_level;
  int32_t m_entryCount = 0;
  QkZipEntry* m_entries = nullptr;
  std::atomic<int32_t> m_pending{0};
  std::atomic<uint8_t> m_saving{0};
  char* m_outputPath = nullptr;
  int32_t m_bufferA = -1;
  int32_t m_bufferB = -1;
  IBuffer* m_bufferAObject = nullptr;
  IBuffer* m_bufferBObject = nullptr;
  std::atomic<int32_t> m_status{0};
};

// The zip file held by a value, or null.
QkZipFile* ZipFile_FromValue(const RValue* value);
