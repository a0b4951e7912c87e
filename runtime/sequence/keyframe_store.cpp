/*
 * Inserts keyframes in ascending frame order and answers time queries by halving over that order.
 * Point queries share one search, whose result must still be checked against the keyframe's span
 * because gaps leave some times unheld. Range queries cut the head's movement into at most two
 * straight legs, and the span finder turns each leg into a first and last index.
 */
#include "runtime/sequence/keyframe_store.h"

#include <algorithm>
#include <cstddef>

#include "runtime/sequence/sequence_script.h"

KeyframeStore::~KeyframeStore() {
  for (Keyframe* k : keyframes) SequenceScript_Release(k);
}

void KeyframeStore::UpdateDirtyState() {
  const int32_t since = changeStamp;
  for (Keyframe* k : keyframes)
    if (k != nullptr && k->IsDirty(since) && k->changeStamp > changeStamp) changeStamp = k->changeStamp;
}

Keyframe* KeyframeStore::AddKeyframe(bool stretch, bool disabled, ChannelMap& channels, float frame, float length) {
  for (const Keyframe* k : keyframes)
    if (k->frame == frame) return nullptr;
  size_t at = 0;
  while (at < keyframes.size() && !(keyframes[at]->frame > frame)) ++at;
  auto* k = new Keyframe(keyType);
  k->frame = frame;
  k->length = length;
  k->stretch = stretch;
  k->disabled = disabled;
  k->channels = std::move(channels);
  // Moving out empties the entry array but leaves the old capacity and mask behind, so the
  // caller's map is reset to a usable empty one.
  channels = ChannelMap();
  for (const auto& e : k->channels.Entries())
    if (e.hash > 0) SequenceScript_Hold(e.value);
  SequenceScript_Hold(k);
  keyframes.insert(keyframes.begin() + std::ptrdiff_t(at), k);
  k->SetDirty();
  SetDirty();
  return k;
}

bool KeyframeStore::Holds(size_t index, float time) const {
  const Keyframe* k = keyframes[index];
  return k->frame <= time && time < k->End(keyframes, index);
}

// Halving search for the keyframe holding `time`; the last index probed when
// none is found by the loop.
int32_t KeyframeStore::Search(float time) const {
  // Index 0 is never probed inside the loop, so the result may not hold the time and callers test
  // it with Holds. With one-frame keyframes at 0, 10 and 20, time 12 probes 1 and 2, then returns
  // 1. An empty store would return 0, hence the callers' empty checks.
  const int32_t count = int32_t(keyframes.size());
  int32_t lo = 0, hi = count, mid = count / 2;
  while (mid != lo) {
    if (Holds(size_t(mid), time)) return mid;
    if (keyframes[size_t(mid)]->frame <= time)
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  return lo;
}

int32_t KeyframeStore::GetKeyframeIndexAt(float time, float endTime) const {
  if (keyframes.empty()) return -1;
  const int32_t at = Search(time);
  if (Holds(size_t(at), time)) return at;
  // The closing instant of the sequence belongs to a last keyframe that runs up to it.
  if (size_t(at) + 1 == keyframes.size() && time == endTime && keyframes[size_t(at)]->End(keyframes, size_t(at)) == endTime)
    return at;
  return -1;
}

void KeyframeStore::GetKeyframesAt(float time, Keyframe** current, Keyframe** next) const {
  if (keyframes.empty()) return;
  const int32_t at = Search(time);
  // The closing instant gets no exception here: a last keyframe ending exactly at the time yields
  // nothing, unlike in GetKeyframeIndexAt.
  if (!Holds(size_t(at), time)) return;
  *current = keyframes[size_t(at)];
  if (size_t(at) + 1 < keyframes.size()) *next = keyframes[size_t(at) + 1];
}

bool KeyframeStore::FindKeyframeSpan(int32_t* first, int32_t* last, bool includeEnds, float a, float b,
                                     float direction, float endValue) const {
  if (keyframes.empty()) return false;
  const float lo = std::min(a, b), hi = std::max(a, b);
  bool lowInclusive, highInclusive;
  // The edge the head leaves counts and the edge it reaches does not, so a keyframe starting where
  // two forward steps meet falls to the second step. The reached edge counts only at the end of
  // the timeline, and only when asked for.
  if (direction > 0) {
    lowInclusive = true;
    highInclusive = hi == endValue && includeEnds;
  } else {
    highInclusive = true;
    lowInclusive = lo == 0.0f && includeEnds;
  }
  const float firstFrame = keyframes.front()->frame;
  if (firstFrame > hi || (firstFrame == hi && !highInclusive)) return false;
  // Last index whose frame satisfies `below`, or -1.
  auto lastWhere = [&](auto below) {
    int32_t l = -1, h = int32_t(keyframes.size());
    while (h - l > 1) {
      const int32_t m = l + (h - l) / 2;
      if (below(keyframes[size_t(m)]->frame))
        l = m;
      else
        h = m;
    }
    return l;
  };
  // Starts from the last keyframe beginning at or before the low edge, since its length may reach
  // into the range. With five-frame keyframes at 0 and 10, moving from 7 to 12 drops the first,
  // which ended at 5, and gives index 1 alone.
  int32_t f = std::max(0, lastWhere([&](float fr) { return fr <= lo; }));
  const Keyframe* k = keyframes[size_t(f)];
  const float end = k->frame + k->length;
  if (end < lo || (end == lo && !lowInclusive)) ++f;
  const int32_t l = highInclusive ? lastWhere([&](float fr) { return fr <= hi; })
                                  : lastWhere([&](float fr) { return fr < hi; });
  // The movement lay wholly in a gap: in the same example, 6 to 8 gives f = 1 and l = 0.
  if (l < f) return false;
  if (a > b) {
    *first = l;
    *last = f;
  } else {
    *first = f;
    *last = l;
  }
  return true;
}

bool KeyframeStore::GetKeyframesInRange(int32_t loopMode, int32_t rangeFirst[2], int32_t rangeLast[2],
                                        bool includeEnds, bool wrapped, float stepsPerFrame, float sequenceLength,
                                        float previousHead, float newHead, float direction) const {
  rangeFirst[0] = rangeFirst[1] = rangeLast[0] = rangeLast[1] = -1;
  const float P = previousHead, N = newHead, L = sequenceLength, D = direction;
  const bool I = includeEnds;
  auto span = [&](int r, float x, float y, float d, float e, bool inc) {
    int32_t f = -1, l = -1;
    if (!FindKeyframeSpan(&f, &l, inc, x, y, d, e)) return false;
    rangeFirst[r] = f;
    rangeLast[r] = l;
    return true;
  };
  bool r0 = false;
  switch (loopMode) {
    case 0:
      return span(0, P, N, D, L, I);
    case 1:
      if (D > 0 && (P > N || wrapped)) {
        if (!(P == L && I)) r0 = span(0, P, L, D, L, I);
        // The new span stands left of the || so that it runs even when range 0 found keyframes;
        // swapped, it would be skipped.
        return span(1, 0.0f, N, D, L, I) || r0;
      }
      if (D <= 0 && (N > P || wrapped)) {
        if (!(P == 0.0f && I)) r0 = span(0, P, 0.0f, D, L, I);
        return span(1, L, N, D, L, I) || r0;
      }
      return span(0, P, N, D, L, I);
    case 2: {
      // A move shorter than 99 % of a full step's movement contains a bounce.
      const float threshold = stepsPerFrame > 0 ? (1.0f / stepsPerFrame) * 0.99f : 0.0f;
      if (D > 0 && (P > N || wrapped || N - P < threshold)) {
        // D is the direction after the bounce, so the first leg runs against it: with D > 0, P = 3
        // and N = 2, the head fell from 3 to 0 and then rose to 2.
        if (!(P <= 0.0f && I)) r0 = span(0, P, 0.0f, -D, -1.0f, false);
        return span(1, 0.0f, N, D, L, I) || r0;
      }
      if (D <= 0 && (N > P || wrapped || P - N < threshold)) {
        if (!(P >= L && I)) r0 = span(0, P, L, -D, -1.0f, false);
        return span(1, L, N, D, L, I) || r0;
      }
      return span(0, P, N, D, -1.0f, false);
    }
    default:
      return false;
  }
}
