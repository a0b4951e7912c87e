// Packed little-endian byte streams of saved states. The reader treats its bytes
// as untrusted (a state may come from a file or a peer): every read is checked
// against the end, and the first failure stops reading and keeps its message.
//
// Both sit in the path of every rollback frame, so the fixed-size writes and
// reads are inline: one bounds check and a copy the compiler knows the size of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Rollback {

class StateWriter {
 public:
  StateWriter() = default;
  ~StateWriter() { delete[] data_; }
  StateWriter(const StateWriter&) = delete;
  StateWriter& operator=(const StateWriter&) = delete;

  void U8(uint8_t v) { Put(&v, 1); }
  void S16(int16_t v) { Put(&v, 2); }
  void S32(int32_t v) { Put(&v, 4); }
  void U32(uint32_t v) { Put(&v, 4); }
  void U64(uint64_t v) { Put(&v, 8); }
  void F32(float v) { Put(&v, 4); }
  void F64(double v) { Put(&v, 8); }
  // The text and one NUL byte.
  void String(const char* text);
  void Raw(const void* data, size_t length) { Put(data, length); }
  // Overwrites four bytes already written at `at`.
  void PatchS32(size_t at, int32_t v) {
    if (at + 4 <= size_) memcpy(data_ + at, &v, 4);
  }
  // Room for `length` more bytes, so that writing them grows nothing.
  void Reserve(size_t length) {
    if (length > capacity_ - size_) Grow(length);
  }
  // The next `length` bytes, counted as written: the caller fills them.
  uint8_t* Extend(size_t length) {
    if (length > capacity_ - size_) Grow(length);
    uint8_t* at = data_ + size_;
    size_ += length;
    return at;
  }
  size_t Position() const { return size_; }
  const uint8_t* Data() const { return data_; }
  // A copy of the written bytes.
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(data_, data_ + size_); }
  // The block the bytes were written into (made by new[], at least one byte
  // long), handed to the caller; the writer is left empty.
  uint8_t* Detach();

 private:
  void Put(const void* bytes, size_t length) {
    if (length == 0) return;
    if (length > capacity_ - size_) Grow(length);
    memcpy(data_ + size_, bytes, length);
    size_ += length;
  }
  void Grow(size_t length);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// A text the reader matches against its bytes again and again (the names of
// one object's records). Below 16 bytes its bytes and NUL are kept as two
// words with masks, so that a match costs two compares.
struct KnownText {
  std::string text;
  uint64_t words[2] = {0, 0};
  uint64_t masks[2] = {0, 0};

  KnownText() = default;
  explicit KnownText(std::string t) : text(std::move(t)) {
    if (text.size() >= 16) return;
    uint8_t bytes[16] = {}, mask[16] = {};
    memcpy(bytes, text.data(), text.size());
    memset(mask, 0xFF, text.size() + 1);
    memcpy(words, bytes, 16);
    memcpy(masks, mask, 16);
  }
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
  // The same text in place: valid while the reader's bytes are. length, when
  // given, gets its length without the NUL.
  bool Text(const char** out, size_t* length = nullptr);
  // The next `length` bytes, still unread; null (and no failure) when they
  // are not all there or reading has failed.
  const uint8_t* Peek(size_t length) const {
    return error_.empty() && length <= size_ - pos_ ? data_ + pos_ : nullptr;
  }
  // Steps over bytes Peek has shown.
  void Skip(size_t length) { pos_ += length; }
  // Steps over the text when the bytes at the position are it and its NUL;
  // false, and nothing read, otherwise.
  bool SkipText(const std::string& text) {
    const size_t length = text.size();
    if (!error_.empty() || length >= size_ - pos_ || data_[pos_ + length] != 0) return false;
    // Names are short: a loop here costs less than a call.
    const uint8_t* at = data_ + pos_;
    for (size_t i = 0; i < length; i++) {
      if (at[i] != static_cast<uint8_t>(text[i])) return false;
    }
    pos_ += length + 1;
    return true;
  }
  bool SkipText(const KnownText& known) {
    const size_t length = known.text.size();
    if (length >= 16 || !error_.empty() || size_ - pos_ < 16) return SkipText(known.text);
    uint64_t at[2];
    memcpy(at, data_ + pos_, 16);
    if ((((at[0] ^ known.words[0]) & known.masks[0]) | ((at[1] ^ known.words[1]) & known.masks[1])) != 0) return false;
    pos_ += length + 1;
    return true;
  }
  bool Raw(void* out, size_t length) {
    if (!error_.empty() || length > size_ - pos_) return Refuse(length);
    memcpy(out, data_ + pos_, length);
    pos_ += length;
    return true;
  }

  // Records the first failure; always false so callers can return it.
  bool Fail(const std::string& message);
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }

 private:
  // A read that cannot be done: after an earlier failure, or past the end.
  bool Refuse(size_t length);

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace Rollback
