// Animation state: numbered tracks, each playing one entry that may be mixing
// from the entry it replaced. Each apply starts what the entries key from the
// setup pose; track 0 lays its animations over it, each higher track over the
// pose the tracks below it made. Mixing cross-fades
// by weight (skel_animation.h): the new entry weighs mixTime / mixDuration, the
// entries it mixes from share the rest. Only the newest entry of a track sets
// attachments and draw order.
//
// Listener events (start, interrupt, end, complete, dispose, key event) are
// queued while the state works and delivered when the call that raised them
// finishes, so a listener may set animations or clear tracks; entries it
// removes stay valid until the queue is empty.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/skeleton/kit/skel_animation.h"

namespace skel {

class AnimationStateData {
 public:
  explicit AnimationStateData(const SkeletonData* data) : data(data) {}
  // False when either name is not an animation of the data.
  bool SetMix(const std::string& from, const std::string& to, float duration);
  void SetMix(const Animation* from, const Animation* to, float duration) { m_mixes[{from, to}] = duration; }
  float GetMix(const Animation* from, const Animation* to) const;  // the default mix when not set
  const std::map<std::pair<const Animation*, const Animation*>, float>& Mixes() const { return m_mixes; }

  const SkeletonData* data;
  float defaultMix = 0;

 private:
  std::map<std::pair<const Animation*, const Animation*>, float> m_mixes;
};

struct TrackEntry {
  const Animation* animation = nullptr;
  int trackIndex = 0;
  bool loop = false;
  float trackTime = 0;
  float trackLast = -1;  // track time of the last apply; -1 before the first
  float timeScale = 1;
  float mixTime = 0, mixDuration = 0;
  std::unique_ptr<TrackEntry> mixingFrom;
  bool completed = false;  // a non-looping entry has reported its end once

  // Track time as a time within the animation: wrapped when looping, else
  // held at the end.
  float AnimationTime(float t) const;
  float MixWeight() const;  // of this entry against the one it mixes from
};

enum class StateEvent : int32_t { kStart = 0, kInterrupt = 1, kEnd = 2, kComplete = 3, kDispose = 4, kEvent = 5 };

class AnimationState {
 public:
  using Listener = void (*)(AnimationState* state, StateEvent type, TrackEntry* entry, const Event* event);

  explicit AnimationState(const AnimationStateData* data) : data(data) {}
  ~AnimationState();
  AnimationState(const AnimationState&) = delete;
  AnimationState& operator=(const AnimationState&) = delete;

  void Update(float delta);
  void Apply(Skeleton& skeleton);

  TrackEntry* SetAnimation(int track, const Animation* animation, bool loop);
  TrackEntry* SetAnimationByName(int track, const std::string& name, bool loop);  // null for an unknown name
  // Mixes the track out to nothing over mixDuration, then clears it.
  TrackEntry* SetEmptyAnimation(int track, float mixDuration);
  void ClearTrack(int track);
  void ClearTracks();
  TrackEntry* GetCurrent(int track) const;
  int TrackCount() const { return static_cast<int>(m_tracks.size()); }

  static const Animation* EmptyAnimation();

  const AnimationStateData* data;
  Listener listener = nullptr;
  void* rendererObject = nullptr;

 private:
  struct Queued {
    StateEvent type;
    TrackEntry* entry;
    Event event;
  };
  void Queue(StateEvent type, TrackEntry* entry, const Event* event = nullptr);
  void Drain();
  // Ends an entry and its whole mixing chain; with resetPose what they keyed
  // returns to the setup pose at the next apply (a cleared track leaves its
  // last pose).
  void Retire(std::unique_ptr<TrackEntry> entry, bool resetPose);
  // The track's slot for a new entry (made when missing); what an earlier call
  // retired is freed first, unless events are being delivered.
  std::unique_ptr<TrackEntry>& SlotForNew(int track);
  // Puts the entry in its slot, queues its start and delivers the events.
  TrackEntry* Begin(std::unique_ptr<TrackEntry>& slot, std::unique_ptr<TrackEntry> entry);
  void MixFrom(TrackEntry& entry, std::unique_ptr<TrackEntry>& slot, float mix);
  void UpdateEntry(TrackEntry* entry, float delta);
  void ApplyEntry(TrackEntry* entry, Skeleton& skeleton, float weight, const BasePose& base, bool top);
  void CollectEntryEvents(TrackEntry* entry);

  std::vector<std::unique_ptr<TrackEntry>> m_tracks;
  std::vector<Queued> m_queue;
  std::vector<std::unique_ptr<TrackEntry>> m_retired;
  std::vector<const Animation*> m_pendingReset;
  bool m_draining = false;
};

}  // namespace skel
