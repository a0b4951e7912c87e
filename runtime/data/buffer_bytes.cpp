// Raw byte movement: position-based byte reads and writes, the scratch-string
// helpers, and copies from memory blocks with growth and wrapping.
#include <algorithm>
#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/string_helpers.h"

namespace {

// The result lies in [0, m) for a negative x too, where % alone keeps the sign: Mod(-3, 10) is (-3
// + 10) % 10 = 7. m must be above 0.
int64_t Mod(int64_t x, int64_t m) { return ((x % m) + m) % m; }

// The part both copies share once the destination is settled: one copy, or
// pieces around the ends of whichever side wraps. `touch` sees each piece.
template <class Touch>
int32_t CopyPieces(uint8_t* dst, int64_t dstLength, const uint8_t* src, int64_t srcLength, int64_t s, int64_t c,
                   int64_t d, bool wrapDst, bool wrapSrc, Touch touch) {
  // Neither side crosses an end here, so one memmove does; it allows overlap, since CopyTo can
  // name the same buffer on both sides. A count of 0 copies nothing but still touches and returns
  // d.
  if (!wrapDst && !wrapSrc) {
    if (c > 0) std::memmove(dst + d, src + s, size_t(c));
    touch(d, d + c);
    return int32_t(d + c);
  }
  int64_t remaining = c;
  while (remaining > 0) {
    // Each piece stops at the nearest of three ends: the count, the destination, the source. With
    // a destination of 10 bytes, d = 8, c = 5 and a long source, the pieces are 2 and 3 bytes and
    // the result is 3.
    const int64_t piece = std::min({remaining, dstLength - d, srcLength - s});
    std::memmove(dst + d, src + s, size_t(piece));
    touch(d, d + piece);
    d = (d + piece) % dstLength;
    s = (s + piece) % srcLength;
    remaining -= piece;
  }
  return int32_t(d);
}

// Source side of both copies: the offset and count, and whether it wraps.
bool SettleSource(int64_t length, int64_t* s, int64_t* c, bool* wrap) {
  // A negative count means the whole source length, not the rest after the offset. With length 10
  // and offset 4, a plain source then cuts it to 6 bytes, while a wrapping one gives all 10,
  // starting at byte 4.
  if (*c < 0) *c = length;
  if (*wrap) {
    *s = Mod(*s, length);
    *wrap = *s + *c > length;
  } else {
    *s = std::clamp<int64_t>(*s, 0, length - 1);
    *c = std::min(*c, length - *s);
  }
  return true;
}

// Destination side without growth; false when nothing can be copied.
bool SettleDestination(int64_t length, int64_t* d, int64_t* c, bool* wrap) {
  // Must come first: Mod below divides by the length.
  if (length <= 0) return false;
  // A wrapping destination never cuts the count, so a count longer than the buffer goes round and
  // overwrites its own first bytes. The flag is cleared when the range ends before the buffer
  // does, which lets CopyPieces take its single copy.
  if (*wrap) {
    *d = Mod(*d, length);
    *wrap = *d + *c > length;
    return true;
  }
  *d = std::max<int64_t>(*d, 0);
  if (*d >= length) return false;
  *c = std::min(*c, length - *d);
  return true;
}

}  // namespace

// Returns the destination offset just past the last byte, or -1 when the copy is refused. The
// source is settled first because its final count decides how far the buffer has to grow.
int32_t IBuffer::CopyFromMemory(IBuffer* buffer, const void* source, int32_t sourceLength, int32_t sourceOffset,
                                int32_t count, int32_t destinationOffset, bool grow, bool wrapDestination,
                                bool wrapSource) {
  if (buffer == nullptr || source == nullptr || sourceLength <= 0 || sourceOffset >= sourceLength) return -1;
  int64_t s = sourceOffset;
  int64_t c = count;
  int64_t d = destinationOffset;
  SettleSource(sourceLength, &s, &c, &wrapSource);
  // `grow` counts only for a grow buffer; another type given the flag takes the plain path below.
  if (grow && buffer->type == BUFFER_GROW) {
    d = std::max<int64_t>(d, 0);
    // The sum is taken in 64 bits, and an end that GrowTo's 32-bit argument can't hold is refused
    // before anything changes.
    if (d + c > INT32_MAX) return -1;
    buffer->GrowTo(int32_t(d + c));
    wrapDestination = false;
    // Memory refused: what still fits.
    if (!SettleDestination(buffer->size, &d, &c, &wrapDestination) && c > 0) return -1;
  } else if (!SettleDestination(buffer->size, &d, &c, &wrapDestination)) {
    return -1;
  }
  if (buffer->data == nullptr) return c > 0 ? -1 : int32_t(d);
  return CopyPieces(buffer->data, buffer->size, static_cast<const uint8_t*>(source), sourceLength, s, c, d,
                    wrapDestination, wrapSource, [buffer](int64_t, int64_t end) { buffer->Touch(end); });
}

// The same copy between plain memory blocks, without growth. A source offset past the end is not
// refused here: unless the source wraps, it is clamped, so offset 9 in a 4-byte source copies byte
// 3 alone.
int32_t Buffer_CopyMemory(void* destination, int32_t destinationLength, const void* source, int32_t sourceLength,
                          int32_t sourceOffset, int32_t count, int32_t destinationOffset, bool wrapDestination,
                          bool wrapSource) {
  if (destination == nullptr || source == nullptr || destinationLength <= 0 || sourceLength <= 0) return -1;
  int64_t s = sourceOffset;
  int64_t c = count;
  int64_t d = destinationOffset;
  SettleSource(sourceLength, &s, &c, &wrapSource);
  if (!SettleDestination(destinationLength, &d, &c, &wrapDestination)) return -1;
  return CopyPieces(static_cast<uint8_t*>(destination), destinationLength, static_cast<const uint8_t*>(source),
                    sourceLength, s, c, d, wrapDestination, wrapSource, [](int64_t, int64_t) {});
}

// Returns bytes, not elements, and moves the position by as many.
int32_t IBuffer::WriteBytes(const void* source, int32_t count, int32_t elementSize) {
  const int64_t n = int64_t(count) * elementSize;
  if (source == nullptr || n <= 0) return 0;
  const auto* src = static_cast<const uint8_t*>(source);
  if (type == BUFFER_WRAP) {
    if (size == 0) return 0;
    // The position may stand at or past the end, so it is reduced before `size - position` is
    // taken.
    position %= size;
    int64_t done = 0;
    while (done < n) {
      const int64_t piece = std::min<int64_t>(n - done, size - position);
      std::memcpy(data + position, src + done, size_t(piece));
      // The end is passed on before the position wraps; afterwards a piece that reaches the
      // buffer's end would report 0. With size 10, position 8 and 5 bytes, the calls get 10 and
      // then 3.
      Touch(int64_t(position) + piece);
      position = uint32_t((position + piece) % size);
      done += piece;
    }
    return int32_t(n);
  }
  int64_t end = int64_t(position) + n;
  if (type == BUFFER_GROW && end <= INT32_MAX) GrowTo(int32_t(end));
  // Reached with no room when the buffer can't grow or growth failed. The test also keeps the
  // unsigned `size - position` below from going under zero; a partly fitting write is cut.
  if (position >= size) return 0;
  const int64_t written = std::min<int64_t>(n, size - position);
  std::memcpy(data + position, src, size_t(written));
  position += uint32_t(written);
  Touch(position);
  return int32_t(written);
}

// Reads up to the buffer's size, not its used size. A wrap buffer fills the whole request,
// repeating itself if need be: 10 bytes from a 4-byte buffer at position 0 leave the position at
// 2. Other types return a short count and leave the rest of the destination as it was.
int32_t IBuffer::ReadBytes(void* destination, int32_t count, int32_t elementSize) {
  const int64_t n = int64_t(count) * elementSize;
  if (destination == nullptr || n <= 0 || size == 0) return 0;
  auto* dst = static_cast<uint8_t*>(destination);
  if (type == BUFFER_WRAP) {
    position %= size;
    int64_t done = 0;
    while (done < n) {
      const int64_t piece = std::min<int64_t>(n - done, size - position);
      std::memcpy(dst + done, data + position, size_t(piece));
      position = uint32_t((position + piece) % size);
      done += piece;
    }
    return int32_t(n);
  }
  if (position >= size) return 0;
  const int64_t read = std::min<int64_t>(n, size - position);
  std::memcpy(dst, data + position, size_t(read));
  position += uint32_t(read);
  return int32_t(read);
}

int32_t IBuffer::WriteString(const char* text) {
  // A null text writes the empty string.
  RValue_Free(&scratch);
  RValue_SetString(&scratch, text != nullptr ? text : "");
  const int32_t result = Write(BUFFER_STRING, &scratch);
  RValue_Free(&scratch);
  RValue_SetUndefined(&scratch);
  return result;
}

// The text is duplicated because the scratch value that holds it is freed before the return; the
// copy belongs to the caller. Null means that the read left no string.
char* IBuffer::ReadString() {
  RValue_Free(&scratch);
  RValue_SetUndefined(&scratch);
  Read(BUFFER_STRING, &scratch);
  char* copy = nullptr;
  if (RValue_Kind(&scratch) == VALUE_STRING) {
    copy = Memory_StrDup(scratch.str != nullptr && scratch.str->text != nullptr ? scratch.str->text : "");
  }
  RValue_Free(&scratch);
  RValue_SetUndefined(&scratch);
  return copy;
}
