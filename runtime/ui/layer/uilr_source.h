// The game data as the UILR reader sees it: untrusted bytes addressed by file
// offsets. Every read is checked against the block, strings must end inside it,
// and each record may be reached once per load, which rules out cycles and
// records shared so often that the tree would explode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace kw::uilayer {

class UilrSource {
 public:
  UilrSource(const uint8_t* block, size_t size) : block_(block), size_(size) {}

  bool Has(uint32_t offset, size_t length) const {
    return block_ && offset <= size_ && length <= size_ - offset;
  }
  // Callers check Has first.
  uint32_t U32(uint32_t offset) const {
    uint32_t v;
    std::memcpy(&v, block_ + offset, 4);
    return v;
  }
  int32_t I32(uint32_t offset) const { return int32_t(U32(offset)); }
  float F32(uint32_t offset) const {
    float v;
    std::memcpy(&v, block_ + offset, 4);
    return v;
  }
  // A NUL-terminated string inside the block; null when offset is 0 or the
  // string runs off the end.
  const char* String(uint32_t offset) const {
    if (offset == 0 || !Has(offset, 1)) return nullptr;
    const void* end = std::memchr(block_ + offset, 0, size_ - offset);
    return end ? reinterpret_cast<const char*>(block_ + offset) : nullptr;
  }
  // False when the record was reached before during this load.
  bool Claim(uint32_t offset) { return claimed_.insert(offset).second; }

 private:
  const uint8_t* block_;
  size_t size_;
  std::unordered_set<uint32_t> claimed_;
};

}  // namespace kw::uilayer
