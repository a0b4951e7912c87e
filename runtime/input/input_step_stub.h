// Keyboard and mouse state as the step phases read it. Stub until input lands:
// plain arrays that tests fill; IO_StepInput does nothing.
#pragma once

#include <cstdint>

struct IOStepState {
  uint8_t keyHeld[256] = {};
  uint8_t keyPressed[256] = {};
  uint8_t keyReleased[256] = {};
  // Buttons 1 left, 2 right, 3 middle of device 0 (index 0 unused).
  uint8_t buttonHeld[4] = {};
  uint8_t buttonPressed[4] = {};
  uint8_t buttonReleased[4] = {};
  bool wheelUp = false;
  bool wheelDown = false;
  float mouseRoomX = 0, mouseRoomY = 0;
  bool windowVisible = true;
};
extern IOStepState g_IOStep;

// The input step at the start of a tick.
void IO_StepInput();
// Back to nothing held (tests).
void IOStep_Reset();
