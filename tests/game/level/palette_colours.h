// Colours of the game's palette lists (red, green, blue, alpha per colour,
// each 0 to 1) as they reach a window, and counts of them in a window's
// picture: how the session tests tell a palette swap from the sprite's own
// colours.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "game/kwl/kwl.h"
#include "runner_picture.h"

namespace sessiontest {

// 0xRRGGBB of each colour of a palette list; `truncated` as the palette
// messages carry a component (the integer part of component * 255), else
// rounded as the sprite's own pixels are.
inline std::vector<uint32_t> ColoursOf(const kwl::Value& list, bool truncated) {
  std::vector<uint32_t> colours;
  if (list.kindOf() != VALUE_ARRAY) return colours;
  const int n = int(kwl::array_length(list).real());
  for (int k = 0; k + 3 < n; k += 4) {
    uint32_t c = 0;
    for (int channel = 0; channel < 3; ++channel) {
      const double v = kwl::array_get(list, k + channel).num().real() * 255;
      c = (c << 8) | uint32_t(std::clamp(truncated ? std::trunc(v) : std::round(v), 0.0, 255.0));
    }
    colours.push_back(c);
  }
  return colours;
}

// Whether two colours are the same within `slack` per channel (the swap's
// arithmetic in floats).
inline bool Near(uint32_t a, uint32_t b, int slack = 2) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > slack) return false;
  return true;
}

struct Box {
  int left, top, right, bottom;  // right and bottom excluded
};

// The pixels of `shot` in `box` (cut to the picture) near one of `colours`;
// `outside` leaves out the pixels of that box.
inline int CountIn(const Shot& shot, Box box, const std::vector<uint32_t>& colours, const Box* outside = nullptr) {
  int count = 0;
  for (int y = std::max(box.top, 0); y < std::min(box.bottom, shot.height); ++y) {
    for (int x = std::max(box.left, 0); x < std::min(box.right, shot.width); ++x) {
      if (outside != nullptr && x >= outside->left && x < outside->right && y >= outside->top && y < outside->bottom)
        continue;
      for (uint32_t c : colours) {
        if (Near(shot.At(x, y), c)) {
          ++count;
          break;
        }
      }
    }
  }
  return count;
}

}  // namespace sessiontest
