/*
 * Undoes the input area's state in two ways: a light reset between games, and a teardown that
 * releases lists and pads. The recorder's buffers are dropped in both.
 */
#include "runtime/input/input_lifecycle.h"

#include "runtime/input/allowed_paths.h"
#include "runtime/input/async_queue.h"
#include "runtime/input/gamepad.h"
#include "runtime/input/gamepad_mapping.h"
#include "runtime/input/input_recorder.h"
#include "runtime/input/input_state.h"

void Input_ResetBetweenGames() {
  IO_Clear();
  g_InputRecorder.Reset();
  IO_ResetKeyMap();
  g_AsyncNextRequestId = 0;
}

void Input_Shutdown() {
  g_InputRecorder.Reset();
  // Pads point at listed mappings, so they close first.
  Gamepad_Shutdown();
  GamepadMapping_FreeList();
  LoadSave_ClearAllowedPaths();
}
