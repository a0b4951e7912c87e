// Paths through a sequence's tree: the root sequence, then every track, keyframe,
// key and nested sequence met on the way to a key or track. A sequence instance
// keys what it puts into the room (driven instances, audio emitters, particle
// systems) by path, so one key reached through two nestings gets two of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CSequenceBaseClass;

using TrackPath = std::vector<const CSequenceBaseClass*>;

// The path hash: each pointer's low 32 bits rotated by (position + 7) mod 32,
// XORed together, kept to 31 bits.
uint32_t TrackPath_Hash(const TrackPath& path);

// A path kept as a table's key holds every object on it (SequenceScript_Hold):
// what an instance's tables reach stays alive while the entry is there, so an
// entry never matches a new object made where a freed one was.
class HeldTrackPath {
 public:
  explicit HeldTrackPath(TrackPath path);
  HeldTrackPath(const HeldTrackPath& other);
  HeldTrackPath(HeldTrackPath&& other) noexcept : m_path(std::move(other.m_path)) {}
  ~HeldTrackPath();
  HeldTrackPath& operator=(const HeldTrackPath&) = delete;
  HeldTrackPath& operator=(HeldTrackPath&&) = delete;
  const TrackPath& Path() const { return m_path; }

 private:
  TrackPath m_path;
};

// Tables are looked up with plain paths (nothing is held for a lookup).
struct TrackPathHash {
  using is_transparent = void;
  size_t operator()(const TrackPath& path) const { return TrackPath_Hash(path); }
  size_t operator()(const HeldTrackPath& path) const { return TrackPath_Hash(path.Path()); }
};
struct TrackPathEqual {
  using is_transparent = void;
  static const TrackPath& Of(const TrackPath& p) { return p; }
  static const TrackPath& Of(const HeldTrackPath& p) { return p.Path(); }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return Of(a) == Of(b);
  }
};
template <typename Value>
using TrackPathMap = std::unordered_map<HeldTrackPath, Value, TrackPathHash, TrackPathEqual>;

// The entry of a path, made (with a default value) when there is none.
template <typename Value>
Value& TrackPathMap_Entry(TrackPathMap<Value>& map, TrackPath path) {
  auto it = map.find(path);
  if (it == map.end()) it = map.emplace(HeldTrackPath(std::move(path)), Value{}).first;
  return it->second;
}

// The path of the walk in progress (reused by every walk; main thread only).
TrackPath& SequencePath();
// Pushes one step for the scope's life.
class SequencePathStep {
 public:
  explicit SequencePathStep(const CSequenceBaseClass* step) { SequencePath().push_back(step); }
  ~SequencePathStep() { SequencePath().pop_back(); }
  SequencePathStep(const SequencePathStep&) = delete;
  SequencePathStep& operator=(const SequencePathStep&) = delete;
};
// A walk from a root sequence: the path starts there, and whatever path was in
// progress comes back when the walk ends.
class SequencePathRoot {
 public:
  explicit SequencePathRoot(const CSequenceBaseClass* root) {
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
TrackPath SequencePath_With(const CSequenceBaseClass* a, const CSequenceBaseClass* b);
