/*
 * Stands in for keyboard and mouse input by appending every key, text and button call to one
 * shared list, in call order. The mouse position arrays start at zero and none of these functions
 * writes them.
 */
#include "runtime/input/keyboard_mouse_stub.h"

int32_t g_MouseWindowX[10] = {};
int32_t g_MouseWindowY[10] = {};
std::vector<IOStubCall> g_IOStubCalls;

// Stubs until input lands: each call is recorded and has no other effect.
void IO_KeyDown(uint32_t keysym, uint32_t keycode) {
  g_IOStubCalls.push_back({IOStubCallKind::KeyDown, keysym, keycode, 0, {}});
}

void IO_KeyUp(uint32_t keysym, uint32_t keycode) {
  g_IOStubCalls.push_back({IOStubCallKind::KeyUp, keysym, keycode, 0, {}});
}

void IO_CharInput(uint32_t keysym, uint32_t keycode, const char* text) {
  // Building a std::string from a null pointer is undefined, so null becomes empty text.
  g_IOStubCalls.push_back({IOStubCallKind::CharInput, keysym, keycode, 0, text != nullptr ? text : ""});
}

void IO_MouseButtonDown(int32_t button) {
  g_IOStubCalls.push_back({IOStubCallKind::MouseDown, 0, 0, button, {}});
}

void IO_MouseButtonUp(int32_t button) {
  g_IOStubCalls.push_back({IOStubCallKind::MouseUp, 0, 0, button, {}});
}
