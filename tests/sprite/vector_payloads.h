// Vector payloads written word by word for the tests: an animation payload of
// any version with one shape placed on one frame.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace vector_payload_test {

// A payload written word by word.
struct Words {
  std::vector<uint8_t> bytes;
  Words& u(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Words& f(float v) {
    uint32_t x;
    std::memcpy(&x, &v, 4);
    return u(x);
  }
  Words& fs(std::initializer_list<float> vs) {
    for (float v : vs) f(v);
    return *this;
  }
  Words& us(std::initializer_list<uint32_t> vs) {
    for (uint32_t v : vs) u(v);
    return *this;
  }
};

// One subshape: a solid red fill and a bitmap fill naming item id `bitmapId`,
// one triangle filled with `fillIndex`; primitive headers of `headerWords`.
inline void Subshape(Words& w, int headerWords, uint32_t fillIndex, uint32_t bitmapId, bool aa) {
  w.us({2, 1, 1});  // fills, line colours, primitives
  w.us({1, 0xFF0000FFu});
  w.us({3, 0, bitmapId}).fs({1, 0, 0, 0, 1, 0}).us({0, 0, 0});
  w.u(0xFF00FF00u);  // line colour
  uint32_t header[13] = {0, fillIndex, 0xFFFFFFFFu, 3, 0, 0, 1, 0, 0, aa ? 3u : 0u, aa ? 3u : 0u, 0, 0};
  for (int i = 0; i < headerWords; ++i) w.u(header[i]);
  w.fs({0, 0, 200, 0, 0, 200});
  w.us({0, 1, 2});
  if (aa) {
    w.us({0, 1, 1, 2, 2, 0});
    w.fs({-1, -1, 1, -1, -1, 1});
  }
}

// An animation payload of the given version: a bitmap (id 7), a shape, an item
// of an unknown type, one frame placing the shape.
inline std::vector<uint8_t> Animation(int version, uint32_t bitmapId = 7, uint32_t masks = 0) {
  Words w;
  if (version == 4) {
    w.u(0);  // no JPEG tables, version 4
  } else {
    w.u(0x80000000u).u(uint32_t(version));
  }
  w.u(3);
  w.us({2, 7, 6, 1, 1});  // bitmap: raw RGBA 1 x 1
  if (version >= 8) {
    w.u(0);
  } else {
    w.us({4, 0, 0}).u(0xFFFFFFFFu);
  }
  w.us({1, 1}).fs({0, 200, 0, 200}).u(1);
  const int headerWords = version >= 6 ? 13 : version == 5 ? 11 : 9;
  Subshape(w, headerWords, 1, bitmapId, version >= 5);
  w.us({9, 2});  // an item of another type: two words
  // Timeline: kept word, 1 frame, bounds (twips), masks.
  w.u(0).u(1).fs({0, 200, 0, 400}).us({masks, 2, 2});
  w.u(1).fs({0, 200, 0, 200});
  w.us({1, 1, 1, 0, 256, 256, 256, 256, 0, 0, 0, 0}).fs({0, 200, 0, 200}).fs({1, 0, 0, 0, 1, 0}).us({0, 0, 0});
  for (uint32_t m = 0; m < masks; ++m) w.us({1, 0x80u | 0x02u});  // 3 solid bits, then padding
  return w.bytes;
}

}  // namespace vector_payload_test
