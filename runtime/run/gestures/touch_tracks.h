// Touch tracks: one per finger (pointer device 0..9 with button 1 down), from
// the step it is first seen down to the step after the one it is seen up, with
// a ring of its latest positions in window pixels and in inches.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct TouchSample {
  int64_t time = 0;  // microseconds, the step time
  int32_t rawX = 0, rawY = 0;
  float x = 0, y = 0;    // inches
  float vx = 0, vy = 0;  // inches a second against the previous sample
};

struct TouchTrack {
  static constexpr int32_t kRing = 64;  // holds 63 samples: head == tail is empty

  int32_t device = 0;
  int32_t id = 0;
  TouchSample start;
  TouchSample samples[kRing];
  int32_t head = 0, tail = 0;
  bool ended = false;
  int64_t endTime = -1;

  bool Empty() const { return head == tail; }
  // The latest sample, or null for an empty ring.
  const TouchSample* Latest() const { return Empty() ? nullptr : &samples[(head + kRing - 1) % kRing]; }
  // The sample before the one at ring slot `slot`, or null at the oldest.
  const TouchSample* Before(int32_t slot) const;
  int32_t LatestSlot() const { return (head + kRing - 1) % kRing; }
  void Append(const TouchSample& sample);
};

// The process-wide list, oldest track first.
std::vector<std::unique_ptr<TouchTrack>>& TouchTracks();
TouchTrack* TouchTrack_Find(int32_t id);
// One step: ended tracks go, the others take a sample or end; new fingers
// get a track.
void TouchTracks_Update(int64_t now);
// A sample of a device's step position.
TouchSample TouchTrack_Sample(int32_t device, int64_t now);
