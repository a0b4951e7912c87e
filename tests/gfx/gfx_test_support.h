// Shared pieces of the graphics tests: a counting layer in front of the GL
// function table, and one game window with a started device for the tests that
// read pixels back (skipped without an X display).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/gfx/gl_api.h"

namespace gfxtest {

enum GLFn : int {
#define ORV_GL_ENUM(name, type) k##name,
  ORV_GL_FUNCTIONS(ORV_GL_ENUM)
#undef ORV_GL_ENUM
      kGLFnCount
};

// Calls per entry since the last Reset, and the arguments of the last
// DrawArrays, TexParameteri and Enable/Disable calls.
struct GLCalls {
  int64_t count[kGLFnCount] = {};
  int32_t lastDrawMode = -1, lastDrawFirst = -1, lastDrawCount = -1;
  std::vector<int32_t> drawCounts;
  std::vector<uint32_t> texParameters;  // pnames in call order
  std::vector<uint32_t> enables, disables;
  void Reset() { *this = GLCalls{}; }
};
extern GLCalls g_calls;

// Wraps every loaded entry of g_GL with a counter (the real call still happens).
void InstallCounters();
// Puts the real entries back.
void RemoveCounters();

// Opens the shared window once and starts the device, again after a game's
// end shut it down; false without a display.
bool EnsureDevice();
// Window size of the shared device.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Starts each test from the same device state: default render states, no
// shader, identity world, a 2D view of the whole window, black screen.
void ResetDeviceForTest();
// RGBA of a back-buffer pixel (top-down coordinates).
uint32_t Pixel(int x, int y);
// Channel of a packed RGBA pixel (0 red .. 3 alpha).
inline int Channel(uint32_t rgba, int c) { return static_cast<int>((rgba >> (8 * c)) & 0xFF); }

// Captured console text.
extern std::string g_console;
void CaptureConsole(const char* text);

// For the tests that load and run a game: the builtin variables registered, no
// room pending or current, and steps unpaced (PrepareRoomRun); and, after the
// game is unloaded, no room, no first room started and no game running
// (ForgetRoomRun).
void PrepareRoomRun();
void ForgetRoomRun();

}  // namespace gfxtest

// Fixture for tests that need the live device.
class GLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gfxtest::EnsureDevice()) GTEST_SKIP() << "no X display";
    gfxtest::ResetDeviceForTest();
  }
  void TearDown() override { gfxtest::RemoveCounters(); }
};
