/*
 * Hashes paths, keeps the objects on stored paths alive and holds the one path of the walk in
 * progress.
 */
#include "runtime/sequence/track_path.h"

#include "runtime/sequence/sequence_object.h"
#include "runtime/sequence/sequence_script.h"

// The shift depends on the step's position, 7 for the first, so order enters the hash. Different
// paths may share a hash; TrackPathEqual tells them apart.
uint32_t TrackPath_Hash(const TrackPath& path) {
  uint32_t hash = 0;
  for (size_t k = 0; k < path.size(); ++k) {
    const auto d = uint32_t(reinterpret_cast<uintptr_t>(path[k]));
    const uint32_t s = uint32_t(k + 7) % 32;
    hash ^= (d >> s) | (d << (31 - s));
  }
  return hash & 0x7FFFFFFFu;
}

namespace {
void HoldAll(const TrackPath& path) {
  for (const CSequenceBaseClass* o : path) SequenceScript_Hold(const_cast<CSequenceBaseClass*>(o));
}
}  // namespace

HeldTrackPath::HeldTrackPath(TrackPath path) : m_path(std::move(path)) { HoldAll(m_path); }

// The copy takes holds of its own, because each destructor releases every step of its path.
HeldTrackPath::HeldTrackPath(const HeldTrackPath& other) : m_path(other.m_path) { HoldAll(m_path); }

HeldTrackPath::~HeldTrackPath() {
  // Last step first: a key goes before the keyframe that listed it.
  for (size_t i = m_path.size(); i-- > 0;) SequenceScript_Release(const_cast<CSequenceBaseClass*>(m_path[i]));
}

TrackPath& SequencePath() {
  static TrackPath path;
  return path;
}

TrackPath SequencePath_With(const CSequenceBaseClass* a, const CSequenceBaseClass* b) {
  TrackPath path = SequencePath();
  path.push_back(a);
  path.push_back(b);
  return path;
}
