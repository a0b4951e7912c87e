// Gamepad slots: devices found through evdev, polled once per step.
#pragma once

// Finds the pads present at start-up and starts watching for new ones.
void Gamepad_InitLinux();
// Polls every open pad and re-scans for added or removed devices (the input step).
void Gamepad_Update();
// Closes every pad.
void Gamepad_Shutdown();
