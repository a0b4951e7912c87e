// The live graphics device for game tests that read drawn pixels back: one
// window for the test program (opened before the game loads, so that its
// shaders and texture pages reach the device), skipped without an X display.
#pragma once

#include <cstdint>
#include <vector>

namespace gametest {

// Opens the window once and starts the device, again after a game's end shut
// it down; false without a display.
bool EnsureGameDevice();
constexpr int kDeviceWidth = 320;
constexpr int kDeviceHeight = 240;
// No shader, identity world, a 2D view of the whole window, a black screen.
void ResetGameDevice();
// RGBA of a back-buffer pixel (top-down), after what is batched is drawn.
uint32_t DevicePixel(int x, int y);
// RGBA of the whole back buffer in one read, rows top-down, kDeviceWidth pixels
// a row; empty when it cannot be read.
std::vector<uint32_t> DevicePixels();
inline int ChannelOf(uint32_t rgba, int c) { return static_cast<int>((rgba >> (8 * c)) & 0xFF); }

}  // namespace gametest
