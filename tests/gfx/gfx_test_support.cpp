/*
 * Runs the graphics tests on one shared live device and can count the GL calls made through g_GL.
 * Installing the counters saves that function table and replaces its entries with wrappers that
 * count and then forward; removing them copies the saved table back. The device is reset through a
 * helper that also takes the counters out, and a global test environment closes it after the last
 * test. The remaining helpers read pixels, collect console text and put the room state where a
 * test game can start or be forgotten.
 */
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
#include "runtime/run/frame.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/error_context.h"
#include "runtime/value/instance_lists.h"
#include "tests/support/live_device.h"


namespace gfxtest {

GLCalls g_calls;
std::string g_console;

void CaptureConsole(const char* text) { g_console += text; }

namespace {
GLFunctions s_real;


// Guards against a second install, which would save the wrappers as the real functions and make
// them call themselves without end.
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

// Replaces the generic wrapper for this function, so it has to raise the count itself as well as
// note the arguments.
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

class DeviceEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!testsupport::TheLiveDevice().ready) return;
    // The real table is put back first, so closing the device does not run through the wrappers.
    RemoveCounters();
    testsupport::CloseLiveDevice();
  }
};
}  // namespace

namespace {
// Registered during static initialization, before the tests run; GoogleTest owns and deletes the
// object.
[[maybe_unused]] ::testing::Environment* const s_env = ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);
}  // namespace

void InstallCounters() {
  if (s_counting) return;
  s_real = g_GL;
  g_calls.Reset();
// For Enable, this saves g_GL.Enable in the Counter for kEnable, then points g_GL.Enable at that
// Counter's Call. In the other order Call would forward to itself.
#define ORV_GL_WRAP(name, type)                                \
  Counter<k##name, std::type_identity_t<type>>::real = g_GL.name; \
  g_GL.name = &Counter<k##name, std::type_identity_t<type>>::Call;
  ORV_GL_FUNCTIONS(ORV_GL_WRAP)
#undef ORV_GL_WRAP
  g_GL.DrawArrays = &NoteDraw;
  // The recording wrappers must be set after the macro has run, or it would overwrite them.
  g_GL.TexParameteri = &NoteTexParameter;
  g_GL.TexParameterf = &NoteTexParameterf;
  g_GL.Enable = &NoteEnable;
  g_GL.Disable = &NoteDisable;
  s_counting = true;
}

void RemoveCounters() {
  // Without an install s_real is still empty, and copying it would wipe the function table.
  if (!s_counting) return;
  g_GL = s_real;
  s_counting = false;
}

bool EnsureDevice() { return testsupport::EnsureLiveDevice("Orvolith Graphics Test", kWidth, kHeight); }

void ResetDeviceForTest() {
  RemoveCounters();
  testsupport::ResetLiveDevice(kWidth, kHeight);
  // What only the graphics tests change: corner ids and the lights.
  GR_Draw_SetCornerIdMode(false);
  GR_ResetLights();
  g_console.clear();
}

uint32_t Pixel(int x, int y) {
  uint32_t value = 0;
  GR_D3D_GetPixel(x, y, &value);
  return value;
}

void PrepareRoomRun() {
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  g_NewRoom = ROOM_PENDING_NONE;
  g_CurrentRoomIndex = -1;
  g_RunTiming.pacingEnabled = false;
}

// Only the pointer is cleared; the room itself is not freed here.
void ForgetRoomRun() {
  g_RunRoom = nullptr;
  g_FirstRoomStarted = false;
  g_GameRunning = false;
}

}  // namespace gfxtest

#include "support/xlib_words_end.h"
