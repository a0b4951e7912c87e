#include "game_device.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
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
[[maybe_unused]] ::testing::Environment* const s_env = ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);

}  // namespace

bool EnsureGameDevice() { return testsupport::EnsureLiveDevice("Orvolith Game Test", kDeviceWidth, kDeviceHeight); }

void ResetGameDevice() { testsupport::ResetLiveDevice(kDeviceWidth, kDeviceHeight); }

uint32_t DevicePixel(int x, int y) { return testsupport::LivePixel(x, y); }

}  // namespace gametest
