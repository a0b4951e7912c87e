// The recogniser's step, run by the mouse-event pass before any mouse event
// while the window is visible and the debug overlay does not hold the pointer.
#pragma once

#include <cstdint>

// One step: nothing at all while no object has a gesture event; otherwise the
// previous step's events cleared, tracks and gestures updated, events
// dispatched, finished gestures deleted, new touches, pinches and rotations
// started.
void Gesture_Step();
// Deletes every gesture and clears the event queue (shutdown); the tracks and
// the id counters stay.
void Gesture_Shutdown();

// The step's clock (microseconds): the monotonic clock, or a test's.
extern int64_t (*g_GestureClock)();
