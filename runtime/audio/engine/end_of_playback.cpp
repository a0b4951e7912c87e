/*
 * Pairs each end of a source with the voices started on it, in three steps: started records per
 * source, a list of finished source ids, and the output. Collect turns each listed id into one
 * output record, so an end reaches PopOutput only after the next Collect or a FlushAll.
 */
#include "runtime/audio/engine/end_of_playback.h"

#include <algorithm>

#include "runtime/audio/library/audio_library.h"

bool EndOfPlaybackQueue::HasUnfinished(int32_t sourceId) const {
  auto it = m_started.find(sourceId);
  if (it == m_started.end()) return false;
  // Callers hold the lock. With two voices started and one listing, 2 > 1 allows another; after
  // that 2 > 2 refuses, so a source is never listed more often than it has records.
  return it->second.size() > size_t(std::count(m_finished.begin(), m_finished.end(), sourceId));
}

void EndOfPlaybackQueue::OnVoiceStarted(int32_t sourceSlot, int32_t voiceId, int32_t soundId) {
  if (!Audio_Library().sourcesMade) return;
  int32_t source = Audio_SourceOfSlot(sourceSlot);
  QkALLock hold(m_lock);
  m_started[source].emplace_back(voiceId, soundId);
}

void EndOfPlaybackQueue::OnSourceStopped(int32_t sourceSlot) {
  int32_t source = Audio_SourceOfSlot(sourceSlot);
  QkALLock hold(m_lock);
  if (!HasUnfinished(source)) return;
  m_started[source].back().MarkStopped();
  m_finished.push_back(source);
}

void EndOfPlaybackQueue::OnSourcesEnded(std::vector<int32_t>& sourceIds) {
  QkALLock hold(m_lock);
  for (int32_t source : sourceIds)
    if (HasUnfinished(source)) m_finished.push_back(source);
  sourceIds.clear();
}

void EndOfPlaybackQueue::Collect() {
  QkALLock hold(m_lock);
  for (int32_t source : m_finished) {
    std::deque<EndOfPlaybackRecord>& started = m_started[source];
    if (started.empty()) continue;
    // A source listed twice gives up its two oldest records, in start order.
    m_output.push_back(started.front());
    started.pop_front();
  }
  m_finished.clear();
}

void EndOfPlaybackQueue::FlushAll() {
  QkALLock hold(m_lock);
  for (auto& [source, records] : m_started) {
    for (EndOfPlaybackRecord& r : records) {
      r.MarkStopped();
      m_output.push_back(r);
    }
  }
  m_started.clear();
  m_finished.clear();
}

bool EndOfPlaybackQueue::PopOutput(EndOfPlaybackRecord* out) {
  QkALLock hold(m_lock);
  if (m_output.empty()) return false;
  *out = m_output.front();
  m_output.pop_front();
  return true;
}

size_t EndOfPlaybackQueue::GetOutputSize() {
  QkALLock hold(m_lock);
  return m_output.size();
}
