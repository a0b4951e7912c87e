// Little-endian field access for the rollback datagrams. The writer stays
// within its size (the record builders size the datagram first); the reader
// gives 0 for bytes past the end, so callers check lengths where a short
// datagram matters and never read outside the buffer.
#pragma once

#include <cstdint>
#include <cstring>

namespace Rollback {

struct WireWriter {
  uint8_t* data;
  int32_t size;
  int32_t at = 0;

  bool Fits(int32_t n) const { return at + n <= size; }
  void U8(uint8_t v) {
    if (Fits(1)) data[at] = v;
    at += 1;
  }
  void U16(uint16_t v) {
    for (int i = 0; i < 2; i++) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; i++) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; i++) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Bytes(const uint8_t* bytes, int32_t n) {
    if (n > 0 && Fits(n)) memcpy(data + at, bytes, static_cast<size_t>(n));
    at += n > 0 ? n : 0;
  }
};

struct WireReader {
  const uint8_t* data;
  int32_t size;
  int32_t at = 0;

  int32_t Left() const { return size > at ? size - at : 0; }
  uint8_t U8() {
    const uint8_t v = at < size ? data[at] : 0;
    at += 1;
    return v;
  }
  uint16_t U16() {
    uint16_t v = 0;
    for (int i = 0; i < 2; i++) v = static_cast<uint16_t>(v | (U8() << (8 * i)));
    return v;
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(U8()) << (8 * i);
    return v;
  }
  uint64_t U64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(U8()) << (8 * i);
    return v;
  }
  void Bytes(uint8_t* out, int32_t n) {
    for (int32_t i = 0; i < n; i++) out[i] = U8();
  }
  void Skip(int32_t n) { at += n; }
};

}  // namespace Rollback
