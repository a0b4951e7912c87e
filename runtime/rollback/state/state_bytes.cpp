#include "runtime/rollback/state/state_bytes.h"

#include <cstring>

namespace Rollback {

void StateWriter::String(const char* text) {
  if (text != nullptr) Raw(text, strlen(text));
  U8(0);
}

void StateWriter::Raw(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), bytes, bytes + length);
}

void StateWriter::PatchS32(size_t at, int32_t v) {
  if (at + 4 <= bytes_.size()) memcpy(bytes_.data() + at, &v, 4);
}

bool StateReader::Raw(void* out, size_t length) {
  if (!error_.empty()) return false;
  if (length > size_ - pos_) {
    return Fail("Saved state is truncated: " + std::to_string(length) + " bytes needed at offset " +
                std::to_string(pos_) + ", " + std::to_string(size_ - pos_) + " left.");
  }
  memcpy(out, data_ + pos_, length);
  pos_ += length;
  return true;
}

bool StateReader::Text(const char** out) {
  if (!error_.empty()) return false;
  const void* end = memchr(data_ + pos_, 0, size_ - pos_);
  if (end == nullptr) return Fail("Saved state is damaged: a text at offset " + std::to_string(pos_) + " has no end.");
  *out = reinterpret_cast<const char*>(data_ + pos_);
  pos_ = static_cast<size_t>(static_cast<const uint8_t*>(end) - data_) + 1;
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
