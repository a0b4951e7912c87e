// The two ends of a debugger packet in tests: request arguments written
// little-endian and answers read field by field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Reads an answer field by field.
class Reader {
 public:
  explicit Reader(std::string bytes) : b_(std::move(bytes)) {}
  uint32_t U32() { return Take<uint32_t>(); }
  int32_t S32() { return Take<int32_t>(); }
  uint16_t U16() { return Take<uint16_t>(); }
  uint64_t U64() { return Take<uint64_t>(); }
  float F32() { return Take<float>(); }
  double F64() { return Take<double>(); }
  std::string String() {
    const uint32_t length = U32();
    if (length == 0 || at_ + length > b_.size()) {
      ok_ = false;
      return "";
    }
    std::string text = b_.substr(at_, length - 1);
    at_ += length;
    return text;
  }
  // A value: its kind word, then the payload of its kind.
  struct Value {
    uint32_t kind = 0;
    double number = 0;
    std::string text;
    uint64_t reference = 0;
  };
  Value ReadValue() {
    Value v;
    v.kind = U32();
    switch (v.kind & 0x0FFFFFFFu) {
      case 0:
      case 13: v.number = F64(); break;
      case 1: v.text = String(); break;
      case 2:
      case 3:
      case 10:
      case 15: v.reference = U64(); break;
      case 6:
        v.reference = U64();
        S32();
        break;
      case 7: v.number = S32(); break;
      default: break;
    }
    return v;
  }
  void Skip(size_t bytes) { at_ += bytes; }
  size_t Left() const { return at_ < b_.size() ? b_.size() - at_ : 0; }
  bool ok() const { return ok_; }

 private:
  template <typename T>
  T Take() {
    T v{};
    if (at_ + sizeof(T) > b_.size()) {
      ok_ = false;
      return v;
    }
    std::memcpy(&v, b_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return v;
  }
  std::string b_;
  size_t at_ = 0;
  bool ok_ = true;
};

// The arguments of a request, little-endian: words, addresses, numbers and
// strings (a u32 byte count, then the bytes).
struct Args {
  std::vector<uint8_t> bytes;
  Args& Raw(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
    return *this;
  }
  Args& U32(uint32_t v) { return Raw(&v, 4); }
  Args& U64(uint64_t v) { return Raw(&v, 8); }
  Args& F64(double v) { return Raw(&v, 8); }
  Args& Str(const std::string& text) { return U32(uint32_t(text.size())).Raw(text.data(), text.size()); }
};
