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

// Xlib last: its macros would clash with the test framework.
#include <X11/Xlib.h>

namespace gametest {

namespace {

Display* s_keeper = nullptr;
bool s_tried = false;
bool s_ready = false;

class DeviceEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!s_ready) return;
    GR_Texture_FreeAll();
    Graphics_Shutdown();
    Window_Destroy();
    if (s_keeper != nullptr) XCloseDisplay(s_keeper);
    s_ready = false;
  }
};
[[maybe_unused]] ::testing::Environment* const s_env = ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);

}  // namespace

bool EnsureGameDevice() {
  // A game's end shuts the device down with the rest of its pass; like the
  // runner at its next pass, the next test starts it again on the same window.
  if (s_tried && s_ready && !Graphics::IsInitialised()) {
    s_ready = GR_D3D_Init(g_Window.display, kDeviceWidth, kDeviceHeight, 0) && Graphics::IsInitialised();
  }
  if (s_tried) return s_ready;
  s_tried = true;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  // A second connection keeps the server from resetting when the window closes.
  s_keeper = XOpenDisplay(nullptr);
  if (s_keeper == nullptr) return false;
  MemoryManager::Init();
  g_WindowSettings = WindowSettings{};
  g_WindowSettings.windowWidth = kDeviceWidth;
  g_WindowSettings.windowHeight = kDeviceHeight;
  g_WindowSettings.displayName = "Orvolith Game Test";
  Display_Open(kDeviceWidth, kDeviceHeight);
  s_ready = GR_D3D_Init(g_Window.display, kDeviceWidth, kDeviceHeight, 0) && Graphics::IsInitialised();
  return s_ready;
}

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
