// The live graphics device for the particle drawing tests: one window for the
// test program, skipped without an X display.
#pragma once

#include <cstdint>

namespace particletest {

// Opens the window once and starts the device; false without a display.
bool EnsureDevice();
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// No shader, default render states, identity world, a 2D view of the whole
// window, a black screen.
void ResetDevice();
// Red, green and blue of a back-buffer pixel (top-down), after what is batched
// is drawn.
struct Rgb {
  int r, g, b;
};
Rgb PixelAt(int x, int y);

}  // namespace particletest
