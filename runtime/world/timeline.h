// Time lines: named lists of moments ordered by step number, each moment with one
// action (an event read from the game data, or a script added at run time).
// Instances that run a time line perform the actions of the moments they pass
// (the run loop's time-line step). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CEvent;

// An action is a CEvent pointer or a tagged script id (id * 2 + 1): bit 0 tells
// them apart.
inline uintptr_t TimeLine_ScriptAction(int32_t scriptId) { return (uintptr_t(uint32_t(scriptId)) << 1) | 1u; }
inline bool TimeLine_IsScriptAction(uintptr_t action) { return (action & 1u) != 0; }
inline int32_t TimeLine_ActionScript(uintptr_t action) { return int32_t(uint32_t(action >> 1)); }

class CTimeLine {
 public:
  CTimeLine() = default;
  ~CTimeLine();
  CTimeLine(const CTimeLine&) = delete;
  CTimeLine& operator=(const CTimeLine&) = delete;

  // Drops every moment (events deleted, script actions forgotten).
  void Clear();
  // Makes the moments of a TMLN record; false when the record is damaged (the
  // moments read before the damage stay).
  bool LoadFromChunk(const uint8_t* record, const uint8_t* block, size_t blockSize);
  // Readies the actions; false when one cannot run.
  bool Prepare();

  int32_t GetMomentCount() const { return int32_t(m_times.size()); }
  // The moment's step, 0 out of range.
  int32_t GetMomentTime(int32_t moment) const;
  // The moment's action, 0 out of range.
  uintptr_t GetEvent(int32_t moment) const;
  // The moment at exactly that time, or -1.
  int32_t FindMoment(int32_t time) const;
  // First moment at or after x (the count when none); 0 without moments.
  int32_t FindMomentAtOrAfter(double x) const;
  // Last moment at or before x; -1 when none.
  int32_t FindMomentAtOrBefore(double x) const;
  // A script moment at its sorted place; nothing when the time is taken.
  void AddMoment(int32_t time, int32_t scriptId);
  // Replaces the action of the moment at exactly that time by a script.
  void SetMomentScript(int32_t time, int32_t scriptId);
  // Removes the moment at exactly that time.
  void ClearMoment(int32_t time);

 private:
  static void DeleteAction(uintptr_t action);

  std::vector<int32_t> m_times;      // strictly ascending
  std::vector<uintptr_t> m_actions;  // one per time
};

// ---- The time-line table ----
// Empties the table (time lines deleted); run before the game data is read.
void TimeLine_InitTable();
// TMLN chunk: count, then record offsets (0: empty slot); a record is a name
// offset, a moment count and {time, event offset} pairs, the event offset naming
// an action list as object events have it (0: no action).
bool TMLN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
int32_t TimeLine_Count();
bool TimeLine_Exists(int32_t index);
CTimeLine* TimeLine_Get(int32_t index);
// The name, or "<undefined>".
const char* TimeLine_GetName(int32_t index);
int32_t TimeLine_Find(const char* name);
void TimeLine_CollectIds(std::vector<int32_t>& out);
// A new empty time line in a new slot named "__newtimeline<index>"; its index.
int32_t TimeLine_Add();
bool TimeLine_Delete(int32_t index);
// Prepares every time line in index order; false at the first failure.
bool TimeLine_Prepare();
int32_t TimeLine_CountExisting();
void TimeLine_FreeAll();
void TimeLine_Shutdown();
