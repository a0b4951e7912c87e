// Vertex data without the builder: vertex buffers made from or overwritten by
// the bytes of a byte buffer, or overwritten by another vertex buffer's
// vertices. The bytes come from scripts, so every offset and length is checked
// against both blocks before anything is copied.
#include <algorithm>
#include <cstring>

#include "runtime/builtins/builtin_support.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/builtins/vertex_builtins.h"
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

// The smallest block asked for at creation. Two vertices of 12 bytes need 24, but the buffer is
// created with 256.
constexpr uint32_t kMinimumCapacity = 256;

IBuffer* ByteBuffer(const RValue* args, int index) {
  return Buffer_Get(QkGetRefValue(args, index, kRefTagBuffer, false));
}

// The state after a copy: finished, as vertex_end leaves it.
void Finish(VertexBuffer* vb, const VertexFormat* format) {
  // Both kinds of progress are cleared, the checked writers' mask and the fast writers' counter,
  // so a vertex that was half written is abandoned.
  vb->writtenMask = 0;
  // With -1 here the buffer counts as not begun, and the writers refuse or ignore it until it is
  // begun again.
  vb->activeFormat = -1;
  vb->elementCounter = 0;
  vb->elementsPerVertex = format->elementCount;
}

// A partial vertex at the end is not counted: 50 bytes at a stride of 12 give 4. A stride of zero
// or less gives 0 instead of a division by zero.
int32_t WholeVertices(uint64_t bytes, int32_t stride) { return stride > 0 ? int32_t(bytes / uint64_t(stride)) : 0; }

// Copies `count` bytes of the buffer from `offset` into `to`: a wrapping buffer
// wraps around its size, any other stops at its end (the rest stays zero).
void CopyOut(const IBuffer* b, int64_t offset, uint8_t* to, uint64_t count) {
  const uint64_t size = b->size;
  // An empty buffer must leave here, since the wrapping branch takes remainders by size.
  if (size == 0 || b->data == nullptr || count == 0) return;
  if (b->type == BUFFER_WRAP) {
    // The remainder is taken twice because C++ keeps the sign of the offset. With a size of 10 and
    // an offset of -3, the first gives -3, adding 10 gives 7, and the second keeps 7 in range.
    uint64_t at = uint64_t(((offset % int64_t(size)) + int64_t(size)) % int64_t(size));
    for (uint64_t done = 0; done < count;) {
      // Each round copies up to the end of the buffer and the next starts at its beginning. With a
      // size of 10, a start of 7 and 12 bytes wanted, the rounds copy 3 and then 9.
      const uint64_t n = std::min(count - done, size - at);
      std::memcpy(to + done, b->data + at, n);
      done += n;
      at = 0;
    }
    return;
  }
  // The clamp keeps from at or below size, so size - from cannot wrap around to a huge unsigned
  // count. A negative offset reads from the start, one past the end copies nothing.
  const uint64_t from = uint64_t(std::clamp<int64_t>(offset, 0, int64_t(size)));
  std::memcpy(to, b->data + from, std::min(count, size - from));
}

void CreateFromBuffer(RValue& result, int argc, const RValue* args, bool ext) {
  const char* prefix = ext ? "vertex_create_buffer_from_buffer_ext:" : "vertex_create_buffer_from_buffer:";
  // Set first, so that each error return below leaves a reference with index -1; the real slot
  // replaces it only on the last line.
  Result_SetRef(result, kVertexBufferRefTag, -1);
  if (argc != (ext ? 4 : 2)) {
    Code_Error("%s Illegal argument count", prefix);
    return;
  }
  const IBuffer* b = ByteBuffer(args, 0);
  if (b == nullptr) {
    Code_Error("%s specified buffer doesn't exists", prefix);
    return;
  }
  const VertexFormat* format = VertexFormat_Find(VertexFormat_Arg(args, 1));
  if (format == nullptr) {
    Code_Error("%s specified vertex format doesn't exist", prefix);
    return;
  }
  const int32_t offset = ext ? QkGetInt32(args, 2) : 0;
  const int32_t count = ext ? QkGetInt32(args, 3) : -1;
  // The plain form arrives here as offset 0 and count -1, and the ext form given those same
  // numbers acts alike. A negative count with another offset is not whole: it counts as 0 vertices
  // and makes an empty buffer.
  const bool whole = offset == 0 && count < 0;
  // Both factors are widened before the product, so two large 32-bit numbers cannot overflow it.
  // The limit is tested on the next line, before the value is narrowed to 32 bits.
  const uint64_t bytes = whole ? b->size : uint64_t(std::max(count, 0)) * uint64_t(std::max(format->vertexSize, 0));
  const int32_t slot = bytes <= UINT32_MAX ? VertexBuffer_Create(std::max<uint32_t>(uint32_t(bytes), kMinimumCapacity)) : -1;
  VertexBuffer* vb = VertexBuffer_Get(slot);
  if (vb == nullptr || !VertexBuffer_Resize(vb, uint32_t(bytes))) {
    // The slot was created but could not be sized, so it is given back before the error.
    if (vb != nullptr) VertexBuffer_Delete(slot);
    Code_Error("%s could not create vertex buffer", prefix);
    return;
  }
  // Zeroed because CopyOut may fill less than asked. Ten vertices of 12 bytes from a fixed buffer
  // of 50 bytes take those 50, and the other 70 stay zero.
  if (bytes > 0) std::memset(vb->data, 0, bytes);
  CopyOut(b, offset, vb->data, bytes);
  vb->submitFormat = format->handle;
  vb->writeOffset = uint32_t(bytes);
  // With an explicit count the vertices are counted as asked for, including those that are only
  // zeros; with the whole buffer, only complete vertices count.
  vb->vertexCount = whole ? WholeVertices(bytes, format->vertexSize) : std::max(count, 0);
  Finish(vb, format);
  Result_SetRef(result, kVertexBufferRefTag, slot);
}

BUILTIN(F_VertexCreateBufferFromBuffer) { CreateFromBuffer(result, argc, args, false); }
BUILTIN(F_VertexCreateBufferFromBufferExt) { CreateFromBuffer(result, argc, args, true); }

// Whether a byte position of a vertex lies at a word of one of its elements.
bool AtElementWord(const VertexFormat* format, int64_t position) {
  // Needs a vertexSize above zero, which the caller tests first. Take a 24-byte vertex with three
  // floats at 0, a colour at 12 and two floats at 16: position 40 falls at 16, a word of the last
  // element, and is accepted, while 30 falls at 6, which is no multiple of 4, and is refused.
  const int64_t at = position % format->vertexSize;
  for (int32_t i = 0; i < format->elementCount; ++i) {
    const VertexElement& e = format->elements[i];
    const int64_t into = at - e.offset;
    if (into >= 0 && into < VertexFormat_TypeSize(e.type) && into % 4 == 0) return true;
  }
  return false;
}

BUILTIN(F_VertexUpdateBufferFromBuffer) {
  constexpr const char* kPrefix = "vertex_update_buffer_from_buffer:";
  if (argc < 3 || argc > 5) {
    Code_Error("%s Illegal argument count", kPrefix);
    return;
  }
  VertexBuffer* vb = VertexBuffer_Get(VertexBuffer_Arg(args, 0));
  if (vb == nullptr) {
    Code_Error("%s Vertex Buffer index is out of range", kPrefix);
    return;
  }
  const int32_t destination = QkGetInt32(args, 1);
  if (destination < 0) {
    Code_Error("%s destination offset must be a positive number", kPrefix);
    return;
  }
  const IBuffer* b = ByteBuffer(args, 2);
  if (b == nullptr) {
    Code_Error("%s specified buffer doesn't exists", kPrefix);
    return;
  }
  const int32_t source = argc > 3 ? QkGetInt32(args, 3) : 0;
  if (source < 0) {
    Code_Error("%s source offset must be a positive number", kPrefix);
    return;
  }
  if (vb->frozen) {
    Code_Error("%s cannot update a frozen vertex buffer", kPrefix);
    return;
  }
  // The layout is that of submitFormat, so a buffer that has not been given a format yet cannot be
  // updated this way.
  const VertexFormat* format = VertexFormat_Find(vb->submitFormat);
  if (format == nullptr) {
    Code_Error("%s unknown vertex buffer format", kPrefix);
    return;
  }
  const int32_t asked = argc > 4 ? QkGetInt32(args, 4) : -1;
  // A source offset past the buffer's end leaves nothing to copy.
  const int64_t available = std::max<int64_t>(int64_t(b->size) - source, 0);
  // A negative length asks for everything after the source offset. For a buffer of 100 bytes read
  // from 40, that is 60; asking for 20 gives 20, and asking for 90 gives 60. A wrapping buffer
  // does not wrap here.
  const int64_t length = std::min<int64_t>(available, asked < 0 ? int64_t(b->size) : asked);
  // Nothing to copy is not an error. The stride test must stay ahead of AtElementWord, which
  // divides by it.
  if (length <= 0 || format->vertexSize <= 0) return;
  if (!AtElementWord(format, destination)) {
    Code_Error("%s destination offset must be aligned to a vertex element", kPrefix);
    return;
  }
  const int64_t end = destination + length;
  // The end must fall on an element word too. At a stride of 12, 50 bytes written at 0 end at
  // position 2 of a vertex and are refused.
  if (!AtElementWord(format, end)) {
    Code_Error("%s destination size must be aligned to a vertex element", kPrefix);
    return;
  }
  // The block grows only when the copy passes its capacity. If it cannot grow, the call ends with
  // the buffer's contents and counts as they were.
  if (end > UINT32_MAX || (end > vb->capacity && !VertexBuffer_Resize(vb, uint32_t(end)))) return;
  std::memcpy(vb->data + destination, b->data + source, size_t(length));
  // Taking the larger value means that overwriting the middle of a buffer never shortens it.
  vb->writeOffset = std::max(vb->writeOffset, uint32_t(end));
  vb->vertexCount = std::max(vb->vertexCount, WholeVertices(uint64_t(end), format->vertexSize));
  Finish(vb, format);
}

BUILTIN(F_VertexUpdateBufferFromVertex) {
  constexpr const char* kPrefix = "vertex_update_buffer_from_vertex:";
  if (argc < 3 || argc > 5) {
    Code_Error("%s Illegal argument count", kPrefix);
    return;
  }
  VertexBuffer* dest = VertexBuffer_Get(VertexBuffer_Arg(args, 0));
  if (dest == nullptr) {
    Code_Error("%s destination vertex buffer index is out of range", kPrefix);
    return;
  }
  const int32_t index = QkGetInt32(args, 1);
  if (index < 0) {
    Code_Error("%s destination vertex index must be a positive number", kPrefix);
    return;
  }
  const VertexBuffer* src = VertexBuffer_Get(VertexBuffer_Arg(args, 2));
  if (src == nullptr) {
    Code_Error("%s source vertex buffer index is out of range", kPrefix);
    return;
  }
  if (src == dest) {
    Code_Error("%s source and destination cannot be the same vertex buffer", kPrefix);
    return;
  }
  if (dest->frozen) {
    Code_Error("%s destination vertex buffer cannot be frozen", kPrefix);
    return;
  }
  if (src->frozen) {
    Code_Error("%s source vertex buffer cannot be frozen", kPrefix);
    return;
  }
  const VertexFormat* format = VertexFormat_Find(src->submitFormat);
  if (format == nullptr) {
    Code_Error("%s unknown source vertex buffer format", kPrefix);
    return;
  }
  const VertexFormat* destFormat = VertexFormat_Find(dest->submitFormat);
  // A destination without a format (-1) accepts any source. Otherwise the layouts are compared,
  // not the handles, so two formats built separately with equal elements match; a destination
  // whose format no longer exists is refused.
  if (dest->submitFormat != -1 && (destFormat == nullptr || !destFormat->Equals(*format))) {
    Code_Error("%s source and destination vertex buffers must use the same vertex format", kPrefix);
    return;
  }
  const int32_t first = argc > 3 ? QkGetInt32(args, 3) : 0;
  if (first < 0) {
    Code_Error("%s source first vertex must be a positive number", kPrefix);
    return;
  }
  const int32_t asked = argc > 4 ? QkGetInt32(args, 4) : -1;
  const int64_t stride = format->vertexSize;
  // Only vertices the source holds in its block are copied.
  const int64_t held = std::min<int64_t>(src->vertexCount, stride > 0 ? int64_t(src->capacity) / stride : 0);
  const int64_t count = asked < 0 ? src->vertexCount : asked;
  // Whichever is shorter: what the source has left after first, or what was asked for. With 10
  // vertices of 16 bytes held, first 6 and 8 asked for, that is min(64, 128) = 64 bytes. A first
  // past the end makes it negative, and a stride of zero makes it 0, so the division by stride
  // below is not reached.
  const int64_t length = std::min((held - first) * stride, count * stride);
  if (length <= 0) return;
  // Computed in 64 bits because stride is. Those 64 bytes written at index 2 end at 96.
  const int64_t end = length + index * stride;
  if (end > UINT32_MAX || (end > dest->capacity && !VertexBuffer_Resize(dest, uint32_t(end)))) return;
  std::memmove(dest->data + index * stride, src->data + first * stride, size_t(length));
  // A destination that had no format takes over the source's, so later updates have a layout to
  // compare with.
  dest->submitFormat = dest->submitFormat != -1 ? dest->submitFormat : format->handle;
  dest->writeOffset = std::max(dest->writeOffset, uint32_t(end));
  // The end is a whole number of strides here, so the division is exact: 96 / 16 makes at least 6
  // vertices.
  dest->vertexCount = std::max(dest->vertexCount, int32_t(end / stride));
  Finish(dest, format);
}

// The two update builtins are registered with -1 and test for 3 to 5 arguments themselves, as
// their last two are optional.
const BuiltinRow kRows[] = {
    {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2},
    {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4},
    {"vertex_update_buffer_from_buffer", F_VertexUpdateBufferFromBuffer, -1},
    {"vertex_update_buffer_from_vertex", F_VertexUpdateBufferFromVertex, -1},
};

}  // namespace

BuiltinGroup VertexTransfer_Builtins() { return BuiltinGroup_Of(kRows); }
