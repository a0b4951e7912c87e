/*
 * Turns elapsed time into steps to run; only Due moves m_next, while WaitMs just reads it.
 */
#include "tools/match-server/step_clock.h"

#include <algorithm>

namespace matchserver {

int StepClock::WaitMs(Clock::time_point now) const {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(m_next + m_slack - now).count();
  return int(std::max<long long>(ms, 0));
}

int StepClock::Due(Clock::time_point now) {
  int n = 0;
  // A call exactly at m_next returns 1, since the step's own time counts.
  for (; now >= m_next && n < kMaxCatchUp; ++n) m_next += kStep;
  if (now >= m_next) m_next = now + kStep;
  return n;
}

}  // namespace matchserver
