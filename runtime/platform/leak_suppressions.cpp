// Leaks the address sanitizer must not report: blocks that a system library
// keeps until a shutdown of its own that nothing in the process calls.
#include "runtime/platform/sanitizer.h"

#if ORV_ASAN
// libdbus-1, which the SDL2 library starts when the gamepad rows are taken
// from it, frees its global block only in dbus_shutdown, which SDL2 leaves to
// the program and which must not run while PulseAudio may still use D-Bus.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
