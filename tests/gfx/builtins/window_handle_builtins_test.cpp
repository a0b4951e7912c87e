// The window's handles for scripts: the X window id as a pointer value (also
// without a window), and the two builtins with nothing to do here.
#include "builtins/builtin_test_support.h"
#include "runtime/platform/window.h"

using namespace builtin_test;

namespace {

TEST(WindowHandleBuiltins, TheHandleIsTheXWindowIdAsAPointer) {
  SetUpBuiltins();
  const unsigned long saved = g_Window.window;
  for (const unsigned long window : {0x3a00007ul, 0ul}) {
    g_Window.window = window;
    CaptureConsole console;
    Held handle = Call("window_handle");
    EXPECT_EQ(console.text, "Window is " + std::to_string(window) + "\n");
    ASSERT_EQ(RValue_Kind(handle.get()), uint32_t(VALUE_PTR));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(handle.v.ptr), window);
  }
  g_Window.window = saved;
}

TEST(WindowHandleBuiltins, DeviceAndPostMessageDoNothing) {
  SetUpBuiltins();
  for (const char* name : {"window_device", "window_post_message"}) {
    CaptureConsole console;
    Held result = Call(name, {Real(3)});
    EXPECT_EQ(RValue_Kind(result.get()), uint32_t(VALUE_UNDEFINED)) << name;
    EXPECT_EQ(console.text, "") << name;  // no "not built yet"
  }
}

}  // namespace
