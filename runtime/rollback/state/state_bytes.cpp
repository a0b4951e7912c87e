/*
 * Backs the byte streams of saved states with the work that is not inline: growing and handing
 * over the writer's buffer, finding the end of texts, and recording a reader's first failure. Once
 * an error is set, text reads return false without moving, so callers may chain reads and look at
 * the error at the end.
 */
#include "runtime/rollback/state/state_bytes.h"

#include <algorithm>

namespace Rollback {

void StateWriter::String(const char* text) {
  // Null text leaves a lone NUL, the same bytes as an empty text.
  if (text != nullptr) Put(text, strlen(text));
  U8(0);
}

void StateWriter::Grow(size_t length) {
  // With capacity 256, 250 bytes used and 10 more wanted, this picks 512: doubling keeps repeated
  // small writes from copying the buffer each time.
  const size_t capacity = std::max({size_ + length, capacity_ * 2, size_t{256}});
  auto* data = new uint8_t[capacity];
  if (size_ > 0) memcpy(data, data_, size_);
  delete[] data_;
  data_ = data;
  capacity_ = capacity;
}

uint8_t* StateWriter::Detach() {
  if (data_ == nullptr) Grow(1);
  uint8_t* block = data_;
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  return block;
}

bool StateReader::Refuse(size_t length) {
  if (!error_.empty()) return false;
  return Fail("Saved state is truncated: " + std::to_string(length) + " bytes needed at offset " +
              std::to_string(pos_) + ", " + std::to_string(size_ - pos_) + " left.");
}

bool StateReader::Text(const char** out, size_t* length) {
  if (!error_.empty()) return false;
  const void* end = memchr(data_ + pos_, 0, size_ - pos_);
  if (end == nullptr) return Fail("Saved state is damaged: a text at offset " + std::to_string(pos_) + " has no end.");
  *out = reinterpret_cast<const char*>(data_ + pos_);
  // With pos_ 4 and "ab" stored there, the NUL is at 6, so next is 7 and the length 2.
  const size_t next = static_cast<size_t>(static_cast<const uint8_t*>(end) - data_) + 1;
  if (length != nullptr) *length = next - pos_ - 1;
  pos_ = next;
  return true;
}

bool StateReader::String(std::string* out) {
  if (!error_.empty()) return false;
  const void* end = memchr(data_ + pos_, 0, size_ - pos_);
  if (end == nullptr) return Fail("Saved state is damaged: a text at offset " + std::to_string(pos_) + " has no end.");
  size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data_ + pos_));
  out->assign(reinterpret_cast<const char*>(data_ + pos_), length);
  pos_ += length + 1;
  return true;
}

bool StateReader::Fail(const std::string& message) {
  if (error_.empty()) error_ = message;
  return false;
}

}  // namespace Rollback
