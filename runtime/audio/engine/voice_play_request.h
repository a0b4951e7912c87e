// A play request: the voice to start, as the library builds it from the front
// end's play parameters, for a play queue or sync group, on an emitter or at a
// position; and the checks that refuse it.
#pragma once

#include <cstdint>

class AudioEmitter;
struct SoundRecord;

// One play call as the front end hands it over (the record both sides share).
struct AudioPlayParams {
  uint32_t positioning = 0;  // 0 none, 1 at the position below, 2 on the emitter
  int32_t sound = -1;
  double priority = 0.0;
  bool loop = false;
  double gain = 1.0;
  double offset = -1.0;  // seconds; -1 from the sound's own start
  double pitch = 1.0;
  uint32_t listenerMask = 1;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float falloffReference = 0.0f;
  float falloffMaximum = 0.0f;
  float falloffFactor = 1.0f;
  int32_t emitter = -1;
};

struct VoicePosition {
  float x, y, z;
  float falloffReference, falloffMaximum, falloffFactor;
};

struct VoicePlayRequest {
  enum Positioning : uint32_t { kNone = 0, kAtPosition = 1, kOnEmitter = 2 };

  explicit VoicePlayRequest(int32_t soundId = -1);
  static VoicePlayRequest FromPlayParams(const AudioPlayParams& params);
  static VoicePlayRequest ForSound(int32_t soundId, bool loop, float priority);
  static VoicePlayRequest ForEmitter(int32_t emitterIndex, int32_t soundId, bool loop, float priority);
  static VoicePlayRequest AtPosition(int32_t soundId, bool loop, const VoicePosition& position, float priority);
  void Reset(int32_t soundId, int32_t emitterIndex, bool loop, float priority);

  // True when the request cannot play: no sound, its group not loaded (logged), or
  // no active emitter for an emitter request (logged).
  bool IsUnplayable() const;

  uint32_t positioning = kNone;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float falloffReference = 0.0f, falloffMaximum = 1.0f, falloffFactor = 1.0f;
  SoundRecord* asset = nullptr;
  int32_t soundId = -1;
  AudioEmitter* emitter = nullptr;
  int32_t emitterIndex = -1;
  float priority = 0.0f;
  bool loop = false;
  float gain = 1.0f;
  float offset = -1.0f;
  float pitch = 1.0f;
  uint32_t listenerMask = 1;
};
