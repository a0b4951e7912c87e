// Test helper: a skeleton's text scrambled as the tool that writes sprite chunks
// scrambles it, for the tests that embed a skeleton in a sprite.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

inline std::string ScrambleSkeletonText(const std::string& text) {
  std::string out = text;
  uint8_t k = 0x5A;
  for (char& c : out) {
    c = static_cast<char>(static_cast<uint8_t>(c) + k);
    k = static_cast<uint8_t>(k * (k + 1));
  }
  return out;
}

}  // namespace testsupport
