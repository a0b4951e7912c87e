#include "runtime/audio/effects/audio_lfo.h"

#include <cmath>
#include <numbers>

#include "runtime/audio/host/qkal_host.h"

namespace {

double* LFOShapeTables[AudioLFO::kShapes] = {};
// The free function of the allocator that made the tables (the host may change).
void (*g_TablesFree)(void*) = nullptr;

double ShapeValue(int shape, double x) {
  switch (shape) {
    case 0: return 1.0 - x;
    case 1: return x;
    case 2: return (std::sin(2.0 * std::numbers::pi * x - std::numbers::pi / 2) + 1.0) / 2.0;
    case 3: return x < 0.5 ? 0.0 : 1.0;
    default: return x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x;
  }
}

// A table whose allocation fails stays missing and is tried again at the next init.
void BuildTables() {
  for (int shape = 0; shape < AudioLFO::kShapes; ++shape) {
    if (LFOShapeTables[shape]) continue;
    auto* t = static_cast<double*>(QkAL_Alloc(sizeof(double) * AudioLFO::kTableSize));
    if (!t) continue;
    g_TablesFree = QkALHost_Allocator().free;
    for (int i = 0; i < AudioLFO::kTableSize; ++i) t[i] = ShapeValue(shape, double(i) / AudioLFO::kTableSize);
    LFOShapeTables[shape] = t;
  }
}

struct TableRelease {
  ~TableRelease() { AudioLFO_FreeTables(); }
} g_TableRelease;

}  // namespace

void AudioLFO_FreeTables() {
  for (double*& t : LFOShapeTables) {
    if (t && g_TablesFree) g_TablesFree(t);
    t = nullptr;
  }
}

void AudioLFO::Init() {
  *this = AudioLFO();
  BuildTables();
}

// Without a sample rate (no device yet) the oscillator stands still: an
// infinite step would never wrap back into [0, 1).
void AudioLFO::SetRate(double rate) {
  m_rate = std::fmin(std::fmax(rate, 0.0), 20.0);
  m_increment = m_sampleRate > 0 ? m_rate / m_sampleRate : 0.0;
}

void AudioLFO::SetSampleRate(int32_t sampleRate) {
  m_sampleRate = sampleRate;
  m_increment = sampleRate > 0 ? m_rate / sampleRate : 0.0;
}

void AudioLFO::SetOffset(double offset) {
  m_phase += offset - m_offset;
  while (m_phase >= 1.0) m_phase -= 1.0;
  while (m_phase < 0.0) m_phase += 1.0;
  m_offset = offset;
}

void AudioLFO::SetShape(int32_t shape) { m_shape = shape < 0 ? 0 : shape > 4 ? 4 : shape; }

void AudioLFO::SetPhase(double phase, bool addOffset) {
  double v = addOffset ? phase + m_offset : phase;
  double f = v - std::trunc(v);
  m_phase = f < 0 ? f + 1.0 : f;
}

double AudioLFO::Tick() {
  const double* t = LFOShapeTables[m_shape];
  if (!t) return 1.0;
  double k = m_phase * kTableSize;
  int i = int(k);
  double f = k - i;
  i %= kTableSize;
  double value = t[i] + (t[(i + 1) % kTableSize] - t[i]) * f;
  m_phase += m_increment;
  while (m_phase >= 1.0) m_phase -= 1.0;
  return value;
}
