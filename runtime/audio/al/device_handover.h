// Hand-over between output devices: the latch through which a watcher of the
// system's default output asks the library to reopen its device, and the record of
// where the last mixed pass ends, so that a replacement device keeps source
// positions on wall-clock time across the switch.
#pragma once

#include <cstdint>

void Audio_SignalDeviceChange();
// True exactly once after each signal.
bool Audio_ConsumeDeviceChange();
bool Audio_IsFirstDevice();
void Audio_SetMixPassEnd(int64_t passStart, int32_t frames, uint32_t sampleRate);
// Waits until at least `frames` frames have passed since the recorded pass end and
// returns how many more than that have passed.
int32_t Audio_WaitForFrames(int32_t frames, uint32_t sampleRate);
// Test seam: the pass end and carried fraction as given.
void Audio_SetHandoverState(int64_t passEnd, double carried);
