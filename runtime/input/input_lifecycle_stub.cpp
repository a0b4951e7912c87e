#include "runtime/input/input_lifecycle_stub.h"

// Stubs: gamepads and gestures are not built yet.
void Gamepad_InitLinux() {}
void Gesture_Shutdown() {}
