// The game clock, ticked once per frame by the frame loop: the frame's length and the
// game's frames per second. Fields are atomics so other threads read whole values;
// only the main thread ticks it.
#pragma once

#include <atomic>
#include <cstdint>

class GameTimer {
 public:
  // Restarts the clock keeping the target rate.
  void Reset();
  void Tick();
  // Stores the target rate and restarts the clock. A rate that is not finite, or so
  // small that its step (1 / fps seconds in microseconds) overflows 64 bits, sets
  // no target (0).
  void SetFPS(double fps);
  static bool UsableFPS(double fps);
  // The target when it is positive and fixed step is on; otherwise the measured rate
  // (1,000,000 / delta), or 30 before there is a positive delta.
  double GetFPS() const;

  void SetFixedStep(bool on) { m_fixedStep.store(on); }
  bool GetFixedStep() const { return m_fixedStep.load(); }
  int64_t GetTotal() const { return m_total.load(); }
  int64_t GetLast() const { return m_last.load(); }
  int64_t GetDelta() const { return m_delta.load(); }
  bool IsPaused() const { return m_paused.load(); }
  double GetTargetFPS() const { return m_targetFps.load(); }

 private:
  void Restart();

  std::atomic<int64_t> m_total{0};
  std::atomic<int64_t> m_last{0};
  std::atomic<bool> m_paused{false};
  std::atomic<bool> m_fixedStep{true};
  std::atomic<double> m_targetFps{0.0};
  std::atomic<int64_t> m_delta{0};
};

extern GameTimer g_GameTimer;
