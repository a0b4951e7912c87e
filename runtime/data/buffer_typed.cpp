// Typed access to standard buffers: alignment, wrapping, the thirteen data
// types' encodings, reads, writes, peeks, pokes, seeks and block writes.
#include <algorithm>
#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_encode.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/string_helpers.h"

// ---- Half precision ---------------------------------------------------------

uint16_t Buffer_EncodeHalf(double value) {
  // Works on the binary32 bits: the exponent bias falls from 127 to 15 (a difference of 112) and
  // the mantissa loses its low 13 bits. For 1.0, e is 127 and m is 0, so h is 15 * 1024 = 0x3C00.
  const float f = float(value);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  const uint32_t sign = (bits >> 31) << 15;
  const uint32_t e = (bits >> 23) & 0xFF;
  uint32_t m = bits & 0x7FFFFF;
  // Round half away from zero at the tenth mantissa bit.
  if (m & 0x1000) m += 0x2000;
  uint32_t h;
  // The NaN test reads `bits`, since the rounding above may already have changed m.
  if (e == 255 && (bits & 0x400000)) {
    h = 0x7E00;
  } else if (e >= 143) {
    // An exponent of 143 means 65536 or more, beyond the largest finite half, so it becomes
    // infinity.
    h = 0x7C00;
  } else if (e < 113) {
    // Too small for a normal half: the implicit leading one is made explicit and shifted into the
    // subnormal range. 2^-15 has e = 112, so the shift is 14 and h is 0x200. From a shift of 24
    // on, no bit is left.
    const uint32_t shift = (113 - e) + 13;
    h = shift >= 24 ? 0 : (m | 0x800000) >> shift;
  } else if (m >= 0x800000) {
    // Rounding carried out of the mantissa, so the result is the next exponent with a zero
    // mantissa. Just below 2.0, e is 127 and h becomes 16 * 1024 = 0x4000, which is 2.0; at e =
    // 142 the same step gives infinity.
    h = (e - 111) * 1024;
  } else {
    h = ((e - 112) * 1024) | (m >> 13);
  }
  return uint16_t(sign | h);
}

double Buffer_DecodeHalf(uint16_t half) {
  const uint32_t sign = uint32_t(half >> 15) << 31;
  const uint32_t e = (half >> 10) & 0x1F;
  uint32_t m = half & 0x3FF;
  uint32_t bits;
  if (e == 0) {
    if (m == 0) {
      bits = sign;
    } else {
      // A subnormal: normalised into binary32.
      uint32_t exponent = 113;
      // Shifts until the leading one reaches bit 10, lowering the exponent each time. The smallest
      // half, m = 1, takes ten shifts and ends at exponent 103, which is 2^-24.
      while ((m & 0x400) == 0) {
        m <<= 1;
        --exponent;
      }
      bits = sign | (exponent << 23) | ((m & 0x3FF) << 13);
    }
  } else if (e == 31) {
    // Infinity and NaN keep the all-ones exponent; a nonzero mantissa carries over, so NaN stays
    // NaN.
    bits = sign | 0x7F800000 | (m << 13);
  } else {
    bits = sign | ((e + 112) << 23) | (m << 13);
  }
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return double(f);
}

namespace {

using Encoded = BufferEncoded;

}  // namespace

// Fixed-size types are copied into e->bytes, while text is only pointed at and must outlive the
// use of `e`. The put helper leaves e->p alone, yet the writers read through it, so p must already
// point at the bytes on entry; do not reuse an `e` that has held text. False means an unknown type
// or a null string.
bool Buffer_EncodeValue(int32_t type, const RValue* value, BufferEncoded* e, bool fillForm) {
  auto put = [e](const void* src, int n) {
    std::memcpy(e->bytes, src, size_t(n));
    e->n = n;
  };
  switch (type) {
    case BUFFER_U8:
    case BUFFER_S8: {
      // Signed and unsigned share one encoding, the low byte: -1 and 255 both store 0xFF. Only
      // Decode tells them apart.
      const uint8_t v = uint8_t(QkGetInt32(value, 0));
      put(&v, 1);
      return true;
    }
    case BUFFER_U16: {
      // With fillForm the unsigned types take the signed conversion, then reinterpret the bits.
      const uint16_t v = uint16_t(fillForm ? uint32_t(QkGetInt32(value, 0)) : QkGetUint32(value, 0));
      put(&v, 2);
      return true;
    }
    case BUFFER_S16: {
      const uint16_t v = uint16_t(QkGetInt32(value, 0));
      put(&v, 2);
      return true;
    }
    case BUFFER_U32: {
      const uint32_t v = fillForm ? uint32_t(QkGetInt32(value, 0)) : QkGetUint32(value, 0);
      put(&v, 4);
      return true;
    }
    case BUFFER_S32: {
      const int32_t v = QkGetInt32(value, 0);
      put(&v, 4);
      return true;
    }
    case BUFFER_F16: {
      const uint16_t v = Buffer_EncodeHalf(QkGetReal(value, 0));
      put(&v, 2);
      return true;
    }
    case BUFFER_F32: {
      const float v = QkGetFloat(value, 0);
      put(&v, 4);
      return true;
    }
    case BUFFER_F64: {
      const double v = QkGetReal(value, 0);
      put(&v, 8);
      return true;
    }
    case BUFFER_BOOL: {
      const uint8_t v = QkGetBool(value, 0) ? 1 : 0;
      put(&v, 1);
      return true;
    }
    case BUFFER_U64: {
      const int64_t v = RValue_ToInt64(value);
      put(&v, 8);
      return true;
    }
    case BUFFER_STRING:
    case BUFFER_TEXT: {
      const char* text = QkGetString(value, 0);
      if (text == nullptr) return false;
      e->p = reinterpret_cast<const uint8_t*>(text);
      // A string's terminator is counted and a text's is not: "abc" takes 4 bytes as BUFFER_STRING
      // and 3 as BUFFER_TEXT.
      e->n = int64_t(std::strlen(text)) + (type == BUFFER_STRING ? 1 : 0);
      return true;
    }
    default:
      return false;
  }
}

namespace {

bool Encode(int32_t type, const RValue* value, Encoded* e) { return Buffer_EncodeValue(type, value, e, false); }

// This setter and the next overwrite `out` without releasing what it held, which is why Read and
// Peek call RValue_Free before decoding.
void SetInt32(RValue* out, int32_t v) {
  out->bits = 0;
  out->i32 = v;
  out->flags = 0;
  out->kind = VALUE_INT32;
}

void SetInt64(RValue* out, int64_t v) {
  out->i64 = v;
  out->flags = 0;
  out->kind = VALUE_INT64;
}

// The value of n little-endian bytes of a fixed-size type.
void Decode(int32_t type, const uint8_t* b, RValue* out) {
  switch (type) {
    case BUFFER_U8: SetInt32(out, b[0]); return;
    case BUFFER_S8: SetInt32(out, int8_t(b[0])); return;
    case BUFFER_BOOL: SetInt32(out, b[0]); return;
    case BUFFER_U16: {
      uint16_t v;
      std::memcpy(&v, b, 2);
      SetInt32(out, v);
      return;
    }
    case BUFFER_S16: {
      int16_t v;
      std::memcpy(&v, b, 2);
      SetInt32(out, v);
      return;
    }
    case BUFFER_U32: {
      uint32_t v;
      std::memcpy(&v, b, 4);
      // An unsigned 32-bit value can exceed int32, so it is returned as int64: 0xFFFFFFFF reads as
      // 4294967295, not -1.
      SetInt64(out, v);
      return;
    }
    case BUFFER_S32: {
      int32_t v;
      std::memcpy(&v, b, 4);
      SetInt32(out, v);
      return;
    }
    case BUFFER_F16: {
      uint16_t v;
      std::memcpy(&v, b, 2);
      RValue_SetReal(out, Buffer_DecodeHalf(v));
      return;
    }
    case BUFFER_F32: {
      float v;
      std::memcpy(&v, b, 4);
      RValue_SetReal(out, v);
      return;
    }
    case BUFFER_F64: {
      double v;
      std::memcpy(&v, b, 8);
      RValue_SetReal(out, v);
      return;
    }
    case BUFFER_U64: {
      int64_t v;
      std::memcpy(&v, b, 8);
      SetInt64(out, v);
      return;
    }
    default:
      return;
  }
}

// The text from `start` to the first NUL or the end of `limit` bytes.
void SetStringFrom(RValue* out, const uint8_t* start, uint32_t limit, uint32_t* length) {
  const void* nul = std::memchr(start, 0, limit);
  const uint32_t n = nul != nullptr ? uint32_t(static_cast<const uint8_t*>(nul) - start) : limit;
  // The text is copied out through a terminated view.
  auto* text = static_cast<char*>(MemoryManager::Alloc(size_t(n) + 1, __FILE__, __LINE__, false));
  if (text != nullptr) {
    std::memcpy(text, start, n);
    text[n] = '\0';
  }
  // If memory is refused the value is an empty string, but the length still reports the bytes
  // scanned, so Read moves past the text either way.
  RValue_SetString(out, text != nullptr ? text : "");
  MemoryManager::Free(text);
  *length = n;
}

// Keeps the position within int32_t, the type in which Seek returns it.
constexpr uint32_t kMaxPosition = 0x7FFFFFFF;

// The bytes of an encoded value at `to`: fixed sizes without a library call
// (every field of a network message goes through here).
void Store(uint8_t* to, const Encoded& e) {
  switch (e.n) {
    case 1: *to = e.p[0]; break;
    case 2: std::memcpy(to, e.p, 2); break;
    case 4: std::memcpy(to, e.p, 4); break;
    case 8: std::memcpy(to, e.p, 8); break;
    default:
      if (e.n > 0) std::memcpy(to, e.p, size_t(e.n));
      break;
  }
}

}  // namespace

// ---- Position ---------------------------------------------------------------

void IBuffer::AlignPosition() {
  // Rounds up the logical offset, which is the position plus wrapOffset, rather than the position
  // itself, so alignment carries on evenly across laps of a wrap buffer. With alignment 4 and
  // position 5, wrapOffset 0 gives 8, while wrapOffset 2 gives logical 8 and so position 6.
  if (alignment == 1) return;
  const uint64_t a = uint64_t(alignment);
  const uint64_t logical = (uint64_t(position) + wrapOffset + a - 1) & ~(a - 1);
  position = uint32_t(std::min<uint64_t>(logical - wrapOffset, kMaxPosition));
}

void IBuffer::ReduceWrap() {
  // Brings a position at or past the end back into the buffer and adds the skipped laps to
  // wrapOffset, modulo the alignment. With size 10, alignment 4 and position 12, one lap adds 10 %
  // 4 = 2 and the position becomes 2; 2 + 2 is still a multiple of 4, as 12 was.
  if (type != BUFFER_WRAP || size == 0 || position < size) return;
  const uint64_t laps = position / size;
  wrapOffset = uint32_t((wrapOffset + (laps % uint64_t(alignment)) * (size % uint32_t(alignment))) %
                        uint32_t(alignment));
  position %= size;
}

void IBuffer::AdvanceWrapped(uint32_t n) {
  // One byte at a time, as a wrap buffer moves past its end.
  for (uint32_t i = 0; i < n; ++i) {
    // Wraps on reaching the size, so a wrap buffer's position is back at 0 after its last byte
    // instead of resting at the end.
    if (++position == size) {
      wrapOffset = (wrapOffset + size) % uint32_t(alignment);
      position = 0;
    }
  }
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
  switch (base) {
    case BUFFER_SEEK_START:
      // Negative offsets become 0, but there is no upper bound here: the position may lie past the
      // end, and Read or Write deals with it later.
      position = uint32_t(std::max(offset, 0));
      wrapOffset = 0;
      break;
    case BUFFER_SEEK_END:
      // The offset counts backwards from the end: with size 100, an offset of 10 gives 90, and
      // anything over 100 gives 0.
      position = size - std::min(uint32_t(std::max(offset, 0)), size);
      wrapOffset = 0;
      break;
    case BUFFER_SEEK_RELATIVE: {
      // Summed in 64 bits, so large offsets cannot overflow before the clamp or the wrap below.
      int64_t p = int64_t(position) + offset;
      if (type != BUFFER_WRAP || size == 0) {
        position = uint32_t(std::clamp<int64_t>(p, 0, kMaxPosition));
        break;
      }
      const uint64_t a = uint64_t(alignment);
      const uint64_t s = size;
      if (p < 0) {
        // Each lap back moves the logical offset of byte 0 back by the size.
        const uint64_t laps = (uint64_t(-p) + s - 1) / s;
        // Subtracts the laps modulo the alignment without going negative. With size 10, alignment
        // 4 and p = -3, one lap back adds (4 - 2) % 4 = 2 to wrapOffset and p becomes 7.
        wrapOffset = uint32_t((wrapOffset + (laps % a) * ((a - s % a) % a)) % a);
        p += int64_t(laps * s);
      } else if (uint64_t(p) >= s) {
        const uint64_t laps = uint64_t(p) / s;
        wrapOffset = uint32_t((wrapOffset + (laps % a) * (s % a)) % a);
        p -= int64_t(laps * s);
      }
      position = uint32_t(p);
      break;
    }
    default:
      break;
  }
  return int32_t(position);
}

// ---- Typed access -----------------------------------------------------------

int32_t IBuffer::Write(int32_t t, const RValue* value) {
  // Aligning comes first because it can push the position past the end of a wrap buffer, which
  // ReduceWrap then folds back before the bounds check. The alignment stays in effect even if the
  // write is then refused.
  AlignPosition();
  ReduceWrap();
  if (position >= size && type != BUFFER_GROW) return kBufferNoFit;
  if (t < BUFFER_U8 || t > BUFFER_TEXT) return kBufferBadType;
  Encoded e;
  if (!Encode(t, value, &e)) return kBufferBadType;
  const int64_t end = int64_t(position) + e.n;
  if (end > int64_t(size)) {
    if (type == BUFFER_WRAP) {
      // The value crosses the end of a wrap buffer, so it goes in byte by byte, the rest landing
      // at the start.
      for (int64_t i = 0; i < e.n; ++i) {
        data[position] = e.p[i];
        AdvanceWrapped(1);
      }
      Touch(position);
      return kBufferOk;
    }
    if (type != BUFFER_GROW) return kBufferNoFit;
    if (end > int64_t(INT32_MAX)) return kBufferBadType;
    // Doubles until the value fits: size 10 with an end of 25 grows to 40. An empty buffer starts
    // from 4, since doubling 0 would never finish.
    int64_t grown = size == 0 ? 4 : size;
    while (grown < end) grown *= 2;
    Resize(int32_t(std::min<int64_t>(grown, INT32_MAX)));
    if (end > int64_t(size)) return kBufferNoFit;  // memory refused
  }
  Store(data + position, e);
  position = uint32_t(end);
  Touch(position);
  return kBufferOk;
}

int32_t IBuffer::Read(int32_t t, RValue* out) {
  RValue_Free(out);
  // A plain 0 is set first, so a type without a size leaves a usable number behind together with
  // the error code.
  RValue_SetReal(out, 0);
  AlignPosition();
  ReduceWrap();
  if (position >= size) {
    // The marker value travels in `out` beside the code, letting callers tell a read past the end
    // from an unknown type.
    RValue_SetReal(out, kBufferReadPastEnd);
    return kBufferBadType;
  }
  if (t == BUFFER_STRING || t == BUFFER_TEXT) {
    uint32_t n = 0;
    SetStringFrom(out, data + position, size - position, &n);
    // Steps over the terminator. If none was found the position ends up at size + 1, and the next
    // read of a buffer that does not wrap is refused.
    position += n + 1;
    return kBufferOk;
  }
  const int32_t n = Buffer_SizeOf(t);
  uint8_t bytes[8];
  if (int64_t(position) + n > int64_t(size)) {
    if (type != BUFFER_WRAP) {
      RValue_SetReal(out, kBufferReadPastEnd);
      return kBufferBadType;
    }
    for (int32_t i = 0; i < n; ++i) {
      bytes[i] = data[position];
      AdvanceWrapped(1);
    }
  } else {
    switch (n) {
      case 1: bytes[0] = data[position]; break;
      case 2: std::memcpy(bytes, data + position, 2); break;
      case 4: std::memcpy(bytes, data + position, 4); break;
      case 8: std::memcpy(bytes, data + position, 8); break;
      default: break;
    }
    position += uint32_t(n);
  }
  if (n == 0) return kBufferBadType;
  Decode(t, bytes, out);
  return kBufferOk;
}

// Uses the given offset as it is, with no alignment and no change to the position. Out of range,
// `out` is left untouched, so the caller sets its default beforehand.
void IBuffer::Peek(int32_t offset, int32_t t, RValue* out) {
  if (offset < 0 || size == 0) return;
  uint32_t at = uint32_t(offset);
  if (type == BUFFER_WRAP) at %= size;
  if (at >= size) return;
  if (t == BUFFER_STRING || t == BUFFER_TEXT) {
    uint32_t n = 0;
    RValue_Free(out);
    SetStringFrom(out, data + at, size - at, &n);
    return;
  }
  const int32_t n = Buffer_SizeOf(t);
  if (n == 0) {
    RValue_Free(out);
    RValue_SetReal(out, 0);
    return;
  }
  uint8_t bytes[8];
  if (int64_t(at) + n > int64_t(size)) {
    if (type != BUFFER_WRAP) return;
    // With size 10, four bytes at offset 8 come from 8, 9, 0 and 1.
    for (int32_t i = 0; i < n; ++i) bytes[i] = data[(at + uint32_t(i)) % size];
  } else {
    std::memcpy(bytes, data + at, size_t(n));
  }
  RValue_Free(out);
  Decode(t, bytes, out);
}

// Like Peek, this leaves the position alone. It never grows the buffer: a value that would cross
// the end is dropped whole unless the buffer wraps.
void IBuffer::Poke(int32_t offset, int32_t t, const RValue* value) {
  if (offset < 0 || t < BUFFER_U8 || t > BUFFER_TEXT || size == 0) return;
  Encoded e;
  if (!Encode(t, value, &e)) return;
  uint32_t at = uint32_t(offset);
  const bool wraps = type == BUFFER_WRAP;
  if (wraps) at %= size;
  const int64_t end = int64_t(at) + e.n;
  if (end > int64_t(size)) {
    if (!wraps) return;
    for (int64_t i = 0; i < e.n; ++i) data[(at + uint64_t(i)) % size] = e.p[i];
  } else if (e.n > 0) {
    std::memcpy(data + at, e.p, size_t(e.n));
  }
  Touch(end);
}

// Copies raw bytes at the position without aligning it. Unlike Write, it does not split a block
// across the end, so a wrap buffer refuses one that does not fit. An empty or null block counts as
// success.
int32_t IBuffer::WriteBlock(int32_t mode, const void* bytes, int32_t count) {
  if (mode != 1) return kBufferRefused;
  if (count <= 0 || bytes == nullptr) return kBufferOk;
  const int64_t end = int64_t(position) + count;
  if (end > int64_t(size)) {
    if (type != BUFFER_GROW || end > int64_t(INT32_MAX)) return kBufferNoFit;
    // Takes the larger of twice the size and the needed end: with size and position 10, a block of
    // 50 grows the buffer to 60, not 20.
    Resize(int32_t(std::max<int64_t>(int64_t(size) * 2 > INT32_MAX ? INT32_MAX : int64_t(size) * 2, end)));
    if (end > int64_t(size)) return kBufferNoFit;
  }
  std::memcpy(data + position, bytes, size_t(count));
  position = uint32_t(end);
  Touch(position);
  return kBufferOk;
}
