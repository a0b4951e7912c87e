// The engine's operations on time sources by index: the three roots, the
// registry scripts reach sources through, and the frame and step hooks of the
// run loop. Unknown indices and refused kinds print a console message and
// return -1 (or nothing); configuration errors are raised as script errors.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/value/rvalue.h"

class CTimeSource;

// Creates the missing roots (0 wall clock, 1 game steps, 2 call_later) and the
// registry; Shutdown deletes them with every source.
void TimeSource_Init();
void TimeSource_Shutdown();

// Run loop hooks: wall-clock time of each frame (now, in microseconds), then
// once per step the step's delta: time handed down and expiries fired.
void TimeSource_FrameTick(int64_t nowMicroseconds);
void TimeSource_StepTick(int64_t stepDeltaMicroseconds);
// The running game ended or restarts: every call_later source goes.
void TimeSource_EndGame();

int32_t TimeSource_Create(int32_t parent, uint32_t units, const RValue *callback, const RValue *arguments,
                          int64_t repetitions, uint32_t expiryType, double period);
void TimeSource_Destroy(int32_t index);
void TimeSource_DestroyTree(int32_t index);
void TimeSource_Start(int32_t index);
void TimeSource_Stop(int32_t index);
void TimeSource_Pause(int32_t index);
void TimeSource_Resume(int32_t index);
void TimeSource_Reset(int32_t index);
void TimeSource_Reconfigure(int32_t index, uint32_t units, const RValue *callback, const RValue *arguments,
                            int64_t repetitions, uint32_t expiryType, double period);
double TimeSource_GetPeriod(int32_t index);
int64_t TimeSource_GetRepsCompleted(int32_t index);
int64_t TimeSource_GetRepsRemaining(int32_t index);
int32_t TimeSource_GetUnits(int32_t index);
double TimeSource_GetTimeRemaining(int32_t index);
int32_t TimeSource_GetState(int32_t index);
int32_t TimeSource_GetParent(int32_t index);
// False (after the message) for an unknown index.
bool TimeSource_GetChildren(int32_t index, std::vector<int32_t> *children);
bool TimeSource_Exists(int32_t index);
int32_t TimeSource_CallLater(uint32_t units, const RValue *callback, bool loop, double period);
void TimeSource_CancelCallLater(int32_t index);
// Sources made by scripts: registered ones beside the two roots, and call_later
// ones.
int32_t TimeSource_Count();

// The roots, for tests and the frame hooks (null before Init).
CTimeSource *TimeSource_Root(int32_t which);
