#include "gfx_test_support.h"

#include <cstdlib>
#include <type_traits>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/display.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"

// Xlib last: its macros would clash with the test framework.
#include <X11/Xlib.h>

namespace gfxtest {

GLCalls g_calls;
std::string g_console;

void CaptureConsole(const char* text) { g_console += text; }

namespace {
GLFunctions s_real;


bool s_counting = false;

template <int I, class F>
struct Counter;

template <int I, class R, class... A>
struct Counter<I, R (*)(A...)> {
  static inline R (*real)(A...) = nullptr;
  static R Call(A... args) {
    ++g_calls.count[I];
    return real(args...);
  }
};

void NoteDraw(GLenum mode, GLint first, GLsizei count) {
  g_calls.lastDrawMode = static_cast<int32_t>(mode);
  g_calls.lastDrawFirst = first;
  g_calls.lastDrawCount = count;
  g_calls.drawCounts.push_back(count);
  ++g_calls.count[kDrawArrays];
  s_real.DrawArrays(mode, first, count);
}

void NoteTexParameter(GLenum target, GLenum pname, GLint value) {
  g_calls.texParameters.push_back(pname);
  ++g_calls.count[kTexParameteri];
  s_real.TexParameteri(target, pname, value);
}

void NoteTexParameterf(GLenum target, GLenum pname, GLfloat value) {
  g_calls.texParameters.push_back(pname);
  ++g_calls.count[kTexParameterf];
  s_real.TexParameterf(target, pname, value);
}

void NoteEnable(GLenum cap) {
  g_calls.enables.push_back(cap);
  ++g_calls.count[kEnable];
  s_real.Enable(cap);
}

void NoteDisable(GLenum cap) {
  g_calls.disables.push_back(cap);
  ++g_calls.count[kDisable];
  s_real.Disable(cap);
}

Display* s_keeper = nullptr;
bool s_tried = false;
bool s_ready = false;

class DeviceEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!s_ready) return;
    RemoveCounters();
    GR_Texture_FreeAll();
    Graphics_Shutdown();
    Window_Destroy();
    if (s_keeper != nullptr) XCloseDisplay(s_keeper);
    s_ready = false;
  }
};
}  // namespace

namespace {
[[maybe_unused]] ::testing::Environment* const s_env = ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);
}  // namespace

void InstallCounters() {
  if (s_counting) return;
  s_real = g_GL;
  g_calls.Reset();
#define ORV_GL_WRAP(name, type)                                \
  Counter<k##name, std::type_identity_t<type>>::real = g_GL.name; \
  g_GL.name = &Counter<k##name, std::type_identity_t<type>>::Call;
  ORV_GL_FUNCTIONS(ORV_GL_WRAP)
#undef ORV_GL_WRAP
  g_GL.DrawArrays = &NoteDraw;
  g_GL.TexParameteri = &NoteTexParameter;
  g_GL.TexParameterf = &NoteTexParameterf;
  g_GL.Enable = &NoteEnable;
  g_GL.Disable = &NoteDisable;
  s_counting = true;
}

void RemoveCounters() {
  if (!s_counting) return;
  g_GL = s_real;
  s_counting = false;
}

bool EnsureDevice() {
  // A game's end shuts the device down with the rest of its pass; like the
  // runner at its next pass, the next test starts it again on the same window.
  if (s_tried && s_ready && !Graphics::IsInitialised()) {
    s_ready = GR_D3D_Init(g_Window.display, kWidth, kHeight, 0) && Graphics::IsInitialised();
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
  g_WindowSettings.windowWidth = kWidth;
  g_WindowSettings.windowHeight = kHeight;
  g_WindowSettings.displayName = "Orvolith Graphics Test";
  Display_Open(kWidth, kHeight);
  s_ready = GR_D3D_Init(g_Window.display, kWidth, kHeight, 0) && Graphics::IsInitialised();
  return s_ready;
}

void ResetDeviceForTest() {
  RemoveCounters();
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
  GR_Draw_SetCornerIdMode(false);
  GR_ResetLights();
  Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
  Graphics::Flush();
  g_console.clear();
}

uint32_t Pixel(int x, int y) {
  uint32_t value = 0;
  GR_D3D_GetPixel(x, y, &value);
  return value;
}

}  // namespace gfxtest
