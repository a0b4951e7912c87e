// A tiny independent reader of built data files for the builder's tests: it follows
// offsets the way the runtime's readers do, so a wrong offset shows up as a wrong value.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/platform/gamedata/layout.h"

struct FileView {
  const std::vector<uint8_t>& d;
  std::map<uint32_t, uint32_t> chunk;  // tag -> data offset
  std::vector<uint32_t> order;

  explicit FileView(const std::vector<uint8_t>& bytes) : d(bytes) {
    size_t pos = 8;
    while (pos + 8 <= d.size()) {
      uint32_t tag = u32(pos), len = u32(pos + 4);
      chunk[tag] = uint32_t(pos + 8);
      order.push_back(tag);
      pos += 8 + len;
    }
  }
  uint32_t u32(size_t at) const {
    if (at + 4 > d.size()) throw std::out_of_range("u32 past the end");
    uint32_t v;
    std::memcpy(&v, &d[at], 4);
    return v;
  }
  int32_t i32(size_t at) const { return int32_t(u32(at)); }
  int16_t i16(size_t at) const {
    if (at + 2 > d.size()) throw std::out_of_range("i16 past the end");
    int16_t v;
    std::memcpy(&v, &d[at], 2);
    return v;
  }
  uint16_t u16(size_t at) const { return uint16_t(i16(at)); }
  float f32(size_t at) const {
    uint32_t u = u32(at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  std::string text(size_t at) const {
    if (at == 0) return "<null>";
    return std::string(reinterpret_cast<const char*>(&d[at]));
  }
  uint32_t at(uint32_t tag) const {
    auto it = chunk.find(tag);
    if (it == chunk.end()) throw std::out_of_range("no chunk " + std::to_string(tag));
    return it->second;
  }
  // Offset of entry i of a {count, offsets} table at `table`.
  uint32_t entry(uint32_t table, uint32_t i) const {
    if (i >= u32(table)) throw std::out_of_range("table entry past the count");
    return u32(table + 4 + 4 * i);
  }
  uint32_t record(uint32_t tag, uint32_t i) const { return entry(at(tag), i); }
};
