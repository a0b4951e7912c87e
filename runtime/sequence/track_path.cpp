#include "runtime/sequence/track_path.h"

uint32_t TrackPath_Hash(const TrackPath& path) {
  uint32_t hash = 0;
  for (size_t k = 0; k < path.size(); ++k) {
    const auto d = uint32_t(reinterpret_cast<uintptr_t>(path[k]));
    const uint32_t s = uint32_t(k + 7) % 32;
    hash ^= (d >> s) | (d << (31 - s));
  }
  return hash & 0x7FFFFFFFu;
}

TrackPath& SequencePath() {
  static TrackPath path;
  return path;
}

TrackPath SequencePath_With(const void* a, const void* b) {
  TrackPath path = SequencePath();
  path.push_back(a);
  path.push_back(b);
  return path;
}
