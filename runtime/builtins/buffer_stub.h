// Buffers as the native-extension interface reaches them. Stub until buffers
// land: there are no buffers, so every lookup fails.
#pragma once

#include <cstdint>

class IBuffer;

// A new buffer's index, or -1 (always -1 here).
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// The buffer at an index, or null.
IBuffer* Buffer_Get(int32_t index);
void Buffer_Delete(int32_t index);
// The buffer's data, bytes in use and read/write position.
uint8_t* IBuffer_Data(IBuffer* buffer);
int32_t IBuffer_UsedSize(IBuffer* buffer);
int32_t IBuffer_Position(IBuffer* buffer);
// Copies size bytes to the offset (growing a grow buffer when grow is set,
// wrapping when wrap is set); the end offset.
int32_t IBuffer_CopyFromMemory(IBuffer* buffer, const void* data, int32_t size, int32_t offset, bool grow, bool wrap);
