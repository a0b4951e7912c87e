/*
 * Flattens a track's keyframes into one time-sorted sample list per channel and reads parameter
 * values from those lists. A value read first makes sure the channel's list is current, rebuilding
 * when the store has changed or the list is empty, then finds the samples around the head and
 * holds or blends them. Colour reads pack four channels into one value, and audio effect reads
 * bring in a default ahead of the first sample. Integration works on the lists as they stand and
 * builds nothing, so it depends on an earlier read.
 */
#include "runtime/sequence/parameter_cache.h"

#include <algorithm>
#include <cmath>

#include "runtime/platform/console.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence_track.h"

namespace {

using Sample = CSequenceBaseTrack::Sample;

bool KeyHasCurve(const CCurveKey* k) { return k->curveIndex != -1 || (k->hasCurveObject && k->curveObject); }

float ColourByte(uint32_t colour, int32_t channel) {
  // Channel 0 is the top byte and channels 1 to 3 climb from the lowest, so 0x80FF0000 gives about
  // 0.5 for channel 0 and 1 for channel 3. ColourTrack_GetValue packs with the same table, and the
  // two must agree.
  static const int kShift[4] = {24, 0, 8, 16};
  if (channel < 0 || channel > 3) return 0.0f;
  return float((colour >> kShift[channel]) & 0xFFu) / 255.0f;
}

void SampleCurve(std::vector<Sample>& out, CAnimCurve* curve, int32_t channel, float keyTime, float duration,
                 float scale) {
  if (curve->channels.empty()) return;
  // A curve with fewer channels than asked for lends its last one: channel 3 of a one-channel
  // curve reads channel 0.
  const size_t ch = std::min(size_t(channel < 0 ? 0 : channel), curve->channels.size() - 1);
  // Curve x is a fraction of the keyframe's duration: x = 0.5 on a keyframe at 10 lasting 20 lands
  // at time 20.
  for (const AnimCurveSample& s : curve->channels[ch]->GetSamples())
    out.push_back({s.x * duration + keyTime, s.y * scale});
}

void BuildChannel(CSequenceBaseTrack* t, int32_t c, float length) {
  if (size_t(c) >= t->channelSamples.size()) {
    t->channelSamples.resize(size_t(c) + 1);
    t->channelBuilt.resize(size_t(c) + 1, false);
  }
  std::vector<Sample>& out = t->channelSamples[size_t(c)];
  out.clear();
  t->channelBuilt[size_t(c)] = true;
  const bool colour = t->trackType == kTrackColour;
  // Colour holds end a frame before the next keyframe (or the keyframe's end).
  const float holdBack = colour ? 1.0f : 0.0f;
  // A stretched last keyframe is held one frame past the sequence: at length 60, one starting at
  // 50 gets samples at 50 and 61.
  const float end = length + 1.0f;
  const std::vector<Keyframe*>& frames = t->keyframeStore->keyframes;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Keyframe* k = frames[i];
    CTrackKeyBase* const* found = k->channels.Find(c);
    auto* key = static_cast<CCurveKey*>(found != nullptr ? *found : k->FirstKey());
    if (key == nullptr) continue;
    // A keyframe lacking this channel falls back on its first key, but only a colour or a curve
    // can supply other channels. A plain number belongs to its own channel, so the keyframe adds
    // nothing here.
    if (found == nullptr && !colour && !KeyHasCurve(key)) continue;
    const bool last = i + 1 == frames.size();
    if (!KeyHasCurve(key)) {
      float value;
      if (colour)
        value = ColourByte(static_cast<CColorTrackKey*>(key)->colour, c);
      else if (key->type == kKeyReal)
        value = static_cast<CRealTrackKey*>(key)->value;
      else
        value = static_cast<CAudioEffectTrackKey*>(key)->value;
      out.push_back({k->frame, value});
      if (k->stretch) {
        if (last) {
          if (end - k->frame > 1) out.push_back({end, value});
        } else if (frames[i + 1]->frame > k->frame + 1) {
          // For non-colour tracks this sample shares its time with the next keyframe's first one,
          // so the value jumps there. A colour held from 0 with the next keyframe at 10 stays
          // until 9 and blends over the last frame.
          out.push_back({frames[i + 1]->frame - holdBack, value});
        }
      } else if (k->length > 1) {
        // The second sample delays blending: length 5 at frame 0 holds until 5, or 4 for colour. A
        // keyframe of length 1 or less keeps a single sample, so blending towards the next one
        // starts at once.
        out.push_back({k->frame + k->length - holdBack, value});
      }
      continue;
    }
    // Spans are whole frames; a script may set any frame or length, so the
    // truncation saturates (NaN gives 0).
    float duration = float(Real_ToInt32(k->length));
    if (k->stretch) {
      if (last) {
        if (end <= 0) continue;
        duration = float(Real_ToInt32(end - k->frame));
      } else if (frames[i + 1]->frame > k->frame) {
        duration = float(Real_ToInt32(frames[i + 1]->frame - k->frame));
      }
    }
    CAnimCurve* curve = key->Curve();
    if (curve == nullptr) {
      g_Console->Output("Could not find anim curve.\n");
      continue;
    }
    // Scaling by 1/255 brings colour curves into the 0 to 1 range ColourByte produces, so curve
    // and plain keys can mix in one list.
    SampleCurve(out, curve, c, k->frame, duration, colour ? 0.003921569f : 1.0f);
  }
  // The cache is searched by halving: a curve whose points are out of order
  // must not leave it unsorted.
  std::stable_sort(out.begin(), out.end(), [](const Sample& a, const Sample& b) { return a.time < b.time; });
}

// Each public function below tests this first, which is why the helpers use keyframeStore without
// a null check.
bool Usable(const CSequenceBaseTrack* t) {
  return !t->Disabled() && t->keyframeStore != nullptr && t->keyframeStore->GetNumKeyframes() > 0;
}

// Channel c's samples, rebuilt (with every channel) when the store changed or
// the channel has none; null when the channel has none even then.
const std::vector<Sample>* ChannelSamples(CSequenceBaseTrack* t, int32_t c, float length) {
  bool current = false;
  if (size_t(c) < t->channelSamples.size() && t->channelBuilt[size_t(c)] && !t->channelSamples[size_t(c)].empty()) {
    current = true;
    // The store is asked at most once per value of the global counter; further reads at the same
    // value reuse the list without walking the keyframes.
    if (t->checkedStamp < g_sequenceChangeCounter) {
      current = !t->keyframeStore->IsDirty(t->changeStamp);
      t->checkedStamp = g_sequenceChangeCounter;
    }
  }
  if (!current) {
    // Missing channels below c are built as well, so a first request for channel 3 builds 0 to 3.
    // An existing slot not marked as built is passed over unless it is c itself.
    const size_t channels = std::max(t->channelSamples.size(), size_t(c) + 1);
    for (size_t i = 0; i < channels; ++i)
      if (!(i < t->channelBuilt.size() && !t->channelBuilt[i] && i != size_t(c))) BuildChannel(t, int32_t(i), length);
    t->changeStamp = std::max(t->changeStamp, t->keyframeStore->changeStamp);
  }
  const std::vector<Sample>& s = t->channelSamples[size_t(c)];
  // The pointer refers to the track's own list and must not be kept across a later rebuild, which
  // clears or moves it.
  return s.empty() ? nullptr : &s;
}

// The index of the last sample at or before `head` (0 when none is), by halving.
size_t LastAtOrBefore(const std::vector<Sample>& s, float head) {
  size_t lo = 0, hi = s.size(), mid = s.size() / 2;
  while (mid != lo) {
    if (s[mid].time <= head)
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  return lo;
}

bool CachedValue(CSequenceBaseTrack* t, int32_t c, float* out, float head, float length) {
  if (out == nullptr || c < 0) return false;
  const std::vector<Sample>* samples = ChannelSamples(t, c, length);
  if (samples == nullptr) return false;
  const std::vector<Sample>& s = *samples;
  if (s.front().time > head) {
    *out = s.front().value;
    return true;
  }
  if (head > s.back().time) {
    *out = s.back().value;
    return true;
  }
  const size_t lo = LastAtOrBefore(s, head);
  if (lo + 1 == s.size() || t->interpolation == 0) {
    *out = s[lo].value;
    return true;
  }
  const Sample a = s[lo], b = s[lo + 1];
  const float f = b.time - a.time > 0 ? (head - a.time) / (b.time - a.time) : 0.0f;
  *out = (1.0f - f) * a.value + f * b.value;
  return true;
}

}  // namespace

bool ParameterTrack_GetValue(CSequenceBaseTrack* track, int32_t channel, float* out, float head, float length) {
  if (track == nullptr || !Usable(track)) return false;
  return CachedValue(track, channel, out, head, length);
}

bool AudioEffectTrack_GetValue(CSequenceBaseTrack* track, int32_t c, float* out, float head, float length,
                               float defaultValue, bool integer) {
  if (track == nullptr || out == nullptr || c < 0 || !Usable(track)) return false;
  const std::vector<Sample>* samples = ChannelSamples(track, c, length);
  if (samples == nullptr) return false;
  const std::vector<Sample>& s = *samples;
  if (head > s.back().time) {
    *out = s.back().value;
    return true;
  }
  const size_t lo = LastAtOrBefore(s, head);
  const bool beforeFirst = head < s.front().time;
  if (lo + 1 == s.size() || track->interpolation == 0) {
    *out = beforeFirst ? defaultValue : s[lo].value;
    return true;
  }
  // Before the first sample the parameter moves from its default at time 0.
  const Sample a = beforeFirst ? Sample{0.0f, defaultValue} : s[lo];
  // For a channel above 0 with default 0 and a first sample of 4 at time 10, head 5 gives 2.
  const Sample b = beforeFirst ? s.front() : s[lo + 1];
  if (c == 0) {
    *out = a.value;  // the bypass switches, never fades
    return true;
  }
  if (!(b.time - a.time > 0)) return true;
  const float f = (head - a.time) / (b.time - a.time);
  const float v = (1.0f - f) * a.value + f * b.value;
  *out = integer ? std::floor(v) : v;
  return true;
}

bool ColourTrack_GetValue(CSequenceBaseTrack* track, uint32_t* out, float head, float length) {
  if (track == nullptr || out == nullptr || !Usable(track)) return false;
  static const int kShift[4] = {24, 0, 8, 16};
  uint32_t colour = 0;
  for (int32_t c = 0; c < 4; ++c) {
    float v = 1.0f;
    // The result is gathered locally, so a channel without samples fails the whole read and leaves
    // the caller's colour untouched.
    if (!CachedValue(track, c, &v, head, length)) return false;
    // Truncated first: a value just below 0 makes 0; only what is negative or
    // 255 and more after that becomes 255.
    const int32_t whole = Real_ToInt32(v * 255.0f);
    const uint32_t byte = whole < 0 || whole >= 255 ? 255u : uint32_t(whole);
    colour |= byte << kShift[c];
  }
  *out = colour;
  return true;
}

bool ParameterTrack_IntegrateChannel(CSequenceBaseTrack* track, int32_t c, float* out, float from, float to) {
  if (track == nullptr || out == nullptr || !Usable(track) || c < 0 || size_t(c) >= track->channelSamples.size())
    return false;
  const std::vector<Sample>& s = track->channelSamples[size_t(c)];
  if (s.empty()) return false;
  const float L = to - from;
  if (L <= 0) {
    *out = 0;
    return true;
  }
  if (s.size() == 1) {
    *out = L * s[0].value;
    return true;
  }
  // Time ahead of the first sample counts at that sample's value: from 0, with a first sample of 2
  // at time 4, this adds 8.
  float sum = std::max(0.0f, (std::min(s[0].time, to) - from) * s[0].value);
  Sample a = s[0];
  for (size_t i = 1; i < s.size() && a.time < to; ++i) {
    const Sample b = s[i];
    if (b.time > from) {
      float m = std::min(b.time, to) - a.time;
      if (m > 0) {
        const float delta = from - a.time;
        if (delta > 0) m -= delta;
        if (track->interpolation == 0) {
          sum += m * a.value;
        } else {
          const float slope = (b.value - a.value) / (b.time - a.time);
          // Start value times width plus the triangle above it, over the part of the segment
          // inside the range. For samples (0, 0) and (10, 10) taken from 2 to 6, delta is 2, m is
          // 4 and slope is 1, giving 8 + 8 = 16.
          sum += (delta > 0 ? a.value + slope * delta : a.value) * m + 0.5f * slope * m * m;
        }
      }
    }
    a = b;
  }
  if (to - a.time > 0) sum += (to - a.time) * a.value;
  *out = std::max(sum, 0.0f);
  return true;
}
