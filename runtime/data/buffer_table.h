// The process-wide buffer table: scripts and the engine name buffers by their
// slot index. The table grows only (32 slots, then doubling) and a new buffer
// takes the lowest free slot. "Buffer_Alloc" guards reservation and deletion;
// lookups take no lock.
#pragma once

#include <cstdint>

#include "runtime/data/buffer.h"
#include "runtime/value/rvalue.h"

class Mutex;

// Buffer reference tag.
constexpr int32_t kRefTagBuffer = 0x08000001;

// The buffer of an index, or null (outside the table, free or reserved).
IBuffer* Buffer_Get(int32_t index);
// The table's capacity (the bound of buffer references).
int32_t Buffer_Capacity();
// The slot array (for the reference getter's emptiness check).
void** Buffer_Slots();
// Reserves the lowest free slot (the table grows when none is free); -1 when
// memory is refused.
int32_t Buffer_AllocSlot();
// Stores a buffer in a reserved slot (null releases the reservation).
void Buffer_StoreSlot(int32_t index, IBuffer* buffer);
// Size, kind (0..4) and alignment; an unknown kind raises the unknown-type
// error and gives -1 (no slot stays taken).
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// A fast buffer copies the bytes in (position at the end); other kinds are made
// over the memory (freed with the buffer when `owns`), position 0. The used
// size is the size.
int32_t Buffer_CreateFromMemory(void* data, int32_t size, bool owns, int32_t type, int32_t alignment);
// Takes a slot for a buffer object made elsewhere; -1 (the object deleted) when
// the table cannot grow.
int32_t Buffer_Adopt(IBuffer* buffer);
// Deletes the buffer of a slot whatever its use count; the slot becomes free.
void Buffer_Delete(int32_t index);
// Every buffer (shutdown).
void Buffer_DeleteAll();
// Non-empty slots; *highest the highest one (-1 when none), *capacity the table's.
int32_t Buffer_CountLive(int32_t* highest, int32_t* capacity);
// IBuffer::Write on a buffer; "Illegal Buffer Index %d" and -1 for a bad index.
// Compiled game code calls this for every field of its network messages.
int32_t Buffer_WriteValue(int32_t index, int32_t type, const RValue* value);
// IBuffer::WriteBlock(1, ...) on a buffer; the same error for a bad index.
int32_t Buffer_WriteRaw(int32_t index, const void* bytes, int32_t count);

// What the native-extension interface reads of a buffer: its bytes, the used
// size and the position.
inline uint8_t* IBuffer_Data(IBuffer* buffer) { return buffer->data; }
inline int32_t IBuffer_UsedSize(IBuffer* buffer) { return int32_t(buffer->usedSize); }
inline int32_t IBuffer_Position(IBuffer* buffer) { return int32_t(buffer->position); }
// Copies size bytes to the offset (a grow buffer grows when grow is set, the
// buffer wraps when wrap is set); the end offset, or -1.
inline int32_t IBuffer_CopyFromMemory(IBuffer* buffer, const void* data, int32_t size, int32_t offset, bool grow,
                                      bool wrap) {
  return IBuffer::CopyFromMemory(buffer, data, size, 0, size, offset, grow, wrap, false);
}

// "Buffer_Alloc" (made by the registrar, or on first use).
Mutex& Buffer_AllocMutex();
