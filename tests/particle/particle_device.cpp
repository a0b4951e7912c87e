/*
 * Forwards the particle tests' device calls to the shared live-device helpers with one fixed
 * window size, and has googletest close the device once after all tests have run.
 */
#include "particle_device.h"

#include <gtest/gtest.h>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/builtin_images.h"
#include "runtime/platform/matrix.h"
#include "tests/support/live_device.h"

namespace particletest {

namespace {

class DeviceEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { testsupport::CloseLiveDevice(); }
};
// Registered during static initialisation, before the tests start; googletest takes ownership and
// deletes the object.
[[maybe_unused]] ::testing::Environment* const s_env = ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);

}  // namespace

bool EnsureDevice() {
  BuiltinImages_Register();  // as the runner's early start does: the shapes come from it
  return testsupport::EnsureLiveDevice("Orvolith Particle Test", kWidth, kHeight);
}

void ResetDevice() { testsupport::ResetLiveDevice(kWidth, kHeight); }

Rgb PixelAt(int x, int y) {
  const uint32_t v = testsupport::LivePixel(x, y);
  // Red is the lowest byte: 0x00FF8040 gives r 64, g 128, b 255.
  return Rgb{int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)};
}

}  // namespace particletest

#include "support/xlib_words_end.h"
