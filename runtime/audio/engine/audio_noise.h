// A voice: one sound being played. It occupies one voice slot, whose AL source it
// configures, and carries what the library's calls change while it plays: gain,
// pitch, loop points, listener mask, emitter. A slot's voice record is reused by
// every voice started in it; each start takes a new voice id.
#pragma once

#include <cstdint>

#include "runtime/audio/al/audio_gain.h"

class AudioBus;
class AudioEmitter;
struct SoundRecord;
struct VoicePlayRequest;

struct AudioNoise {
  AudioNoise() = default;
  AudioNoise(const AudioNoise&) = delete;
  AudioNoise& operator=(const AudioNoise&) = delete;

  bool active = false;
  bool fadingOut = false;  // a stop with a fade-out is under way ("stopping")
  bool decoded = false;    // plays through a decode task
  int32_t sourceSlot = -1;
  int32_t voiceId = 0;
  int32_t soundId = 0;
  float priority = 1.0f;
  bool looping = false;
  AudioGain gain{1.0f};
  float startOffset = 0.0f;  // seconds; -1: the sound's own start position
  float pitch = 1.0f;
  uint32_t listenerMask = 1;
  AudioEmitter* emitter = nullptr;
  double loopStart = 0.0;
  double loopEnd = 0.0;  // 0: the end of the sound

  // Sets the voice up from a request (a new voice id) and configures its source.
  void Init(const VoicePlayRequest& request);
  void ConfigureSource(const VoicePlayRequest& request);

  int32_t SourceId() const;
  SoundRecord* GetSound() const;
  bool IsFree() const { return !active && !fadingOut; }
  // Active, not fading out and with a slot: the voice the loop calls act on.
  bool IsValid() const { return active && !fadingOut && sourceSlot >= 0; }

  uint32_t GetListenerMask() const { return listenerMask; }
  // Emitter gain x sound gain x voice gain x group gain.
  float ComputeGain() const;
  // Voice pitch x sound pitch x emitter pitch, clipped (logged) to 1/256 .. 4 for
  // a decoded voice, 1/256 .. 256 otherwise.
  float ComputePitch() const;
  // The voice's start offset, or the sound's when it is -1; 0 without a sound.
  float GetStartOffset() const;
  // The emitter's bus, or the main bus.
  AudioBus* GetBus() const;
  void CancelGainFade() { AudioGain_CancelFade(&gain); }
  // Leaves the emitter's voice list (nothing without an emitter).
  void DetachFromEmitter();

  bool GetLoopState() const { return IsValid() && looping; }
  double GetLoopStart() const { return IsValid() ? loopStart : 0.0; }
  double GetLoopEnd() const { return IsValid() ? loopEnd : 0.0; }
  double GetLoopEndOrDuration() const;
  double GetLoopLength() const { return GetLoopEndOrDuration() - loopStart; }
  void SetLoopState(bool on);
  void SetLoopStart(double seconds);
  void SetLoopEnd(double seconds);

 private:
  double GetDuration() const;
};

// The gain of the sound's audio group; 1 without one.
float Audio_GetGroupGain(int32_t soundId);
