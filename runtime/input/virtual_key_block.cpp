#include "runtime/input/virtual_key_block.h"

#include <vector>

#include "runtime/data/buffer.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/value/arguments.h"
#include "runtime/value/rvalue.h"

namespace {

constexpr int32_t kBlockMarker = 854;
// Two s16 and ten s32 a slot.
constexpr int64_t kSlotBytes = 2 * 2 + 10 * 4;

bool Put(IBuffer* buffer, int32_t type, int32_t v) {
  RValue value;
  RValue_SetReal(&value, v);
  return buffer->Write(type, &value) == kBufferOk;
}

// False at the buffer's end.
bool Take(IBuffer* buffer, int32_t type, int32_t* v) {
  RValue value;
  RValue_SetReal(&value, 0);
  const bool read = buffer->Read(type, &value) == kBufferOk;
  *v = read ? Real_ToInt32(RValue_ToReal(&value)) : 0;
  RValue_Free(&value);
  return read;
}

}  // namespace

bool VirtualKey_Save(IBuffer* buffer) {
  if (buffer == nullptr) return false;
  const VirtualKey* keys = VirtualKey_Table();
  bool fit = Put(buffer, BUFFER_S32, kBlockMarker) && Put(buffer, BUFFER_S32, kVirtualKeyCount);
  for (int32_t i = 0; i < kVirtualKeyCount && fit; ++i) {
    const VirtualKey k = keys != nullptr ? keys[i] : VirtualKey{0, int16_t(i), 0, 0, 0, 0, 0, 0, {0, 0}, 0, 0};
    fit = Put(buffer, BUFFER_S16, k.flags) && Put(buffer, BUFFER_S16, k.index);
    for (int32_t field : {k.x1, k.y1, k.x2, k.y2, k.width, k.height, k.reserved[0], k.reserved[1], k.key, k.button}) {
      fit = fit && Put(buffer, BUFFER_S32, field);
    }
  }
  return fit;
}

bool VirtualKey_Load(IBuffer* buffer) {
  if (buffer == nullptr) return false;
  int32_t marker = 0;
  int32_t count = 0;
  if (!Take(buffer, BUFFER_S32, &marker) || marker != kBlockMarker) return false;
  if (!Take(buffer, BUFFER_S32, &count) || count < 0) return false;
  // A count the rest of the buffer cannot hold is damage, not a size to allocate.
  const int64_t left = int64_t(buffer->size) - int64_t(buffer->position);
  if (int64_t(count) * kSlotBytes > left) return false;
  // Read whole before anything is replaced, so a short block leaves the table as
  // it was. Slots past the table's are read past.
  std::vector<VirtualKey> keys;
  keys.reserve(size_t(count < kVirtualKeyCount ? count : kVirtualKeyCount));
  for (int32_t k = 0; k < count; ++k) {
    VirtualKey key{};
    int32_t flags = 0;
    int32_t index = 0;
    bool read = Take(buffer, BUFFER_S16, &flags) && Take(buffer, BUFFER_S16, &index);
    for (int32_t* field : {&key.x1, &key.y1, &key.x2, &key.y2, &key.width, &key.height, &key.reserved[0],
                           &key.reserved[1], &key.key, &key.button}) {
      read = read && Take(buffer, BUFFER_S32, field);
    }
    if (!read) return false;
    key.flags = int16_t(flags);
    key.index = int16_t(index);
    if (k < kVirtualKeyCount) keys.push_back(key);
  }
  VirtualKey_Restore(keys.data(), int32_t(keys.size()));
  return true;
}
