// Gamepad and gesture services of start-up and shutdown. Stub until gamepads
// and gestures land.
#pragma once

void Gamepad_InitLinux();
void Gesture_Shutdown();
