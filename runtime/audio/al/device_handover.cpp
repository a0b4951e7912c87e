/*
 * Latches device-change requests and measures, in frames, how far the clock has run past the end
 * of the last mixed pass.
 */
#include "runtime/audio/al/device_handover.h"

#include <atomic>
#include <cmath>

#include "runtime/audio/al/audio_gain.h"
#include "runtime/audio/host/qkal_sync.h"
#include "runtime/platform/real_to_int.h"

namespace {
std::atomic<bool> g_DeviceChangeLatch{true};
std::atomic<bool> g_FirstDevice{true};
std::atomic<int64_t> g_PassEnd{0};
double g_CarriedFraction = 0.0;
}  // namespace

void Audio_SignalDeviceChange() {
  g_DeviceChangeLatch.store(false);
  g_FirstDevice.store(false);
}

// False in the latch means a change is pending. The exchange reads and rearms it in one step, so
// several signals before a call count as one.
bool Audio_ConsumeDeviceChange() { return !g_DeviceChangeLatch.exchange(true); }
bool Audio_IsFirstDevice() { return g_FirstDevice.load(); }

void Audio_SetMixPassEnd(int64_t passStart, int32_t frames, uint32_t sampleRate) {
  if (sampleRate == 0) return;
  g_PassEnd.store(passStart + int64_t(frames) * 1000000000LL / int64_t(sampleRate));
}

int32_t Audio_WaitForFrames(int32_t frames, uint32_t sampleRate) {
  for (;;) {
    double d = double(Audio_SteadyNow() - g_PassEnd.load()) / 1e9 * double(sampleRate) + g_CarriedFraction;
    double whole = std::floor(d);
    if (whole >= double(frames)) {
      // The part frame goes into the next wait, so rounding does not add up: 1000.25 elapsed for
      // 480 wanted returns 520 and carries 0.25.
      g_CarriedFraction = d - whole;
      // After a long suspension the surplus outgrows an int32: it saturates.
      return Real_ToInt32(whole - double(frames));
    }
    QkALThread::Sleep(1);
  }
}

void Audio_SetHandoverState(int64_t passEnd, double carried) {
  g_PassEnd.store(passEnd);
  g_CarriedFraction = carried;
}
