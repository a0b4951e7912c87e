/*
 * Plays several sounds in step: Play takes a voice for each track, links every source to the first
 * and starts them with a single call. Stop leads through a stopping state while fades run, and
 * Update brings the group back to stopped when no track has a live voice. The voices belong to the
 * library and may be reused, so tracks remember the voice id and go through LiveVoice before
 * touching one. Tracks last from play to play, but the source list serves one play only.
 */
#include "runtime/audio/engine/sync_group.h"

#include <algorithm>
#include <cfloat>
#include <memory>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/engine/decode_task.h"
#include "runtime/audio/engine/end_of_playback.h"
#include "runtime/audio/engine/voice_play_request.h"
#include "runtime/audio/host/al_error_check.h"
#include "runtime/audio/host/qkal_log.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/library/audio_library.h"
#include "runtime/audio/library/library_voices.h"

namespace {

// The checks name the place of each step in the library's own sync-group
// source, as the error log reports it.
constexpr const char* kFile = "QkAL/src/SyncGroup";

// The track's voice while it still plays the track: a voice rebuilt or reused
// since no longer counts (and a freed one is never touched).
AudioNoise* LiveVoice(AudioNoise* voice, int32_t voiceId) {
  if (!voice) return nullptr;
  const std::vector<AudioNoise*>& voices = Audio_Library().voices;
  if (std::find(voices.begin(), voices.end(), voice) == voices.end()) return nullptr;
  // A track that noted voice id 12 gets null once the same object plays as 13.
  return voice->active && voice->voiceId == voiceId ? voice : nullptr;
}

}  // namespace

SyncGroup::~SyncGroup() {
  // ForceStop logs an error on a stopped group, hence the test.
  if (m_state != kStopped) ForceStop();
}

bool SyncGroup::AddSound(int32_t soundId) {
  if (m_state != kStopped && m_state != kStopping) {
    QkAL_Log(2, "Error: Cannot add assets to a sync group that isn't stopped\n");
    return false;
  }
  m_tracks.push_back({soundId});
  // Grows with the track list, because Stop indexes both by track. A track added during a fade has
  // no voice yet, so it does not hold up Update.
  m_stoppedAtOnce.push_back(0);
  return true;
}

void SyncGroup::Clear() {
  // Only the voices are forgotten; the sounds stay, so the group can be played again.
  for (Track& t : m_tracks) {
    t.voice = nullptr;
    t.voiceId = -1;
  }
  std::fill(m_stoppedAtOnce.begin(), m_stoppedAtOnce.end(), 0);
  m_sourceIds.clear();
}

void SyncGroup::Play() {
  if (m_state == kPlaying || m_state == kPaused) {
    QkAL_Log(2, "Error: Cannot play a sync group that isn't stopped\n");
    return;
  }
  // Cuts the remaining fades short and empties the source list, to which the loop below appends.
  if (m_state == kStopping) ForceStop();
  if (m_tracks.empty()) {
    QkAL_Log(2, "Error: Cannot play a sync group that contains no tracks\n");
    return;
  }
  EndOfPlaybackQueue* records = Audio_GetEndOfPlaybackQueue();
  for (Track& t : m_tracks) {
    VoicePlayRequest request = VoicePlayRequest::ForSound(t.soundId, m_loop != 0, FLT_MAX);
    if (request.IsUnplayable()) {
      QkAL_Log(2, "Error: Failed to play sync group - playback configuration was invalid\n");
      return AbandonPlay();
    }
    AudioNoise* voice = Audio_GetSoundSourceToPlay(t.soundId, FLT_MAX);
    if (!voice) {
      QkAL_Log(2, "Error: Failed to play sync group - could not acquire voice for channel\n");
      return AbandonPlay();
    }
    m_sourceIds.push_back(voice->SourceId());
    // For the first track the front is the id just added, so that source is its own master.
    qkalSourcei(voice->SourceId(), al::kSyncMaster, m_sourceIds.front());
    // Compressed sounds kept in memory have no AL buffer either: they need a task.
    SoundRecord* sound = request.asset;
    voice->decoded = sound->streamed || sound->compressed;
    voice->Init(request);
    voice->active = true;
    // Noted before the next track is tried, so AbandonPlay can release this voice if a later track
    // fails.
    t.voice = voice;
    t.voiceId = voice->voiceId;
    if (voice->decoded) {
      if (AudioEngine* engine = *AudioEngine_GetInstance()) engine->PostDecodeTask(DecodeTask(sound, voice));
    } else {
      qkalBufferSetName(sound->alBuffer, sound->name.c_str());
      Audio_CheckALError("Setting source buffer name", kFile, "Play", 126);
    }
    if (records) records->OnVoiceStarted(voice->sourceSlot, voice->voiceId, t.soundId);
  }
  // No source is started before this point, so a failure in the loop abandons the play before any
  // track is started.
  qkalSourcePlayv(int32_t(m_sourceIds.size()), m_sourceIds.data());
  Audio_CheckALError("Playing sources", kFile, "Play", 135);
  m_state = kPlaying;
}

// The tracks set up before a failed play let their voices go at once, so the next
// play starts from an empty source list.
void SyncGroup::AbandonPlay() {
  // Ends are reported while the tracks still hold their voices, which Clear takes away.
  ReportEnds();
  Audio_StopSourcesNow(int32_t(m_sourceIds.size()), m_sourceIds.data());
  for (Track& t : m_tracks) Audio_ReleaseNoise(LiveVoice(t.voice, t.voiceId));
  Clear();
}

void SyncGroup::Pause() {
  if (m_state != kPlaying) {
    QkAL_Log(2, "Error: Cannot pause a sync group that isn't playing\n");
    return;
  }
  qkalSourcePausev(int32_t(m_sourceIds.size()), m_sourceIds.data());
  Audio_CheckALError("Pausing sources", kFile, "Pause", 154);
  m_state = kPaused;
}

void SyncGroup::Resume() {
  if (m_state != kPaused) {
    QkAL_Log(2, "Error: Cannot resume a sync group that isn't paused\n");
    return;
  }
  qkalSourcePlayv(int32_t(m_sourceIds.size()), m_sourceIds.data());
  Audio_CheckALError("Playing sources", kFile, "Resume", 173);
  m_state = kPlaying;
}

// Going through LiveVoice keeps a reused voice's new sound from being marked as stopped.
void SyncGroup::ReportEnds() {
  EndOfPlaybackQueue* records = Audio_GetEndOfPlaybackQueue();
  if (!records) return;
  for (Track& t : m_tracks)
    if (AudioNoise* v = LiveVoice(t.voice, t.voiceId)) records->OnSourceStopped(v->sourceSlot);
}

void SyncGroup::Stop() {
  if (m_state != kPlaying && m_state != kPaused) {
    QkAL_Log(2, "Error: Cannot stop a sync group that isn't playing\n");
    return;
  }
  ReportEnds();
  const size_t n = m_sourceIds.size();
  // A plain bool array, since the call needs a bool pointer and the flags are stored as bytes. It
  // carries the flags in and is read back as the result for each source.
  auto stopped = std::make_unique<bool[]>(n);
  for (size_t i = 0; i < n; ++i) stopped[i] = m_stoppedAtOnce[i] != 0;
  Audio_StopSourcesWithFade(int32_t(n), m_sourceIds.data(), stopped.get());
  Audio_CheckALError("Fading sources", kFile, "Stop", 196);
  // With three tracks, results of 1, 1 and 0 release two voices now and leave the group stopping
  // until the third is no longer live. Only if every track stopped at once is the stopping state
  // skipped.
  bool all = true;
  for (size_t i = 0; i < m_tracks.size(); ++i) {
    bool atOnce = i < n && stopped[i];
    m_stoppedAtOnce[i] = atOnce;
    all = all && atOnce;
    if (atOnce) Audio_ReleaseNoise(LiveVoice(m_tracks[i].voice, m_tracks[i].voiceId));
  }
  if (all) {
    Clear();
    m_state = kStopped;
  } else {
    m_state = kStopping;
  }
}

void SyncGroup::ForceStop() {
  if (m_state == kStopped) {
    QkAL_Log(2, "Error: Cannot force stop a sync group that is already stopped\n");
    return;
  }
  // A stopping group had its ends reported by Stop; a second report could use up another record of
  // the same source.
  if (m_state != kStopping) ReportEnds();
  Audio_StopSourcesNow(int32_t(m_sourceIds.size()), m_sourceIds.data());
  Audio_CheckALError("Stopping sources", kFile, "ForceStop", 236);
  for (Track& t : m_tracks) Audio_ReleaseNoise(LiveVoice(t.voice, t.voiceId));
  Clear();
  m_state = kStopped;
}

// This is also how a group whose voices have all ended by themselves gets back to stopped without
// a call to Stop.
void SyncGroup::Update() {
  if (m_state == kStopped) return;
  for (Track& t : m_tracks)
    if (LiveVoice(t.voice, t.voiceId)) return;
  Clear();
  m_state = kStopped;
}

float SyncGroup::GetPlaybackPosition() const {
  if ((m_state != kPlaying && m_state != kPaused) || m_sourceIds.empty()) return 0.0f;
  float seconds = 0.0f;
  // The first source speaks for all, as the others are linked to it.
  qkalGetSourcef(m_sourceIds.front(), al::kSecOffset, &seconds);
  Audio_CheckALError("Getting source offset", kFile, "GetPlaybackPosition", 262);
  return seconds;
}
