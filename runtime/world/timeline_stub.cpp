// Stub of the time lines until the world builtins land.
#include "runtime/world/timeline_stub.h"

#include <algorithm>
#include <memory>

#include "runtime/world/world_names_stub.h"

namespace {
// A slot can be null: the table grows to the highest index asked for, and the slots in between
// stay empty.
std::vector<std::unique_ptr<CTimeLine>>& Table() {
  static std::vector<std::unique_ptr<CTimeLine>> table;
  return table;
}
}  // namespace

// A moment goes after those with an equal time, so duplicates keep their order of adding: 5 added
// to {5, 10} lands at index 1.
void CTimeLine::AddMoment(int32_t time, uintptr_t action) {
  auto at = std::upper_bound(m_times.begin(), m_times.end(), time);
  // Inserting into m_times invalidates the iterator, so the action goes in first, while the index
  // can still be computed.
  m_actions.insert(m_actions.begin() + (at - m_times.begin()), action);
  m_times.insert(at, time);
}

int32_t CTimeLine::GetMomentTime(int32_t moment) const {
  return moment >= 0 && moment < MomentCount() ? m_times[size_t(moment)] : 0;
}

uintptr_t CTimeLine::GetEvent(int32_t moment) const {
  return moment >= 0 && moment < MomentCount() ? m_actions[size_t(moment)] : 0;
}

CTimeLine* TimeLine_Get(int32_t index) {
  auto& table = Table();
  return index >= 0 && size_t(index) < table.size() ? table[size_t(index)].get() : nullptr;
}

const char* TimeLine_GetName(int32_t index) {
  if (const char* named = TimeLineNamesStub_Get(index)) return named;
  return TimeLine_Get(index) != nullptr ? "<timeline>" : "<undefined>";
}

CTimeLine* TimeLineStub_Add(int32_t index) {
  auto& table = Table();
  if (index < 0) return nullptr;
  // Resizing moves the owning pointers only, so time lines handed out earlier keep their
  // addresses.
  if (size_t(index) >= table.size()) table.resize(size_t(index) + 1);
  if (!table[size_t(index)]) table[size_t(index)] = std::make_unique<CTimeLine>();
  return table[size_t(index)].get();
}

void TimeLineStub_Reset() { Table().clear(); }
