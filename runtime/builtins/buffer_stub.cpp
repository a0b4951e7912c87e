// Stub: no buffers exist until buffers land.
#include "runtime/builtins/buffer_stub.h"

int32_t Buffer_Create(int32_t, int32_t, int32_t) { return -1; }
IBuffer* Buffer_Get(int32_t) { return nullptr; }
void Buffer_Delete(int32_t) {}
uint8_t* IBuffer_Data(IBuffer*) { return nullptr; }
int32_t IBuffer_UsedSize(IBuffer*) { return 0; }
int32_t IBuffer_Position(IBuffer*) { return 0; }
// Copies nothing: the offset comes back unchanged, as the end of a copy of zero bytes would be, so
// a caller's running position does not advance.
int32_t IBuffer_CopyFromMemory(IBuffer*, const void*, int32_t, int32_t offset, bool, bool) { return offset; }
