/*
 * Writes the debugger's answers and reads its requests. The writers all end in Bytes, which
 * appends at the buffer's position, and integers are split by shifts, so the byte order sent does
 * not depend on the host. The request readers share one cursor, so fields must be read in the
 * order they were sent.
 */
#include "runtime/debug/debugger_out.h"

#include <cstring>

DebugOut::DebugOut() : buffer_(new IBuffer(131072, BUFFER_GROW, 1)) {}

DebugOut::~DebugOut() { delete buffer_; }

void DebugOut::Bytes(const void* bytes, int32_t count) {
  if (count > 0) buffer_->WriteBytes(bytes, count, 1);
}

void DebugOut::U16(uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  Bytes(b, 2);
}

void DebugOut::U32(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  Bytes(b, 4);
}

void DebugOut::U64(uint64_t v) {
  U32(uint32_t(v));
  U32(uint32_t(v >> 32));
}

void DebugOut::F32(float v) {
  uint32_t bits;
  memcpy(&bits, &v, 4);
  U32(bits);
}

void DebugOut::F64(double v) {
  uint64_t bits;
  memcpy(&bits, &v, 8);
  U64(bits);
}

void DebugOut::String(const char* text) {
  if (text == nullptr) text = "<null>";
  const uint32_t length = uint32_t(strlen(text));
  // The count includes the zero byte: "ab" goes out as 3, 'a', 'b', 0.
  U32(length + 1);
  Bytes(text, int32_t(length));
  U8(0);
}

void DebugOut::PatchU32(uint32_t at, uint32_t v) {
  const uint32_t end = buffer_->position;
  // U32 writes wherever position points, so it goes back to the placeholder and then returns to
  // the end for later fields.
  buffer_->position = at;
  U32(v);
  buffer_->position = end;
}

uint32_t DebugRequest::U32() {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= uint32_t(Byte()) << (8 * i);
  return v;
}

uint64_t DebugRequest::U64() {
  const uint64_t low = U32();
  return low | uint64_t(U32()) << 32;
}

std::string DebugRequest::String() {
  const uint32_t count = U32();
  std::string text;
  bool ended = false;
  for (uint32_t i = 0; i < count && at_ < length_; i++) {
    const char c = char(Byte());
    // Bytes after the first zero are still consumed, which leaves the cursor at the next field.
    if (c == '\0') ended = true;
    if (!ended) text += c;
  }
  return text;
}

std::vector<uint8_t> DebugRequest::Bytes(uint32_t count) {
  const uint32_t left = at_ < length_ ? uint32_t(length_ - at_) : 0;
  const uint32_t take = count < left ? count : left;
  std::vector<uint8_t> bytes(data_ + at_, data_ + at_ + take);
  at_ += int32_t(take);
  return bytes;
}
