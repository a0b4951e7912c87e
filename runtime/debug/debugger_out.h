// The debugger link's packets: an answer written little-endian into an engine
// grow buffer (131,072 bytes to begin with, alignment 1), counts written as
// placeholders and patched once known; and a request read field by field,
// where reads past its end give 0 as the engine buffers' reads do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/data/buffer.h"

constexpr uint32_t kDebugPacketMagicWord = 0xBE11C0DEu;
// The memory tag of what the link allocates for the debugger's code.
constexpr const char* kDebugLinkMemoryTag = "Files/Debug/Debug_NetworkInterface.cpp";

class DebugOut {
 public:
  DebugOut();
  ~DebugOut();
  DebugOut(const DebugOut&) = delete;
  DebugOut& operator=(const DebugOut&) = delete;

  IBuffer* Buffer() { return buffer_; }
  void U8(uint8_t v) { Bytes(&v, 1); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v);
  void F32(float v);
  void F64(double v);
  void Bytes(const void* bytes, int32_t count);
  // u32 length + 1, the bytes, a zero byte; null is "<null>".
  void String(const char* text);
  uint32_t Position() const { return buffer_->position; }
  // A u32 at an earlier position, the write position kept.
  void PatchU32(uint32_t at, uint32_t v);
  const uint8_t* Data() const { return buffer_->Data(); }

 private:
  IBuffer* buffer_;
};

class DebugRequest {
 public:
  DebugRequest(const uint8_t* data, int32_t length) : data_(data), length_(length > 0 ? length : 0) {}
  uint32_t U32();
  int32_t S32() { return static_cast<int32_t>(U32()); }
  uint64_t U64();
  // u32 byte count, then that many bytes; the text ends at the first zero byte.
  std::string String();
  // count bytes, or as many as the request still holds.
  std::vector<uint8_t> Bytes(uint32_t count);
  void Skip(int32_t bytes) { at_ += bytes; }
  bool AtEnd() const { return at_ >= length_; }

 private:
  uint8_t Byte() { return at_ < length_ ? data_[at_++] : (at_++, 0); }
  const uint8_t* data_;
  int32_t length_;
  int32_t at_ = 0;
};

// Answers a request of `count` entries: each answer() reads one entry and
// writes its reply, while the request lasts; the answer's count (written
// first) is the number of entries answered.
template <typename Answer>
void Debug_AnswerEach(DebugOut& out, DebugRequest& request, uint32_t count, Answer answer) {
  const uint32_t at = out.Position();
  out.U32(count);
  uint32_t written = 0;
  for (; written < count && !request.AtEnd(); ++written) answer();
  out.PatchU32(at, written);
}
