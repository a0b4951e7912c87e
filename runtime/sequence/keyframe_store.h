// Keyframes and their stores. A keyframe spans [frame, frame + length) of the
// sequence's timeline (a stretched one lasts until the next keyframe starts, a
// stretched last one never ends) and holds one key per channel. A store keeps
// its keyframes in ascending frame order and answers which keyframe holds a time
// and which keyframes the play head met while it moved, with looping and
// ping-pong. Keys and keyframes are shared references: a key may sit in several
// keyframes (or under several channels of one), a keyframe in several stores;
// each place holds it once (SequenceScript_Hold).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/sequence/int_key_map.h"
#include "runtime/sequence/sequence_object.h"
#include "runtime/sequence/track_keys.h"

using ChannelMap = IntKeyMap<CTrackKeyBase*>;

class Keyframe : public CSequenceBaseClass {
 public:
  explicit Keyframe(int32_t keyType) : CSequenceBaseClass(kSeqKindKeyframe), keyType(keyType) {}
  ~Keyframe() override;
  void UpdateDirtyState() override;
  // The first present key (in entry order); null when the map is empty.
  CTrackKeyBase* FirstKey() const;
  // Holds a key under its own channel (or `channel`), letting go of a key it replaces.
  void SetKey(CTrackKeyBase* key);
  void SetKeyAt(int32_t channel, CTrackKeyBase* key);
  // The end of the span, given the store it is in.
  float End(const std::vector<Keyframe*>& all, size_t index) const;

  const int32_t keyType;
  float frame = 0;
  float length = 0;
  bool stretch = false;
  bool disabled = false;  // kept for scripts; evaluation does not consult it
  ChannelMap channels;
};

class KeyframeStore : public CSequenceBaseClass {
 public:
  explicit KeyframeStore(int32_t keyType) : CSequenceBaseClass(kSeqKindKeyframeStore), keyType(keyType) {}
  ~KeyframeStore() override;
  void UpdateDirtyState() override;

  int32_t GetNumKeyframes() const { return int32_t(keyframes.size()); }
  // Makes a keyframe that takes over `channels` (and holds their keys) and
  // inserts it in time order; null (and the map left with the caller) when a
  // keyframe has exactly that frame.
  Keyframe* AddKeyframe(bool stretch, bool disabled, ChannelMap& channels, float frame, float length);
  // The index of the keyframe whose span holds `time`, or -1; `endTime` (the
  // sequence's length) also belongs to a last keyframe that ends exactly there.
  int32_t GetKeyframeIndexAt(float time, float endTime) const;
  // The keyframe holding `time` and the one after it; outputs untouched when none.
  void GetKeyframesAt(float time, Keyframe** current, Keyframe** next) const;
  // First and last index met moving from a to b (descending when a > b).
  bool FindKeyframeSpan(int32_t* first, int32_t* last, bool includeEnds, float a, float b, float direction,
                        float endValue) const;
  // The keyframes the head met moving from previousHead to newHead, as up to two
  // ranges (the second after a wrap or bounce); -1 in both entries of an empty
  // range. True when range 1 holds keyframes, else whether range 0 does.
  bool GetKeyframesInRange(int32_t loopMode, int32_t rangeFirst[2], int32_t rangeLast[2], bool includeEnds,
                           bool wrapped, float stepsPerFrame, float sequenceLength, float previousHead,
                           float newHead, float direction) const;

  const int32_t keyType;
  std::vector<Keyframe*> keyframes;

 private:
  bool Holds(size_t index, float time) const;
  int32_t Search(float time) const;
};
