// What a stream or a sound's data tells of its sound: duration in seconds (-1 while
// unknown), sample rate and channel count (0 while unknown).
#pragma once

#include <cstdint>

struct AudioStreamInfo {
  double duration = -1.0;
  int32_t sampleRate = 0;
  int32_t channels = 0;
};
