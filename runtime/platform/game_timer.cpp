#include "runtime/platform/game_timer.h"

#include <cmath>
#include <cstdint>

#include "runtime/platform/timing.h"

GameTimer g_GameTimer;

void GameTimer::Restart() {
  m_total.store(0);
  m_last.store(m_targetFps.load() > 0.0 ? Timing_GetMicroseconds() : 0);
  m_delta.store(0);
  m_paused.store(false);
}

void GameTimer::Reset() { Restart(); }

namespace {

// 2^63: the first step length an int64 cannot hold.
constexpr double kStepLimit = 9223372036854775808.0;

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT64_MAX : INT64_MIN;
}

}  // namespace

bool GameTimer::UsableFPS(double fps) {
  // A positive rate steps by truncate(1 / fps x 1e6) microseconds, which an int64
  // holds for any rate above about 1.1e-13.
  return std::isfinite(fps) && (fps <= 0.0 || 1.0 / fps * 1000000.0 < kStepLimit);
}

void GameTimer::SetFPS(double fps) {
  // A rate whose step no clock value can hold (or no number at all) sets no
  // target: the timer then measures frames.
  m_targetFps.store(UsableFPS(fps) ? fps : 0.0);
  Restart();
}

void GameTimer::Tick() {
  double fps = m_targetFps.load();
  int64_t last = m_last.load();
  // Steps near the int64 range add up past it within a few frames: the clock
  // then stays at its end rather than wrapping.
  int64_t now = (fps > 0.0 && m_fixedStep.load()) ? SaturatingAdd(last, int64_t(1.0 / fps * 1000000.0))
                                                  : Timing_GetMicroseconds();
  int64_t delta = now - last;
  m_delta.store(delta);
  if (!m_paused.load()) m_total.store(SaturatingAdd(m_total.load(), delta));
  m_last.store(now);
}

double GameTimer::GetFPS() const {
  double fps = m_targetFps.load();
  if (fps > 0.0 && m_fixedStep.load()) return fps;
  int64_t delta = m_delta.load();
  return delta > 0 ? 1000000.0 / double(delta) : 30.0;
}
