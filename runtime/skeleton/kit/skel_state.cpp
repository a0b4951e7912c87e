/*
 * Plays animations on numbered tracks and blends them onto a skeleton. Update advances the clocks
 * and ends finished mixes; Apply resets what the entries key, lays each track's chain of entries
 * over the skeleton and gathers the key events passed since the previous Apply. Setting an
 * animation makes a new entry that owns the replaced one through mixingFrom until the mix is over.
 * Notifications go into one queue that Drain empties at the end of the public call, and ended
 * entries wait in m_retired because queued records still point at them.
 */
#include "runtime/skeleton/kit/skel_state.h"

#include <cmath>

namespace skel {

namespace {

// Setting animation after animation with long mixes would chain without end;
// entries past this depth weigh next to nothing and are dropped.
constexpr int kMaxMixDepth = 8;

// fmod keeps the sign of v, so a negative remainder is moved up: -0.5 with d 2 gives 1.5. d must
// be above zero.
float PositiveMod(float v, float d) {
  float r = std::fmod(v, d);
  if (r < 0) r += d;
  return r;
}

}  // namespace

bool AnimationStateData::SetMix(const std::string& from, const std::string& to, float duration) {
  const Animation* a = data->FindAnimation(from);
  const Animation* b = data->FindAnimation(to);
  if (a == nullptr || b == nullptr) return false;
  SetMix(a, b, duration);
  return true;
}

// The pair is ordered and compared by address: a mix set from walk to run says nothing about run
// to walk.
float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
  auto it = m_mixes.find({from, to});
  return it == m_mixes.end() ? defaultMix : it->second;
}

// At duration 2, a track time of 5 gives 1 when looping and 2 when not. A looping time of exactly
// 2 gives 0, the start of the next round.
float TrackEntry::AnimationTime(float t) const {
  const float d = animation->duration;
  if (loop && d > 0) return PositiveMod(t, d);
  return t < 0 ? 0 : (t > d ? d : t);
}

float TrackEntry::MixWeight() const {
  if (mixingFrom == nullptr || mixDuration <= 0) return 1;
  const float w = mixTime / mixDuration;
  return w < 0 ? 0 : (w > 1 ? 1 : w);
}

// Update recognises an empty entry by this address, so every caller must get the same object.
const Animation* AnimationState::EmptyAnimation() {
  static const Animation empty{"<empty>", 0, {}};
  return &empty;
}

AnimationState::~AnimationState() {
  // Nobody is listening any more: drop queued events undelivered.
  m_queue.clear();
}

// Copies the event into the record, so delivery does not depend on the pointer passed in.
void AnimationState::Queue(StateEvent type, TrackEntry* entry, const Event* event) {
  m_queue.push_back({type, entry, event != nullptr ? *event : Event{}});
}

void AnimationState::Drain() {
  // A listener that calls back into the state arrives here during delivery. Returning leaves its
  // new records to the outer loop, which checks the queue's size on each pass, so they are
  // delivered in order and without recursion.
  if (m_draining) return;
  m_draining = true;
  for (size_t i = 0; i < m_queue.size(); ++i) {
    const Queued q = m_queue[i];  // a listener may queue more and move the vector
    if (listener != nullptr) listener(this, q.type, q.entry, q.type == StateEvent::kEvent ? &q.event : nullptr);
  }
  m_queue.clear();
  m_draining = false;
}

void AnimationState::Retire(std::unique_ptr<TrackEntry> entry, bool resetPose) {
  // Walks from the newest entry to the oldest. A null entry, as from an empty track, queues
  // nothing.
  for (TrackEntry* e = entry.get(); e != nullptr; e = e->mixingFrom.get()) {
    if (resetPose) m_pendingReset.push_back(e->animation);
    Queue(StateEvent::kEnd, e);
    Queue(StateEvent::kDispose, e);
  }
  // Keeping the head keeps the chain, as each entry owns the one it mixes from.
  if (entry != nullptr) m_retired.push_back(std::move(entry));
}

std::unique_ptr<TrackEntry>& AnimationState::SlotForNew(int track) {
  // During delivery the queue may still point at retired entries, so they are freed only by a call
  // made outside it.
  if (!m_draining) m_retired.clear();
  if (static_cast<size_t>(track) >= m_tracks.size()) m_tracks.resize(static_cast<size_t>(track) + 1);
  return m_tracks[static_cast<size_t>(track)];
}

TrackEntry* AnimationState::Begin(std::unique_ptr<TrackEntry>& slot, std::unique_ptr<TrackEntry> entry) {
  TrackEntry* result = entry.get();
  // The slot must be filled before Drain: a listener may start a higher track, which can grow
  // m_tracks and leave this reference dangling. The result stays valid even if a listener replaces
  // the entry, since retired entries are held until a later call.
  slot = std::move(entry);
  Queue(StateEvent::kStart, result);
  Drain();
  return result;
}

// The new entry mixes from the track's entry over `mix` seconds, or replaces
// it. The chain of entries mixed from is bounded, so that a track set again
// and again before its mixes end does not grow without end.
void AnimationState::MixFrom(TrackEntry& entry, std::unique_ptr<TrackEntry>& slot, float mix) {
  // Without a mix the old chain ends at once, and what it keyed is reset at the next Apply.
  if (mix <= 0) {
    Retire(std::move(slot), true);
    return;
  }
  entry.mixDuration = mix;
  entry.mixingFrom = std::move(slot);
  TrackEntry* e = entry.mixingFrom.get();
  // Depth 1 is the entry just replaced. At depth 8 whatever that entry mixes from is retired, so
  // at most eight entries remain beneath the new one.
  for (int depth = 1; e != nullptr && e->mixingFrom != nullptr; ++depth, e = e->mixingFrom.get()) {
    if (depth >= kMaxMixDepth) Retire(std::move(e->mixingFrom), true);
  }
}

TrackEntry* AnimationState::SetAnimation(int track, const Animation* animation, bool loop) {
  if (track < 0 || animation == nullptr) return nullptr;
  std::unique_ptr<TrackEntry>& slot = SlotForNew(track);
  auto entry = std::make_unique<TrackEntry>();
  entry->animation = animation;
  entry->trackIndex = track;
  entry->loop = loop;
  if (slot != nullptr) {
    // Queued before MixFrom so that, with no mix, a listener hears interrupt, end and dispose of
    // the old entry and then start of the new one.
    Queue(StateEvent::kInterrupt, slot.get());
    MixFrom(*entry, slot, data != nullptr ? data->GetMix(slot->animation, animation) : 0);
  }
  return Begin(slot, std::move(entry));
}

TrackEntry* AnimationState::SetAnimationByName(int track, const std::string& name, bool loop) {
  // Names are looked up through the state data, so without it every name is unknown.
  const Animation* animation = data != nullptr ? data->data->FindAnimation(name) : nullptr;
  return animation != nullptr ? SetAnimation(track, animation, loop) : nullptr;
}

TrackEntry* AnimationState::SetEmptyAnimation(int track, float mixDuration) {
  if (track < 0) return nullptr;
  std::unique_ptr<TrackEntry>& slot = SlotForNew(track);
  auto entry = std::make_unique<TrackEntry>();
  // On a track with nothing to mix from, this entry lasts only until the next Update, which
  // removes it.
  entry->animation = EmptyAnimation();
  entry->trackIndex = track;
  if (slot != nullptr) {
    Queue(StateEvent::kInterrupt, slot.get());
    MixFrom(*entry, slot, mixDuration);
  }
  return Begin(slot, std::move(entry));
}

void AnimationState::ClearTrack(int track) {
  if (track < 0 || static_cast<size_t>(track) >= m_tracks.size()) return;
  if (!m_draining) m_retired.clear();
  // Only the entry goes; m_tracks keeps its length, so TrackCount does not drop.
  Retire(std::move(m_tracks[static_cast<size_t>(track)]), false);
  Drain();
}

void AnimationState::ClearTracks() {
  if (!m_draining) m_retired.clear();
  for (auto& t : m_tracks) Retire(std::move(t), false);
  Drain();
}

TrackEntry* AnimationState::GetCurrent(int track) const {
  if (track < 0 || static_cast<size_t>(track) >= m_tracks.size()) return nullptr;
  return m_tracks[static_cast<size_t>(track)].get();
}

void AnimationState::UpdateEntry(TrackEntry* entry, float delta) {
  entry->trackTime += delta * entry->timeScale;
  if (entry->mixingFrom == nullptr) return;
  // The older entry advances first, so mixes deeper in the chain finish before this one may retire
  // the whole of it.
  UpdateEntry(entry->mixingFrom.get(), delta);
  // Not multiplied by timeScale: a slowed or paused entry still fades in at the normal rate.
  entry->mixTime += delta;
  if (entry->mixTime >= entry->mixDuration) Retire(std::move(entry->mixingFrom), true);
}

void AnimationState::Update(float delta) {
  if (!m_draining) m_retired.clear();
  for (auto& track : m_tracks) {
    if (track == nullptr) continue;
    UpdateEntry(track.get(), delta);
    // An empty entry that has finished mixing out leaves the track empty.
    if (track->animation == EmptyAnimation() && track->mixingFrom == nullptr) Retire(std::move(track), true);
  }
  Drain();
}

void AnimationState::CollectEntryEvents(TrackEntry* entry) {
  const float last = entry->trackLast, now = entry->trackTime;
  // Stored even when time went backwards, so keys passed again after a rewind are collected again.
  entry->trackLast = now;
  if (now <= last) return;  // rewound or still: nothing is crossed
  const float d = entry->animation->duration;
  std::vector<const Event*> events;
  bool complete = false;
  if (entry->loop && d > 0) {
    // With duration 2, last 1.5 and now 4.5 the loop numbers are 0 and 2: keys are taken from 1.5
    // to 2 and then from the start to 0.5, with a single complete event although two ends were
    // passed. A start of -1 lies before time 0.
    const float lastLoop = last < 0 ? 0 : std::floor(last / d);
    const float nowLoop = std::floor(now / d);
    const float from = last < 0 ? -1 : PositiveMod(last, d);
    if (nowLoop == lastLoop) {
      Animation_CollectEvents(*entry->animation, from, PositiveMod(now, d), &events);
    } else {
      // Each key fires at most once per call, however many loops were jumped.
      Animation_CollectEvents(*entry->animation, from, d, &events);
      Animation_CollectEvents(*entry->animation, -1, PositiveMod(now, d), &events);
      complete = true;
    }
  } else {
    Animation_CollectEvents(*entry->animation, last < 0 ? -1 : (last < d ? last : d), now < d ? now : d, &events);
    // Track time runs on past the end, so without the flag each later Apply would report
    // completion again.
    if (now >= d && !entry->completed) {
      entry->completed = true;
      complete = true;
    }
  }
  for (const Event* e : events) Queue(StateEvent::kEvent, entry, e);
  if (complete) Queue(StateEvent::kComplete, entry);
}

// The entry takes its share m of the weight and hands 1 - m down the chain. With m 0.25 for the
// newest, 0.5 for the next and 1 for the oldest, the weights are 0.25, 0.375 and 0.375, which add
// up to 1.
void AnimationState::ApplyEntry(TrackEntry* entry, Skeleton& skeleton, float weight, const BasePose& base, bool top) {
  const float m = entry->MixWeight();
  Animation_Apply(*entry->animation, skeleton, entry->AnimationTime(entry->trackTime), weight * m, base, top);
  CollectEntryEvents(entry);
  if (entry->mixingFrom != nullptr) ApplyEntry(entry->mixingFrom.get(), skeleton, weight * (1 - m), base, false);
}

void AnimationState::Apply(Skeleton& skeleton) {
  if (!m_draining) m_retired.clear();
  // Everything any entry keys (or keyed until it was replaced) starts from the
  // setup pose, so a pose depends on the entries alone, not on earlier frames.
  const BasePose setup = BasePose::Setup(*skeleton.data);
  // These animations have left the tracks, so the loop below would miss them. Only plain pointers
  // are kept, so an animation must live until the Apply after its entry ends.
  for (const Animation* animation : m_pendingReset) Animation_ResetToBase(*animation, skeleton, setup);
  m_pendingReset.clear();
  // All resets come before the first track is applied; a reset in between would wipe out what
  // lower tracks had just set.
  for (const auto& track : m_tracks) {
    for (TrackEntry* e = track.get(); e != nullptr; e = e->mixingFrom.get()) {
      Animation_ResetToBase(*e->animation, skeleton, setup);
    }
  }
  for (size_t i = 0; i < m_tracks.size(); ++i) {
    TrackEntry* entry = m_tracks[i].get();
    if (entry == nullptr) continue;
    if (i == 0) ApplyEntry(entry, skeleton, 1, setup, true);
    else ApplyEntry(entry, skeleton, 1, BasePose::Current(skeleton), true);
  }
  Drain();
}

}  // namespace skel
