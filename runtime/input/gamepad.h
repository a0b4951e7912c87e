// Gamepad slots: devices found through evdev, polled once per step.
#pragma once

// Finds the pads present at start-up and starts watching for new ones.
void Gamepad_InitLinux();
// Starts the back end when start-up has not (an empty slot table): the guard of
// the builtins that read pad values.
void Gamepad_LazyInit();
// Polls every open pad and re-scans for added or removed devices (the input step).
void Gamepad_Update();
// Closes every pad.
void Gamepad_Shutdown();
