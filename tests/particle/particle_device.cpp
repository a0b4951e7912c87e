#include "particle_device.h"

#include <gtest/gtest.h>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/matrix.h"
#include "tests/support/live_device.h"

namespace particletest {

namespace {

class DeviceEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { testsupport::CloseLiveDevice(); }
};
[[maybe_unused]] ::testing::Environment* const s_env = ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);

}  // namespace

bool EnsureDevice() { return testsupport::EnsureLiveDevice("Orvolith Particle Test", kWidth, kHeight); }

void ResetDevice() {
  Graphics::Flush();
  Shader_Select(nullptr);
  g_States.Reset();
  GR_D3D_ResetDeviceState();
  g_States.SetFilterAllStages(false);
  float identity[16];
  Matrix_BuildIdentity(identity);
  GR_SetMatrix(kMatrixWorld, identity);
  GR_D3D_SetViewport(0, 0, kWidth, kHeight);
  GR_D3D_SetView(0, 0, kWidth, kHeight, 0);
  GR_Draw_SetAlpha(1.0f);
  GR_SetDrawDepth(0.0f);
  Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
  Graphics::Flush();
}

Rgb PixelAt(int x, int y) {
  Graphics::Flush();
  uint32_t v = 0;
  GR_D3D_GetPixel(x, y, &v);
  return Rgb{int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)};
}

}  // namespace particletest
