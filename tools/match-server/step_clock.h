// The session's clock: 60 steps a second on average, each step run at the first wake
// at or after its time. A step may wait for a wake that traffic brings, up to the
// slack, so that its messages leave with that wake's in one write per connection
// instead of costing a wake and a write of their own.
#pragma once

#include <chrono>

namespace matchserver {

class StepClock {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kStep = std::chrono::nanoseconds(1000000000 / 60);
  // Behind by more than this many steps (a stall), the clock starts afresh instead of
  // running every missed step at once.
  static constexpr int kMaxCatchUp = 5;

  StepClock(Clock::time_point start, Clock::duration slack) : m_next(start), m_slack(slack) {}

  // How long a wait may last before the due step must run, in whole milliseconds
  // rounded up (a wait cut short would spin until the time comes).
  int WaitMs(Clock::time_point now) const;
  // The steps to run now, and the clock moved past them.
  int Due(Clock::time_point now);

 private:
  Clock::time_point m_next;
  Clock::duration m_slack;
};

}  // namespace matchserver
