// Stub until voices land: the end-of-playback bookkeeping receives the ids of the
// sources the mixer stopped. Here it only keeps the last batch.
#pragma once

#include <cstdint>
#include <vector>

class EndOfPlaybackQueue {
 public:
  // Takes the ids and empties the list.
  void OnSourcesEnded(std::vector<int32_t>& sourceIds);
  std::vector<int32_t> lastEnded;
};

// The library's queue (always present in this stub).
EndOfPlaybackQueue* Audio_GetEndOfPlaybackQueue();
