// Keyboard and mouse entry points that the X event pump feeds (stubs until input
// lands: the calls are only recorded, so the pump's effect can be observed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Window-pixel position of mouse devices 0 to 9, written by the X event pump and
// the input step, read by the view conversions.
extern int32_t g_MouseWindowX[10];
extern int32_t g_MouseWindowY[10];

// An X key went down / up (keysym, keycode).
void IO_KeyDown(uint32_t keysym, uint32_t keycode);
void IO_KeyUp(uint32_t keysym, uint32_t keycode);
// Text typed with a key press: up to 4 bytes of UTF-8 (empty with Ctrl or Alt held).
void IO_CharInput(uint32_t keysym, uint32_t keycode, const char* text);
// Engine mouse button codes (1 left, 2 right, 3 middle, 4/5 wheel, 8/9 side).
void IO_MouseButtonDown(int32_t button);
void IO_MouseButtonUp(int32_t button);

// Stub-only record of the calls above, oldest first.
enum class IOStubCallKind { KeyDown, KeyUp, CharInput, MouseDown, MouseUp };
struct IOStubCall {
  IOStubCallKind kind;
  uint32_t keysym = 0;
  uint32_t keycode = 0;
  int32_t button = 0;
  std::string text;
};
extern std::vector<IOStubCall> g_IOStubCalls;
