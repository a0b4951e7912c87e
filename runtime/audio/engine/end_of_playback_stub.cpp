/*
 * Keeps the latest batch of ended source ids in one queue shared program-wide.
 */
#include "runtime/audio/engine/end_of_playback_stub.h"

void EndOfPlaybackQueue::OnSourcesEnded(std::vector<int32_t>& sourceIds) {
  lastEnded = sourceIds;
  sourceIds.clear();
}

EndOfPlaybackQueue* Audio_GetEndOfPlaybackQueue() {
  static EndOfPlaybackQueue queue;
  return &queue;
}
