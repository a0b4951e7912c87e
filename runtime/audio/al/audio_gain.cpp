/*
 * Runs linear gain fades against a replaceable nanosecond clock. A timed Set puts the gain on a
 * shared list, and each AudioGain_UpdateFades pass moves the listed gains and drops those that
 * have ended.
 */
#include "runtime/audio/al/audio_gain.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

AudioClock g_Clock = SteadyNow;
// Front of the list = the last gain that started fading.
std::vector<AudioGain*> g_Fading;

void Remove(const AudioGain* gain) { g_Fading.erase(std::remove(g_Fading.begin(), g_Fading.end(), gain), g_Fading.end()); }

}  // namespace

int64_t Audio_SteadyNow() { return SteadyNow(); }

// The list holds raw pointers, so a dying gain must leave it before the next pass.
AudioGain::~AudioGain() { Remove(this); }

void AudioGain::Set(int32_t milliseconds, float value) {
  // Leaving the list first keeps a gain from being listed twice and lets an immediate set cancel a
  // running fade.
  Remove(this);
  int64_t now = g_Clock();
  if (milliseconds <= 0) {
    m_current = m_target = value;
    m_fadeEnd = now;
    return;
  }
  // An interrupted fade continues without a jump: at 0.5, a new fade to 0 starts there with a
  // change of -0.5.
  m_start = m_current;
  m_target = value;
  m_change = value - m_current;
  m_fadeStart = now;
  m_fadeEnd = now + int64_t(milliseconds) * 1000000;
  m_inverseDuration = float(1.0 / double(m_fadeEnd - m_fadeStart));
  g_Fading.insert(g_Fading.begin(), this);
}

bool AudioGain::Update() {
  int64_t now = g_Clock();
  if (now >= m_fadeEnd) {
    m_current = m_target;
    return false;
  }
  float t = std::clamp(float(now - m_fadeStart) * m_inverseDuration, 0.0f, 1.0f);
  m_current = m_start + t * m_change;
  return true;
}

void AudioGain_UpdateFades() {
  std::erase_if(g_Fading, [](AudioGain* g) { return !g->Update(); });
}
void AudioGain_CancelFade(AudioGain* gain) { Remove(gain); }
void AudioGain_ClearFades() { g_Fading.clear(); }
bool AudioGain_IsFading(const AudioGain* gain) {
  return std::find(g_Fading.begin(), g_Fading.end(), gain) != g_Fading.end();
}
void AudioGain_SetClock(AudioClock clock) { g_Clock = clock ? clock : SteadyNow; }
