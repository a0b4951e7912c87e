// The engine clock: microseconds on the monotonic clock since the time base set at
// start-up, and a sleep that can be exact to the microsecond.
#pragma once

#include <cstdint>

// Sets the time base (and the start time that random seeding reads).
void Timing_Init();
// Microseconds since the time base.
int64_t Timing_GetMicroseconds();
// For tests: a clock read in place of the monotonic one, giving microseconds
// since the time base; null puts the monotonic clock back. The engine's time
// (frames, time-outs, current_time) then follows it, so a test can hold it or
// step it. A clock held still holds a precise sleep too.
void Timing_SetClock(int64_t (*clock)());
// The time base itself (monotonic microseconds when Timing_Init ran).
int64_t Timing_GetStartTime();

// Sleeps us microseconds (capped at 3 seconds; nothing for us <= 0). Precise: sleeps
// in 1000 us steps while more than 1000 us remain, then spins out the rest.
void Timing_Sleep(int64_t us, bool precise);
// The frame loop's wait; forwards to Timing_Sleep.
void Timing_Wait(int64_t us, bool precise);

// The system sleep used for non-precise sleeps and the 1000 us steps. Replaceable so
// tests can observe the steps.
extern void (*g_TimingSystemSleep)(int64_t us);
