// Byte writer with forward references: records refer to each other by u32 file
// offsets, so a reference is written as a placeholder tied to a label and patched
// once every label has its position.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/platform/gamedata/layout.h"

namespace orvbuild {

class Writer {
 public:
  std::vector<uint8_t> buf;

  int label() {
    m_labels.push_back(-1);
    return int(m_labels.size() - 1);
  }
  void place(int l) { m_labels[size_t(l)] = int64_t(buf.size()); }
  bool placed(int l) const { return m_labels[size_t(l)] >= 0; }
  uint32_t pos() const { return uint32_t(buf.size()); }

  void u8(uint8_t v) { buf.push_back(v); }
  void u16(uint16_t v) {
    buf.push_back(uint8_t(v));
    buf.push_back(uint8_t(v >> 8));
  }
  void i16(int v) { u16(uint16_t(int16_t(v))); }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) buf.push_back(uint8_t(v >> (8 * i)));
  }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void u64(uint64_t v) {
    u32(uint32_t(v));
    u32(uint32_t(v >> 32));
  }
  void f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
  }
  void zeros(size_t n) { buf.insert(buf.end(), n, 0); }
  void bytes(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    buf.insert(buf.end(), b, b + n);
  }
  void align(uint32_t a = gamedata::RECORD_ALIGN) {
    while (buf.size() % a) buf.push_back(0);
  }
  // Placeholder for the file offset of a label (plus `add`).
  void ref(int l, uint32_t add = 0) {
    m_fixes.push_back({buf.size(), l, add});
    u32(0);
  }
  void patch_u32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) buf[at + size_t(i)] = uint8_t(v >> (8 * i));
  }
  // Patches every reference; false names an internal fault (a label never placed).
  bool resolve() {
    for (const Fix& f : m_fixes) {
      int64_t p = m_labels[size_t(f.label)];
      if (p < 0) return false;
      patch_u32(f.at, uint32_t(p) + f.add);
    }
    return true;
  }

 private:
  struct Fix {
    size_t at;
    int label;
    uint32_t add;
  };
  std::vector<int64_t> m_labels;
  std::vector<Fix> m_fixes;
};

// Every text of the file, stored once in the STRG chunk as {u32 length, text, NUL};
// text references point 4 bytes past the entry's label.
class StringPool {
 public:
  void ref(Writer& w, const std::string& text) { w.ref(entry(w, text), gamedata::STRG_TEXT_OFFSET); }
  int entry(Writer& w, const std::string& text) {
    auto it = m_labels.find(text);
    if (it != m_labels.end()) return it->second;
    int l = w.label();
    m_labels.emplace(text, l);
    m_order.push_back(text);
    return l;
  }
  const std::vector<std::string>& order() const { return m_order; }

 private:
  std::map<std::string, int> m_labels;
  std::vector<std::string> m_order;
};

}  // namespace orvbuild
