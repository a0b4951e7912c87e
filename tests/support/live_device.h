// A live graphics device on a real window, for the test programs that read pixels
// back: opened once per program (a second connection keeps the X server from
// resetting when the window closes), started again on the same window when a
// game's end stopped it, as the runner does at its next pass.
#pragma once

#include <cstdlib>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/dialog.h"
#include "runtime/platform/display.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"

// Xlib last: its macros would clash with the test framework.
#include <X11/Xlib.h>

namespace testsupport {

struct LiveDevice {
  Display* keeper = nullptr;
  bool tried = false;
  bool ready = false;
};

inline LiveDevice& TheLiveDevice() {
  static LiveDevice device;
  return device;
}

// True when the device runs on a window of `width` × `height` named `title`.
inline bool EnsureLiveDevice(const char* title, int width, int height) {
  LiveDevice& d = TheLiveDevice();
  if (d.tried && d.ready && !Graphics::IsInitialised()) {
    d.ready = GR_D3D_Init(g_Window.display, width, height, 0) && Graphics::IsInitialised();
  }
  if (d.tried) {
    // The design size, which the runner's start-up sets for every game it
    // starts (the end of a game resets the window settings): the device's.
    if (d.ready) {
      g_WindowSettings.windowWidth = width;
      g_WindowSettings.windowHeight = height;
    }
    return d.ready;
  }
  d.tried = true;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  d.keeper = XOpenDisplay(nullptr);
  if (d.keeper == nullptr) return false;
  MemoryManager::Init();
  g_WindowSettings = WindowSettings{};
  g_WindowSettings.windowWidth = width;
  g_WindowSettings.windowHeight = height;
  g_WindowSettings.displayName = title;
  Display_Open(width, height);
  // The window serves pixels, not dialogs: without its dialog object a game
  // that shows a message later in the program prints it, as it does in a
  // program without this window, instead of waiting in a modal loop for an
  // answer no test gives.
  Dialog_DestroyObject();
  d.ready = GR_D3D_Init(g_Window.display, width, height, 0) && Graphics::IsInitialised();
  return d.ready;
}

// The program's end: textures, device and window go before the X connection.
inline void CloseLiveDevice() {
  LiveDevice& d = TheLiveDevice();
  if (!d.ready) return;
  GR_Texture_FreeAll();
  Graphics_Shutdown();
  Window_Destroy();
  if (d.keeper != nullptr) XCloseDisplay(d.keeper);
  d.keeper = nullptr;
  d.ready = false;
}

// Every state a test may have left changed back to the device's defaults (no
// shader, identity world, the whole window as view and port, full alpha, depth
// 0), and the window cleared to opaque black.
inline void ResetLiveDevice(int width, int height) {
  Graphics::Flush();
  Shader_Select(nullptr);
  g_States.Reset();
  GR_D3D_ResetDeviceState();
  g_States.SetFilterAllStages(false);
  float identity[16];
  Matrix_BuildIdentity(identity);
  GR_SetMatrix(kMatrixWorld, identity);
  GR_D3D_SetViewport(0, 0, width, height);
  GR_D3D_SetView(0, 0, width, height, 0);
  GR_Draw_SetAlpha(1.0f);
  GR_SetDepth(0.0f);
  Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
  Graphics::Flush();
}

// The window's pixel at (x, y) once everything batched is drawn (0xAABBGGRR).
inline uint32_t LivePixel(int x, int y) {
  Graphics::Flush();
  uint32_t value = 0;
  GR_D3D_GetPixel(x, y, &value);
  return value;
}

}  // namespace testsupport
