// The library's voice operations: choosing a voice for a play (a free one, a new
// one up to the voice count, or one taken over by priority), starting, stopping,
// pausing and resuming voices, and the finished buffers of play queues. Main
// thread only.
#pragma once

#include <cstdint>

struct AudioNoise;
struct SoundRecord;

AudioNoise* Audio_GetSoundSourceToPlay(int32_t soundId, float priority);
// Starts a set-up voice; false when its sound cannot play.
bool Audio_StartSoundNoise(SoundRecord* sound, AudioNoise* voice);
void Audio_StopSoundNoise(AudioNoise* voice, bool immediate);
void Audio_PauseSoundNoise(AudioNoise* voice);
void Audio_ResumeSoundNoise(AudioNoise* voice);
bool Audio_NoiseIsPlaying(AudioNoise* voice);
bool Audio_NoiseIsPaused(AudioNoise* voice);
// Stops of the library's own, which reports their ends itself (end-of-playback
// records): the stop that the AL layer queues for the renderer to report is taken
// back under the same lock, or it could later mark a newer voice on the source as
// ended. The fade forms return (or fill) whether each source stopped at once.
void Audio_StopSourcesNow(int32_t count, const int32_t* sources);
void Audio_StopSourcesWithFade(int32_t count, const int32_t* sources, bool* stoppedAtOnce);
inline void Audio_StopSourceNow(int32_t source) { Audio_StopSourcesNow(1, &source); }
inline bool Audio_StopSourceWithFade(int32_t source) {
  bool stopped = false;
  Audio_StopSourcesWithFade(1, &source, &stopped);
  return stopped;
}
// Clears the active and stopping flags and leaves the emitter; null is ignored.
void Audio_ReleaseNoise(AudioNoise* voice);
// The first active, not stopping voice with the id, or null.
AudioNoise* Audio_FindVoice(int32_t voiceId);
// The source's state (AL_SOURCE_STATE), checked under the operation's name.
int32_t Audio_GetVoiceState(const AudioNoise* voice, const char* operation);
// Takes the voice's processed-buffer notices: each buffer sound found is freed and,
// when the queue records events, reported.
void Audio_UpdateQueue(AudioNoise* voice, int32_t queueId, bool freed);
