// Buffer files: the raw bytes of a buffer slice, no header. Saves replace the
// save-area file as a whole (a failed save leaves the old file); loads look in
// the save area first, then the bundle.
#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_ranges.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"

bool Buffer_ReadWholeFile(const char* name, uint8_t** bytes, int32_t* length) {
  *bytes = nullptr;
  *length = 0;
  if (name == nullptr || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) {
    return false;
  }
  size_t size = 0;
  char* data = nullptr;
  if (LoadSave_SaveFileExists(name)) {
    data = LoadSave_ReadSaveFile(name, &size);
  } else if (LoadSave_BundleFileExists(name)) {
    data = LoadSave_ReadBundleFile(name, &size);
  }
  if (data == nullptr) return false;
  if (size > size_t(INT32_MAX)) {
    MemoryManager::Free(data);
    return false;
  }
  *bytes = reinterpret_cast<uint8_t*>(data);
  *length = int32_t(size);
  return true;
}

bool IBuffer::Save(const char* name, int32_t offset, int32_t sliceSize) {
  const BufferSlice slice = Buffer_UsedSlice(this, offset, sliceSize);
  return LoadSave_WriteSaveFile(name, slice.length > 0 ? data + slice.start : nullptr, slice.length);
}

bool IBuffer::LoadFile(const char* name, int32_t sourceOffset, int32_t count, int32_t destinationOffset) {
  uint8_t* bytes = nullptr;
  int32_t length = 0;
  if (!Buffer_ReadWholeFile(name, &bytes, &length)) return false;
  CopyFromMemory(this, bytes, length, sourceOffset, count, destinationOffset, type == BUFFER_GROW || size == 0,
                 type == BUFFER_WRAP, false);
  MemoryManager::Free(bytes);
  return true;
}
