// A gain that can fade linearly over time. Gains that are fading sit on one
// process-wide list, which the library tick walks with AudioGain_UpdateFades.
#pragma once

#include <cstdint>

class AudioGain {
 public:
  explicit AudioGain(float value = 1.0f) : m_current(value), m_start(value), m_target(value) {}
  ~AudioGain();
  AudioGain(const AudioGain&) = delete;
  AudioGain& operator=(const AudioGain&) = delete;

  float Get() const { return m_current; }
  float GetTarget() const { return m_target; }
  // 0 ms or less: the value at once; otherwise a fade from the current value.
  void Set(int32_t milliseconds, float value);
  // Moves the current value to now; false once the fade has ended.
  bool Update();

 private:
  float m_current;
  float m_start;
  float m_target;
  float m_change = 0.0f;
  int64_t m_fadeStart = 0;
  int64_t m_fadeEnd = 0;
  float m_inverseDuration = 0.0f;
};

// One pass over the fading gains: each is updated; finished fades leave the list.
void AudioGain_UpdateFades();
// Takes a gain off the list (a voice rebuilt or gone).
void AudioGain_CancelFade(AudioGain* gain);
void AudioGain_ClearFades();
bool AudioGain_IsFading(const AudioGain* gain);
// The clock fades follow (steady nanoseconds); tests may replace it.
using AudioClock = int64_t (*)();
void AudioGain_SetClock(AudioClock clock);
int64_t Audio_SteadyNow();
