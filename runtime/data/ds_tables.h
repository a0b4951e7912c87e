// The six data-structure tables (one per kind), the handle rule every ds_*
// builtin applies to its structure argument, the data-structure mutex
// "DsMutex", the data-structure epsilon and the grid checked mode.
//
// A table hands out slots: a create takes the lowest empty slot, or appends one
// (the pointer array grows by 16). The slot count never shrinks; a destroyed
// structure leaves an empty slot behind. Indices are per kind.
//
// Error policy: a missing structure or a handle of the wrong kind is a runtime
// error naming the builtin and the argument (raised by the reference getter);
// the builtin then does nothing further, also when errors are swallowed.
#pragma once

#include <cstdint>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/value/rvalue.h"

class CDS_List;
class CDS_Map;
class CDS_Grid;
class CDS_Queue;
class CDS_Stack;
class CDS_Priority;

// Reference tags of the six kinds.
constexpr int32_t kRefTagDsList = 0x02000001;
constexpr int32_t kRefTagDsMap = 0x02000002;
constexpr int32_t kRefTagDsGrid = 0x02000004;
constexpr int32_t kRefTagDsQueue = 0x02000008;
constexpr int32_t kRefTagDsStack = 0x02000010;
constexpr int32_t kRefTagDsPriority = 0x02000020;

// Type codes of ds_exists.
enum DsTypeCode : int32_t {
  DS_TYPE_MAP = 1,
  DS_TYPE_LIST = 2,
  DS_TYPE_STACK = 3,
  DS_TYPE_QUEUE = 4,
  DS_TYPE_GRID = 5,
  DS_TYPE_PRIORITY = 6,
};

// Marks a list or map keeps in bits 31 and 30 of a stored value's kind word: the
// value names a nested map or list that the container owns.
constexpr uint32_t kDsMarkMap = 0x80000000u;
constexpr uint32_t kDsMarkList = 0x40000000u;
constexpr uint32_t kDsMarks = 0xFF000000u;

template <class T>
struct DsTable {
  T** slots = nullptr;
  int32_t count = 0;     // slots handed out so far, live or freed
  int32_t capacity = 0;  // slots allocated

  // The structure of an index, or null (outside the table or a freed slot).
  T* Get(int32_t index) const { return index >= 0 && index < count ? slots[index] : nullptr; }

  // The lowest empty slot, else a new one at the end; -1 when the array cannot grow.
  int32_t Reserve() {
    for (int32_t i = 0; i < count; ++i) {
      if (slots[i] == nullptr) return i;
    }
    if (count == capacity) {
      void* grown = MemoryManager::ReAlloc(slots, sizeof(T*) * size_t(count + 16), __FILE__, __LINE__, true);
      if (grown == nullptr) return -1;
      slots = static_cast<T**>(grown);
      capacity = count + 16;
    }
    slots[count] = nullptr;
    return count++;
  }

  // Live structures; *maxIndex the highest live index (-1 when none).
  int32_t CountLive(int32_t* maxIndex) const {
    int32_t n = 0;
    *maxIndex = -1;
    for (int32_t i = 0; i < count; ++i) {
      if (slots[i] != nullptr) {
        ++n;
        *maxIndex = i;
      }
    }
    return n;
  }
};

extern DsTable<CDS_List> g_DsLists;
extern DsTable<CDS_Map> g_DsMaps;
extern DsTable<CDS_Grid> g_DsGrids;
extern DsTable<CDS_Queue> g_DsQueues;
extern DsTable<CDS_Stack> g_DsStacks;
extern DsTable<CDS_Priority> g_DsPriorities;

// The data-structure epsilon (ds_set_precision; 1e-08 at start). Every
// comparison a structure makes passes it to RValue_Compare.
extern double g_DsEpsilon;
// Grid checked mode: on at start; kwl_release_mode turns it off.
extern bool DS_CheckedMode;

// "DsMutex": recursive, made on first use, never destroyed. Guards the map table
// and map contents against producers of event maps on other threads.
void DsMutex_Lock();
void DsMutex_Unlock();
class DsLock {
 public:
  DsLock() { DsMutex_Lock(); }
  ~DsLock() { DsMutex_Unlock(); }
  DsLock(const DsLock&) = delete;
  DsLock& operator=(const DsLock&) = delete;
};

// The structure named by args[index] (a reference with `tag` or a plain index),
// or null after the reference getter raised its error (or returned while errors
// are swallowed). *outIndex (when given) receives the index read.
template <class T>
T* DS_ResolveArg(const RValue* args, int index, const DsTable<T>& table, int32_t tag, int32_t* outIndex = nullptr) {
  const int32_t i = QkGetRef(args, index, tag, table.count, reinterpret_cast<void**>(table.slots), false, false);
  if (outIndex != nullptr) *outIndex = i;
  return table.Get(i);
}

// Table walks for the collector, the debugger and the motion-planning grids.
CDS_Stack** DS_GetStackTable(int* slotCount);
CDS_Queue** DS_GetQueueTable(int* slotCount);
CDS_Priority** DS_GetPriorityTable(int* slotCount);
CDS_Grid** DS_GetGridTable(int* slotCount);

// Live counts for debug_event "ResourceCounts": *maxIndex the highest live index
// (-1 when none), *slotCount the table's slot count.
int DS_CountStacks(int* maxIndex, int* slotCount);
int DS_CountQueues(int* maxIndex, int* slotCount);
int DS_CountLists(int* maxIndex, int* slotCount);
int DS_CountMaps(int* maxIndex, int* slotCount);
int DS_CountGrids(int* maxIndex, int* slotCount);
int DS_CountPriorities(int* maxIndex, int* slotCount);

// The reference tag of a ds_exists type code (0 for an unknown code), and
// whether a structure of that type lives at the index.
int32_t DS_TypeTag(int32_t type);
bool DS_Exists(int32_t type, int32_t index);

// Reserves a list slot, which holds a new empty CDS_List from then on (the
// caller fills it through DS_GetList); -1 when the table cannot grow.
int32_t DS_NewListIndex();
// The list of an index; "Data structure with index does not exist." and null
// for a missing one.
CDS_List* DS_GetList(int32_t index);

// The kind-15 reference of a structure.
inline void DS_SetRef(RValue* out, int32_t tag, int32_t index) {
  out->i64 = int64_t((uint64_t(uint32_t(tag)) << 32) | uint32_t(index));
  out->flags = 0;
  out->kind = VALUE_REF;
}
