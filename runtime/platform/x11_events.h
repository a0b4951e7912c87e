// The X event pump: every pass of the main loop drains the queue of the game
// window's display and turns each event into input, window-size and focus state,
// clipboard answers, a monitor refresh or the end of the game. Main thread only.
#pragma once

#include <cstdint>

union _XEvent;

// Set when the focus moves to another window; the pause handling consumes it.
extern bool g_PauseRequested;

// X button numbers 1 to 9 to engine button codes (1 left, 2 right, 3 middle,
// 4/5 wheel, 8/9 side); 0 outside 1 to 9 and for the horizontal wheel (6, 7).
extern const int32_t MouseButtonMap[9];
int32_t Mouse_MapXButton(int32_t xButton);

// Drains the queue (first step of a main-loop pass). True when a configure event
// of the game window was seen: the monitors-changed mark of the pass.
bool Window_DispatchEvents();
// Handles one event taken from the queue.
void Window_DispatchEvent(_XEvent* event, bool* monitorsChanged);

// Forgets the state kept about the window (its last configured size); the
// window's destruction calls it so that the next window starts afresh.
void Window_ResetEventState();

// The reduced pump of the splash and of an open native dialog: drains the queue
// (dialog events, window close, exposure), lets an open dialog draw once and
// swaps, until no dialog is open, an error aborts or the game stopped running.
void Window_ProcessEvents();
