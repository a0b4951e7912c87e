/*
 * Holds time lines, each a list of moments with a time and an action, in a table of named slots.
 * Times and actions sit in two parallel vectors, so an edit has to change both at the same index.
 * An action is either a CEvent that the time line owns or a tagged script id, and DeleteAction
 * tells them apart. AddMoment and the at-or-after and at-or-before searches count on ascending
 * times. TMLN_Load fills the table from game data, and TimeLine_Shutdown destroys it until the
 * next access makes an empty one.
 */
#include "runtime/world/timeline.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/game_file.h"
#include "runtime/script/error_context.h"
#include "runtime/value/object_event.h"
#include "runtime/world/named_slots.h"

// ---- CTimeLine ----

CTimeLine::~CTimeLine() { Clear(); }

void CTimeLine::DeleteAction(uintptr_t action) {
  // Script actions are tags, not objects.
  if (action != 0 && !TimeLine_IsScriptAction(action)) delete reinterpret_cast<CEvent*>(action);
}

void CTimeLine::Clear() {
  for (uintptr_t action : m_actions) DeleteAction(action);
  std::vector<uintptr_t>().swap(m_actions);
  std::vector<int32_t>().swap(m_times);
}

// Returns false for damage. A header or moment list that runs past the block leaves the time line
// empty, while an event that fails to load still keeps its moment.
bool CTimeLine::LoadFromChunk(const uint8_t* record, const uint8_t* block, size_t blockSize) {
  Clear();
  const size_t at = size_t(record - block);
  if (at + 8 > blockSize) return false;
  const int32_t count = chunk_le::I32(record, 4);
  // Computed in 64 bits: a count of 536,870,912 times 8 is exactly 2^32, which would wrap to 0 in
  // 32 bits. The reserves below depend on this check.
  if (count < 0 || at + 8 + uint64_t(count) * 8 > blockSize) return false;
  m_times.reserve(size_t(count));
  m_actions.reserve(size_t(count));
  bool intact = true;
  for (int32_t k = 0; k < count; ++k) {
    // Moments follow the 8-byte header as pairs of time and event offset: for k = 2 the time is at
    // 24 and the offset at 28.
    const int32_t time = chunk_le::I32(record, 8 + 8 * size_t(k));
    const uint32_t eventAt = chunk_le::U32(record, 12 + 8 * size_t(k));
    // Made even when the offset is 0, so that each time has an action at the same index.
    auto* event = new CEvent();
    if (eventAt != 0 && !event->LoadFromChunk(block + eventAt, block, blockSize)) intact = false;
    m_times.push_back(time);
    m_actions.push_back(reinterpret_cast<uintptr_t>(event));
  }
  return intact;
}

bool CTimeLine::Prepare() {
  // Events made from the data are bound to their compiled code when loaded, and
  // script actions are found when they run: nothing can fail here.
  return true;
}

// An index out of range gives 0, which is also a possible time; compare with GetMomentCount to
// tell them apart.
int32_t CTimeLine::GetMomentTime(int32_t moment) const {
  return moment >= 0 && moment < GetMomentCount() ? m_times[size_t(moment)] : 0;
}

uintptr_t CTimeLine::GetEvent(int32_t moment) const {
  return moment >= 0 && moment < GetMomentCount() ? m_actions[size_t(moment)] : 0;
}

int32_t CTimeLine::FindMoment(int32_t time) const {
  for (int32_t i = 0; i < GetMomentCount(); ++i) {
    if (m_times[size_t(i)] == time) return i;
  }
  return -1;
}

// Gives the moment count when no moment is late enough. With times 10, 20 and 30, x = 15 gives 1
// and x = 35 gives 3.
int32_t CTimeLine::FindMomentAtOrAfter(double x) const {
  const auto at = std::find_if(m_times.begin(), m_times.end(), [x](int32_t t) { return double(t) >= x; });
  return int32_t(at - m_times.begin());
}

// Searches from the end, so the latest fitting moment wins: with times 10, 20 and 30, x = 25 gives
// 1 and x = 5 gives -1.
int32_t CTimeLine::FindMomentAtOrBefore(double x) const {
  for (int32_t i = GetMomentCount() - 1; i >= 0; --i) {
    if (double(m_times[size_t(i)]) <= x) return i;
  }
  return -1;
}

void CTimeLine::AddMoment(int32_t time, int32_t scriptId) {
  const auto at = std::lower_bound(m_times.begin(), m_times.end(), time);
  // A moment already at this time keeps its action; SetMomentScript is the way to replace it.
  if (at != m_times.end() && *at == time) return;
  // Taken as an index because m_actions needs the same place: adding 20 between 10 and 30 inserts
  // at 1 in both vectors.
  const auto position = at - m_times.begin();
  m_actions.insert(m_actions.begin() + position, TimeLine_ScriptAction(scriptId));
  m_times.insert(at, time);
}

void CTimeLine::SetMomentScript(int32_t time, int32_t scriptId) {
  const int32_t moment = FindMoment(time);
  if (moment < 0) return;
  // The old action may be an owned event, which would leak if it were simply overwritten.
  DeleteAction(m_actions[size_t(moment)]);
  m_actions[size_t(moment)] = TimeLine_ScriptAction(scriptId);
}

void CTimeLine::ClearMoment(int32_t time) {
  const int32_t moment = FindMoment(time);
  if (moment < 0) return;
  DeleteAction(m_actions[size_t(moment)]);
  m_actions.erase(m_actions.begin() + moment);
  m_times.erase(m_times.begin() + moment);
}

// ---- The table ----

namespace {

using TimeLineSlot = NamedSlot<CTimeLine>;

// Kept apart from Table so that TimeLine_Shutdown can delete the table without first creating one.
std::vector<TimeLineSlot>*& TablePointer() {
  static std::vector<TimeLineSlot>* table = nullptr;
  return table;
}

std::vector<TimeLineSlot>& Table() {
  std::vector<TimeLineSlot>*& table = TablePointer();
  if (table == nullptr) table = new std::vector<TimeLineSlot>();
  return *table;
}

constexpr uint32_t kRecordHeader = 8;  // name, moment count

}  // namespace

void TimeLine_InitTable() {
  TimeLine_Shutdown();
  Table();
}

bool TMLN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block) {
  const size_t blockSize = GameData_ChunkBlockSize(block, chunk, length);
  ChunkReader r{block, blockSize, chunk, length, "TMLN"};
  const uint32_t count = r.TableCount(0, 4);
  std::vector<TimeLineSlot>& table = Table();
  // Cleared before resizing; otherwise old time lines would survive in the slots the new count
  // still covers.
  table.clear();
  table.resize(count);
  // Records and names may be named many times: each time line made pays for
  // its record and moments (an event each), and for its name.
  ChunkBudget budget(length);
  ChunkBudget names = ChunkBudget::ForBlock(blockSize);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = r.U32(4 + 4 * uint64_t(i));
    // Offset 0 marks an empty slot, which still takes up its index.
    if (at == 0) continue;
    if (!r.RecordInBlock(at, kRecordHeader)) {
      r.damaged = true;
      continue;
    }
    const int32_t moments = chunk_le::I32(block + at, 4);
    const uint32_t nameAt = chunk_le::U32(block + at, 0);
    const char* name = names.Text(block, blockSize, nameAt);
    // A negative moment count is charged as 0 here and then refused by LoadFromChunk. As in
    // PATH_Load, name offset 0 means no name and is not damage.
    if ((name == nullptr && nameAt != 0) || !budget.Spend(kRecordHeader + 8 * uint64_t(moments > 0 ? moments : 0))) {
      r.damaged = true;
      if (budget.bytes == 0 || names.bytes == 0) break;
      continue;
    }
    auto line = std::make_unique<CTimeLine>();
    // Damage is only noted: the time line is stored with whatever moments it got, so the slot
    // still exists.
    if (!line->LoadFromChunk(block + at, block, blockSize)) r.damaged = true;
    table[i].item = std::move(line);
    table[i].name = name != nullptr ? name : "";
  }
  ChunkReader_ReportDamage(r);
  return true;
}

int32_t TimeLine_Count() { return int32_t(Table().size()); }

bool TimeLine_Exists(int32_t index) { return TimeLine_Get(index) != nullptr; }

CTimeLine* TimeLine_Get(int32_t index) { return NamedSlots_Item(Table(), index); }

const char* TimeLine_GetName(int32_t index) { return NamedSlots_Name(Table(), index); }

int32_t TimeLine_Find(const char* name) { return NamedSlots_Find(Table(), name); }

void TimeLine_CollectIds(std::vector<int32_t>& out) { NamedSlots_CollectIds(Table(), out); }

int32_t TimeLine_Add() {
  std::vector<TimeLineSlot>& t = Table();
  const int32_t index = int32_t(t.size());
  char name[40];
  std::snprintf(name, sizeof name, "__newtimeline%d", index);
  t.push_back(TimeLineSlot{std::make_unique<CTimeLine>(), name});
  return index;
}

bool TimeLine_Delete(int32_t index) { return NamedSlots_Delete(Table(), index); }

// Stops at the first time line that fails.
bool TimeLine_Prepare() {
  const int32_t savedObject = g_CurrentObjectIndex;
  bool ok = true;
  for (int32_t i = 0; ok && i < TimeLine_Count(); ++i) {
    CTimeLine* line = TimeLine_Get(i);
    if (line == nullptr) continue;
    g_CurrentObjectIndex = i;  // the time line being prepared, for error reports
    ok = line->Prepare();
  }
  // Restored after failure as well as success, so later error reports do not name a time line.
  g_CurrentObjectIndex = savedObject;
  return ok;
}

int32_t TimeLine_CountExisting() { return NamedSlots_CountExisting(Table()); }

void TimeLine_FreeAll() { TimeLine_Shutdown(); }

void TimeLine_Shutdown() {
  std::vector<TimeLineSlot>*& table = TablePointer();
  delete table;
  // Nulled so that the next Table() call makes a new table and a repeated shutdown deletes
  // nothing.
  table = nullptr;
}
