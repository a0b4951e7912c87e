// Filling a buffer with a repeated value, and copies between buffers: whole
// ranges (with growth and wrapping) and strided elements.
#include <algorithm>
#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_encode.h"

void IBuffer::Fill(int32_t offset, int32_t rangeSize, int32_t t, const RValue* value, int32_t stride, bool zeroGaps) {
  if (size == 0 || data == nullptr || t < BUFFER_U8 || t > BUFFER_TEXT) return;
  BufferEncoded e;
  if (!Buffer_EncodeValue(t, value, &e, true) || e.n == 0) return;
  const bool wraps = type == BUFFER_WRAP;
  // A negative range means the buffer's whole size. On a wrap buffer the length isn't cut at the
  // end, so the fill goes on from byte 0.
  int64_t length = rangeSize < 0 ? int64_t(size) : rangeSize;
  int64_t start = offset;
  if (wraps) {
    start = ((start % size) + size) % size;
  } else {
    if (start < 0 || start >= int64_t(size)) return;
    length = std::min<int64_t>(length, int64_t(size) - start);
  }
  // A stride shorter than the value cuts each copy to the stride, so neighbours don't overlap: a
  // 4-byte value with stride 2 writes its first two bytes each time.
  const int64_t copy = stride > 0 ? std::min<int64_t>(e.n, stride) : e.n;
  if (length < copy) return;
  const int64_t a = alignment;
  auto alignUp = [a](int64_t p) { return (p + a - 1) / a * a; };
  // Takes positions that may run past the end and wraps them byte by byte, so the loop below can
  // count upwards without wrapping. Null bytes write zeros.
  auto put = [&](int64_t at, const uint8_t* bytes, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
      const int64_t p = wraps ? (at + i) % size : at + i;
      data[p] = bytes != nullptr ? bytes[i] : 0;
      Touch(p + 1);
    }
  };
  auto gap = [&](int64_t from, int64_t to) {
    if (zeroGaps && to > from) put(from, nullptr, to - from);
  };
  const int64_t end = start + length;
  int64_t pos = start;
  // A stride counts from the start as given; without one, each copy begins at the next multiple of
  // the alignment.
  int64_t next = stride > 0 ? start : alignUp(start);
  // A copy goes wherever a whole one still fits; the bytes between copies are gaps.
  while (end - pos >= copy) {
    // Alignment can push the next copy past the end although enough bytes remain. With alignment
    // 4, a 2-byte value, start 0 and length 9, copies land at 0 and 4; the one at 8 would end at
    // 10, so bytes 6 to 8 become the last gap.
    if (next + copy > end) {
      gap(pos, end);
      break;
    }
    gap(pos, next);
    put(next, e.p, copy);
    pos = next + copy;
    next = stride > 0 ? next + stride : alignUp(pos);
  }
}

void IBuffer::CopyTo(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset,
                     bool limitToUsed) {
  if (destination == nullptr || data == nullptr) return;
  if (limitToUsed) {
    const uint64_t available = uint64_t(int64_t(usedSize) - std::min<int64_t>(sourceOffset, usedSize));
    // A negative count turns into a huge unsigned one, so the available bytes decide. This test
    // only chooses between copying and not copying; the count is passed on as given.
    if (std::min<uint64_t>(uint32_t(count), available) == 0) return;
  }
  CopyFromMemory(destination, data, int32_t(size), sourceOffset, count, destinationOffset,
                 destination->type == BUFFER_GROW || destination->size == 0, destination->type == BUFFER_WRAP,
                 type == BUFFER_WRAP);
}

void Buffer_CopyStride(IBuffer* source, int32_t sourceOffset, int32_t size, int32_t sourceStride, int32_t count,
                       IBuffer* destination, int32_t destinationOffset, int32_t destinationStride) {
  if (size <= 0 || count <= 0 || source->size == 0) return;
  int64_t so = sourceOffset;
  int64_t dof = destinationOffset;
  // A negative offset counts back from the end on every buffer type: -1 in a 16-byte buffer is
  // byte 15.
  if (so < 0) so = ((so % source->size) + source->size) % source->size;
  if (dof < 0) {
    if (destination->size == 0) return;
    dof = ((dof % destination->size) + destination->size) % destination->size;
  }
  if (destination->type == BUFFER_GROW) {
    // The furthest end is that of the last element, or of the first when the destination stride is
    // negative. Offset 0, size 4, stride 8 and count 3 need 4 + 16 = 20 bytes.
    const int64_t needed = std::max(dof + size, dof + size + int64_t(destinationStride) * (count - 1));
    if (needed > int64_t(destination->size) && needed <= INT32_MAX) destination->Resize(int32_t(needed));
  }
  // A byte outside its buffer wraps on a wrap buffer and ends the copy otherwise.
  auto place = [](const IBuffer* b, int64_t index, int64_t* at) {
    if (index >= 0 && index < int64_t(b->size)) {
      *at = index;
      return true;
    }
    if (b->type != BUFFER_WRAP || b->size == 0) return false;
    *at = ((index % b->size) + b->size) % b->size;
    return true;
  };
  // Bytes are placed one at a time, so the copy can stop inside an element; what was written
  // before that stays.
  for (int64_t i = 0; i < count; ++i) {
    for (int64_t j = 0; j < size; ++j) {
      int64_t from = 0;
      int64_t to = 0;
      if (!place(source, so + i * sourceStride + j, &from) || !place(destination, dof + i * destinationStride + j, &to)) {
        return;
      }
      destination->data[to] = source->data[from];
      if (uint32_t(to) + 1 > destination->usedSize) destination->usedSize = uint32_t(to) + 1;
    }
  }
}
