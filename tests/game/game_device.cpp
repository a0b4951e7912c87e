/*
 * Runs the game tests' device calls through the shared live-device support at one fixed window
 * size, and packs a full-screen read into one integer per pixel. Closing waits until the tests
 * have run.
 */
#include "game_device.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/display.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"
#include "tests/support/live_device.h"

namespace gametest {

namespace {

class DeviceEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { testsupport::CloseLiveDevice(); }
};
// GoogleTest owns and deletes the environment; the variable exists so that registration happens
// during static initialization, before the tests run.
[[maybe_unused]] ::testing::Environment* const s_env = ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);

}  // namespace

bool EnsureGameDevice() { return testsupport::EnsureLiveDevice("Orvolith Game Test", kDeviceWidth, kDeviceHeight); }

void ResetGameDevice() { testsupport::ResetLiveDevice(kDeviceWidth, kDeviceHeight); }

uint32_t DevicePixel(int x, int y) { return testsupport::LivePixel(x, y); }

std::vector<uint32_t> DevicePixels() {
  int32_t format = 0;
  uint8_t* p = Graphics::ReadScreenPixels(0, 0, kDeviceWidth, kDeviceHeight, &format);
  if (p == nullptr) return {};
  std::vector<uint32_t> out(size_t(kDeviceWidth) * kDeviceHeight);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t* q = p + 4 * i;
    // Widening before the shift keeps an alpha of 128 or more out of a signed int's sign bit. Hex
    // bytes 10 20 30 FF become 0xFF302010, the order ChannelOf unpacks.
    out[i] = uint32_t{q[0]} | uint32_t{q[1]} << 8 | uint32_t{q[2]} << 16 | uint32_t{q[3]} << 24;
  }
  MemoryManager::Free(p);
  return out;
}

}  // namespace gametest
