// Paths through a sequence's tree: the root sequence, then every track, keyframe,
// key and nested sequence met on the way to a key or track. A sequence instance
// keys what it puts into the room (driven instances, audio emitters, particle
// systems) by path, so one key reached through two nestings gets two of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

using TrackPath = std::vector<const void*>;

// The path hash: each pointer's low 32 bits rotated by (position + 7) mod 32,
// XORed together, kept to 31 bits.
uint32_t TrackPath_Hash(const TrackPath& path);
struct TrackPathHash {
  size_t operator()(const TrackPath& path) const { return TrackPath_Hash(path); }
};
template <typename Value>
using TrackPathMap = std::unordered_map<TrackPath, Value, TrackPathHash>;

// The path of the walk in progress (reused by every walk; main thread only).
TrackPath& SequencePath();
// Pushes one step for the scope's life.
class SequencePathStep {
 public:
  explicit SequencePathStep(const void* step) { SequencePath().push_back(step); }
  ~SequencePathStep() { SequencePath().pop_back(); }
  SequencePathStep(const SequencePathStep&) = delete;
  SequencePathStep& operator=(const SequencePathStep&) = delete;
};
// A walk from a root sequence: the path starts there, and whatever path was in
// progress comes back when the walk ends.
class SequencePathRoot {
 public:
  explicit SequencePathRoot(const void* root) {
    m_outer.swap(SequencePath());
    SequencePath().push_back(root);
  }
  ~SequencePathRoot() { SequencePath().swap(m_outer); }
  SequencePathRoot(const SequencePathRoot&) = delete;
  SequencePathRoot& operator=(const SequencePathRoot&) = delete;

 private:
  TrackPath m_outer;
};
// A copy of the walk's path with two more steps (a keyframe and its key, or a
// particle track twice).
TrackPath SequencePath_With(const void* a, const void* b);
