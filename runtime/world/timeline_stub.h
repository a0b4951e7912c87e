// Time lines as the run loop reads them. Stub until the world builtins land: a
// table of time lines that tests fill; moments sorted by time.
#pragma once

#include <cstdint>
#include <vector>

class CTimeLine {
 public:
  // Adds a moment (kept sorted by time); action = script id << 1 | 1, or a CEvent pointer.
  void AddMoment(int32_t time, uintptr_t action);
  int32_t MomentCount() const { return int32_t(m_times.size()); }
  int32_t GetMomentTime(int32_t moment) const;
  uintptr_t GetEvent(int32_t moment) const;

 private:
  std::vector<int32_t> m_times;
  std::vector<uintptr_t> m_actions;
};

// The time line at an index, or null.
CTimeLine* TimeLine_Get(int32_t index);
const char* TimeLine_GetName(int32_t index);
// Stub table: makes (or returns) the time line at an index; Reset empties the table.
CTimeLine* TimeLineStub_Add(int32_t index);
void TimeLineStub_Reset();
