/*
 * Turns held pointer buttons into finger tracks. Each update drops the tracks that ended on the
 * update before, samples or ends the rest, then opens a track for a held device that has none. A
 * lifted finger's track therefore stays readable, with its ended flag set, until the next update.
 */
#include "runtime/run/gestures/touch_tracks.h"

#include "runtime/input/input_state.h"
#include "runtime/run/gestures/gestures.h"

namespace {

int32_t s_nextTrackId = 0;  // counts every track ever made

}  // namespace

std::vector<std::unique_ptr<TouchTrack>>& TouchTracks() {
  static std::vector<std::unique_ptr<TouchTrack>> tracks;
  return tracks;
}

TouchTrack* TouchTrack_Find(int32_t id) {
  for (const auto& t : TouchTracks()) {
    if (t->id == id) return t.get();
  }
  return nullptr;
}

const TouchSample* TouchTrack::Before(int32_t slot) const {
  // Stepping back from LatestSlot() until null visits the samples newest first. Adding kRing
  // before the modulo makes slot 0 lead to slot 63 instead of -1.
  if (slot == tail) return nullptr;
  return &samples[(slot + kRing - 1) % kRing];
}

void TouchTrack::Append(const TouchSample& sample) {
  TouchSample s = sample;
  if (const TouchSample* previous = Latest()) {
    // Times are in microseconds: 0.5 inches in 20000 gives 0.02 seconds and 25 inches a second.
    // Two samples with the same time would divide by zero, so the velocity then stays as passed
    // in.
    const double seconds = double(s.time - previous->time) / 1000000.0;
    if (seconds != 0) {
      s.vx = float(double(s.x - previous->x) / seconds);
      s.vy = float(double(s.y - previous->y) / seconds);
    }
  }
  samples[head] = s;
  head = (head + 1) % kRing;
  if (head == tail) tail = (tail + 1) % kRing;  // the oldest sample goes
}

TouchSample TouchTrack_Sample(int32_t device, int64_t now) {
  TouchSample s;
  s.time = now;
  s.rawX = g_MouseWindowX[device];
  s.rawY = g_MouseWindowY[device];
  s.x = float(s.rawX) / Gesture_DpiX();
  s.y = float(s.rawY) / Gesture_DpiY();
  return s;
}

void TouchTracks_Update(int64_t now) {
  auto& tracks = TouchTracks();
  for (size_t k = 0; k < tracks.size();) {
    TouchTrack& t = *tracks[k];
    if (t.ended) {
      tracks.erase(tracks.begin() + ptrdiff_t(k));
      continue;
    }
    if (IO_MouseButtonHeld(1, t.device)) {
      t.Append(TouchTrack_Sample(t.device, now));
    } else {
      t.ended = true;
      t.endTime = now;
    }
    ++k;
  }
  for (int32_t device = 0; device < kIOMouseDevices; ++device) {
    if (!IO_MouseButtonHeld(1, device)) continue;
    bool tracked = false;
    for (const auto& t : tracks) tracked = tracked || t->device == device;
    if (tracked) continue;
    auto track = std::make_unique<TouchTrack>();
    track->device = device;
    track->id = s_nextTrackId++;
    track->start = TouchTrack_Sample(device, now);
    track->Append(track->start);
    tracks.push_back(std::move(track));
  }
}
