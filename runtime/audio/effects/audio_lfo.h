// A table oscillator for effects: five shapes (falling and rising saw, sine,
// square, triangle) read with linear interpolation from process-wide tables.
#pragma once

#include <cstdint>

class AudioLFO {
 public:
  static constexpr int kTableSize = 512;
  static constexpr int kShapes = 5;

  // Resets the fields and builds the shape tables once per process.
  void Init();
  void SetRate(double rate);
  void SetSampleRate(int32_t sampleRate);
  void SetOffset(double offset);
  void SetShape(int32_t shape);
  void SetPhase(double phase, bool addOffset);
  double GetPhase() const { return m_phase; }
  // The value at the current phase; then the phase advances.
  double Tick();

 private:
  int32_t m_sampleRate = 48000;
  int32_t m_shape = 0;
  double m_rate = 1.0;
  double m_phase = 0.0;
  double m_increment = 0.0;
  double m_offset = 0.0;
};

// Returns the tables to the host allocator (at exit).
void AudioLFO_FreeTables();
