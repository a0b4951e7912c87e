// Several sounds played as one piece: every track's source is linked to the first
// track's, so all of them start in the same renderer pass once each has data; they
// pause, resume and fade out together. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

struct AudioNoise;

class SyncGroup {
 public:
  enum State : int32_t { kStopped = 0, kPlaying = 1, kPaused = 2, kStopping = 3 };

  explicit SyncGroup(int32_t loop) : m_loop(loop) {}
  // A group still sounding is force-stopped first.
  ~SyncGroup();
  SyncGroup(const SyncGroup&) = delete;
  SyncGroup& operator=(const SyncGroup&) = delete;

  // Only while stopped or stopping; false (logged) otherwise.
  bool AddSound(int32_t soundId);
  void Play();
  void Pause();
  void Resume();
  // Fades the tracks out; stopping until the fades are over.
  void Stop();
  void ForceStop();
  // Returns to stopped once no track's voice is alive.
  void Update();
  // The first track's position while playing or paused; 0 otherwise.
  float GetPlaybackPosition() const;
  int32_t GetState() const { return m_state; }
  int32_t GetTrackCount() const { return int32_t(m_tracks.size()); }
  const std::vector<int32_t>& GetSourceIds() const { return m_sourceIds; }

 private:
  struct Track {
    int32_t soundId;
    AudioNoise* voice = nullptr;
    int32_t voiceId = -1;
  };
  void ReportEnds();
  void AbandonPlay();
  void Clear();

  std::vector<Track> m_tracks;
  std::vector<int32_t> m_sourceIds;
  std::vector<uint8_t> m_stoppedAtOnce;
  int32_t m_state = kStopped;
  int32_t m_loop;
};
