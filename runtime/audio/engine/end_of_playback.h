// The records from which the library reports ended voices to the game. Each AL
// source keeps the voices started on it, oldest first; a source that finished a
// voice (stopped by request, or run out in the mixer) is listed, and each tick
// moves the oldest voice of every listed source to the output for the game.
// Shared with the renderer thread: every operation holds the queue's own lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "runtime/audio/host/qkal_sync.h"

class EndOfPlaybackRecord {
 public:
  EndOfPlaybackRecord(int32_t voiceId, int32_t soundId) : m_voiceId(voiceId), m_soundId(soundId) {}
  int32_t GetVoiceId() const { return m_voiceId; }
  int32_t GetSoundId() const { return m_soundId; }
  bool WasStopped() const { return m_stopped; }
  void MarkStopped() { m_stopped = true; }

 private:
  int32_t m_voiceId;
  int32_t m_soundId;
  bool m_stopped = false;
};

class EndOfPlaybackQueue {
 public:
  // Slots are voice slots; their AL sources come from the library's table.
  void OnVoiceStarted(int32_t sourceSlot, int32_t voiceId, int32_t soundId);
  void OnSourceStopped(int32_t sourceSlot);
  // From the renderer: the sources that stopped in its pass. Empties the list.
  void OnSourcesEnded(std::vector<int32_t>& sourceIds);
  void Collect();
  // Every recorded voice, marked stopped, to the output; the sources are forgotten.
  void FlushAll();
  // The oldest output record, taken; false when there is none.
  bool PopOutput(EndOfPlaybackRecord* out);
  size_t GetOutputSize();

 private:
  // True when the source has a recorded voice not yet listed as finished.
  bool HasUnfinished(int32_t sourceId) const;

  std::map<int32_t, std::deque<EndOfPlaybackRecord>> m_started;  // ascending source ids
  std::deque<int32_t> m_finished;
  std::deque<EndOfPlaybackRecord> m_output;
  QkALMutex m_lock;
};
