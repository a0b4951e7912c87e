// Packed little-endian byte streams of saved states. The reader treats its bytes
// as untrusted (a state may come from a file or a peer): every read is checked
// against the end, and the first failure stops reading and keeps its message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Rollback {

class StateWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void S16(int16_t v) { Raw(&v, 2); }
  void S32(int32_t v) { Raw(&v, 4); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void U64(uint64_t v) { Raw(&v, 8); }
  void F32(float v) { Raw(&v, 4); }
  void F64(double v) { Raw(&v, 8); }
  // The text and one NUL byte.
  void String(const char* text);
  void Raw(const void* data, size_t length);
  // Overwrites four bytes already written at `at`.
  void PatchS32(size_t at, int32_t v);
  size_t Position() const { return bytes_.size(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // Writes into `buffer`'s storage (emptied first): a writer made every frame
  // reuses the last one's instead of growing a new one from nothing.
  void Adopt(std::vector<uint8_t>&& buffer) {
    bytes_ = std::move(buffer);
    bytes_.clear();
  }
  // The written bytes, the writer left empty.
  std::vector<uint8_t> Release() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

class StateReader {
 public:
  StateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool U8(uint8_t* v) { return Raw(v, 1); }
  bool S16(int16_t* v) { return Raw(v, 2); }
  bool S32(int32_t* v) { return Raw(v, 4); }
  bool U32(uint32_t* v) { return Raw(v, 4); }
  bool U64(uint64_t* v) { return Raw(v, 8); }
  bool F32(float* v) { return Raw(v, 4); }
  bool F64(double* v) { return Raw(v, 8); }
  // A NUL-terminated text; refused when the terminator is missing.
  bool String(std::string* out);
  // The same text in place: valid while the reader's bytes are.
  bool Text(const char** out);
  bool Raw(void* out, size_t length);

  // Records the first failure; always false so callers can return it.
  bool Fail(const std::string& message);
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace Rollback
