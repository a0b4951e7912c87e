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

void ResetGameDevice() {
  Graphics::Flush();
  Shader_Select(nullptr);
  g_States.Reset();
  GR_D3D_ResetDeviceState();
  g_States.SetFilterAllStages(false);
  float identity[16];
  Matrix_BuildIdentity(identity);
  GR_SetMatrix(kMatrixWorld, identity);
  GR_D3D_SetViewport(0, 0, kDeviceWidth, kDeviceHeight);
  GR_D3D_SetView(0, 0, kDeviceWidth, kDeviceHeight, 0);
  GR_Draw_SetAlpha(1.0f);
  GR_SetDrawDepth(0.0f);
  Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
  Graphics::Flush();
}

uint32_t DevicePixel(int x, int y) {
  Graphics::Flush();
  uint32_t value = 0;
  GR_D3D_GetPixel(x, y, &value);
  return value;
}

}  // namespace gametest
