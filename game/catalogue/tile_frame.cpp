#include "game/catalogue/tile_frame.h"

#include "runtime/platform/gamedata/layout.h"

namespace orvgame {

namespace {
constexpr uint32_t kLight = 0x9FD8F0FFu;
constexpr uint32_t kMid = 0x4A7BB0FFu;
constexpr uint32_t kDark = 0x22345CFFu;
constexpr uint32_t kDeep = 0x1B2A4EFFu;
}  // namespace

orvbuild::Image FrameTilesetImage() {
  orvbuild::Image img(kFrameTile * kFrameTileCount, kFrameTile);
  for (int y = 0; y < kFrameTile; ++y) {
    for (int x = 0; x < kFrameTile; ++x) {
      // 1: a corner bent from the top and left bars, with a stud in its angle.
      if (x < 4 || y < 4) img.set(kFrameTile + x, y, kLight);
      else if (x < 8 && y < 8) img.set(kFrameTile + x, y, kMid);
      // 2: an edge: a bar along the top and a thin line under it.
      if (y < 4) img.set(2 * kFrameTile + x, y, kLight);
      else if (y == 6) img.set(2 * kFrameTile + x, y, kMid);
      // 3: a two-tone checker.
      img.set(3 * kFrameTile + x, y, ((x / 4) + (y / 4)) % 2 == 0 ? kDark : kDeep);
    }
  }
  return img;
}

std::vector<uint32_t> FrameCells(int columns, int rows) {
  using namespace gamedata;
  std::vector<uint32_t> cells(size_t(columns) * size_t(rows), 0);
  auto at = [&](int x, int y) -> uint32_t& { return cells[size_t(y) * size_t(columns) + size_t(x)]; };
  for (int x = 1; x < columns - 1; ++x) {
    at(x, 0) = 2;
    at(x, rows - 1) = 2 | TILE_FLIP;
    at(x, rows / 2) = 3;
  }
  for (int y = 1; y < rows - 1; ++y) {
    at(0, y) = 2 | TILE_FLIP | TILE_ROTATE;  // the bar turned to the left side
    at(columns - 1, y) = 2 | TILE_ROTATE;    // and to the right side
  }
  at(0, 0) = 1;
  at(columns - 1, 0) = 1 | TILE_MIRROR;
  at(0, rows - 1) = 1 | TILE_FLIP;
  at(columns - 1, rows - 1) = 1 | TILE_MIRROR | TILE_FLIP;
  return cells;
}

}  // namespace orvgame
