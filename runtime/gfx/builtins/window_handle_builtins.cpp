#include "runtime/gfx/builtins/window_handle_builtins.h"

#include <cstdint>

#include "runtime/platform/console.h"
#include "runtime/platform/window.h"

namespace {

// The X window id (0 without a window) carried in a pointer value.
void F_WindowHandle(RValue& result, CInstance*, CInstance*, int, RValue*) {
  const unsigned long window = g_Window.window;
  g_Console->Output("Window is %lu\n", window);
  RValue_Free(&result);
  result.ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
  result.flags = 0;
  result.kind = VALUE_PTR;
}

// No device handle exists for scripts here; posting a window message does
// nothing either. Both leave the result undefined.
void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

const BuiltinRow kRows[] = {
    {"window_handle", F_WindowHandle, 0},
    {"window_device", F_Nothing, 0},
    {"window_post_message", F_Nothing, 1},
};

}  // namespace

BuiltinGroup Window_HandleBuiltins() { return BuiltinGroup_Of(kRows); }
