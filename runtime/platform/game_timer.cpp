#include "runtime/platform/game_timer.h"

#include <cmath>

#include "runtime/platform/timing.h"

GameTimer g_GameTimer;

void GameTimer::Restart() {
  m_total.store(0);
  m_last.store(m_targetFps.load() > 0.0 ? Timing_GetMicroseconds() : 0);
  m_delta.store(0);
  m_paused.store(false);
}

void GameTimer::Reset() { Restart(); }

bool GameTimer::UsableFPS(double fps) { return std::isfinite(fps) && fps >= kMinFPS && fps <= kMaxFPS; }

void GameTimer::SetFPS(double fps) {
  // A rate outside the usable range would make a frame's length overflow the clock:
  // the timer then measures frames instead of stepping by a target.
  m_targetFps.store(UsableFPS(fps) ? fps : 0.0);
  Restart();
}

void GameTimer::Tick() {
  double fps = m_targetFps.load();
  int64_t last = m_last.load();
  int64_t now = (fps > 0.0 && m_fixedStep.load()) ? last + int64_t(1.0 / fps * 1000000.0)
                                                  : Timing_GetMicroseconds();
  int64_t delta = now - last;
  m_delta.store(delta);
  if (!m_paused.load()) m_total.fetch_add(delta);
  m_last.store(now);
}

double GameTimer::GetFPS() const {
  double fps = m_targetFps.load();
  if (fps > 0.0 && m_fixedStep.load()) return fps;
  int64_t delta = m_delta.load();
  return delta > 0 ? 1000000.0 / double(delta) : 30.0;
}
