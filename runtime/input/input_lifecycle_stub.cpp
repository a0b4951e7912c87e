#include "runtime/input/input_lifecycle_stub.h"

// Stub: gestures are not built yet.
void Gesture_Shutdown() {}
