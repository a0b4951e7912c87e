/*
 * Holds the six global structure tables and answers questions about them: live counts, slot
 * arrays, existence and reference tags. Small templates do the counting and the slot access, and
 * the per-kind functions pick the table. The mutex is reached through one accessor that makes it
 * on demand, and it is taken here for map counts, existence checks and list creation.
 */
#include "runtime/data/ds_tables.h"

#include <atomic>

#include "runtime/data/ds_list.h"
#include "runtime/platform/mutex.h"
#include "runtime/script/code_error.h"

DsTable<CDS_List> g_DsLists;
DsTable<CDS_Map> g_DsMaps;
DsTable<CDS_Grid> g_DsGrids;
DsTable<CDS_Queue> g_DsQueues;
DsTable<CDS_Stack> g_DsStacks;
DsTable<CDS_Priority> g_DsPriorities;

double g_DsEpsilon = 1e-08;
bool DS_CheckedMode = true;

namespace {

// Made by the first thread that needs it: event-map producers may come first.
Mutex* DsMutex() {
  static std::atomic<Mutex*> mutex{nullptr};
  Mutex* m = mutex.load(std::memory_order_acquire);
  if (m != nullptr) return m;
  Mutex* made = new Mutex("DsMutex");
  Mutex* expected = nullptr;
  // Two threads may both get here with a mutex made. One exchange succeeds; the other fails, loads
  // the winner's pointer into expected and deletes its own mutex, so both lock the same object.
  if (!mutex.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
    delete made;
    return expected;
  }
  return made;
}

template <class T>
int Count(const DsTable<T>& table, int* maxIndex, int* slotCount) {
  int32_t highest = -1;
  const int32_t n = table.CountLive(&highest);
  if (maxIndex != nullptr) *maxIndex = highest;
  if (slotCount != nullptr) *slotCount = table.count;
  return n;
}

// The array returned is the live one: it has null entries for freed slots, and a Reserve that
// grows the table can move it, so fetch it again after a create.
template <class T>
T** Slots(const DsTable<T>& table, int* slotCount) {
  if (slotCount != nullptr) *slotCount = table.count;
  return table.slots;
}

}  // namespace

void DsMutex_Lock() { DsMutex()->Lock(); }
void DsMutex_Unlock() { DsMutex()->Unlock(); }

CDS_Stack** DS_GetStackTable(int* slotCount) { return Slots(g_DsStacks, slotCount); }
CDS_Queue** DS_GetQueueTable(int* slotCount) { return Slots(g_DsQueues, slotCount); }
CDS_Priority** DS_GetPriorityTable(int* slotCount) { return Slots(g_DsPriorities, slotCount); }
CDS_Grid** DS_GetGridTable(int* slotCount) { return Slots(g_DsGrids, slotCount); }

int DS_CountStacks(int* maxIndex, int* slotCount) { return Count(g_DsStacks, maxIndex, slotCount); }
int DS_CountQueues(int* maxIndex, int* slotCount) { return Count(g_DsQueues, maxIndex, slotCount); }
int DS_CountLists(int* maxIndex, int* slotCount) { return Count(g_DsLists, maxIndex, slotCount); }
int DS_CountMaps(int* maxIndex, int* slotCount) {
  // Maps are the one kind whose count takes the lock, since event maps can be added from other
  // threads.
  DsLock lock;
  return Count(g_DsMaps, maxIndex, slotCount);
}
int DS_CountGrids(int* maxIndex, int* slotCount) { return Count(g_DsGrids, maxIndex, slotCount); }
int DS_CountPriorities(int* maxIndex, int* slotCount) { return Count(g_DsPriorities, maxIndex, slotCount); }

// Codes and tag bits run in different orders (map is code 1 with low tag bits 2, list is code 2
// with 1), so the tag cannot be had by shifting the code.
int32_t DS_TypeTag(int32_t type) {
  switch (type) {
    case DS_TYPE_MAP: return kRefTagDsMap;
    case DS_TYPE_LIST: return kRefTagDsList;
    case DS_TYPE_STACK: return kRefTagDsStack;
    case DS_TYPE_QUEUE: return kRefTagDsQueue;
    case DS_TYPE_GRID: return kRefTagDsGrid;
    case DS_TYPE_PRIORITY: return kRefTagDsPriority;
    default: return 0;
  }
}

bool DS_Exists(int32_t type, int32_t index) {
  DsLock lock;
  switch (type) {
    case DS_TYPE_MAP: return g_DsMaps.Get(index) != nullptr;
    case DS_TYPE_LIST: return g_DsLists.Get(index) != nullptr;
    case DS_TYPE_STACK: return g_DsStacks.Get(index) != nullptr;
    case DS_TYPE_QUEUE: return g_DsQueues.Get(index) != nullptr;
    case DS_TYPE_GRID: return g_DsGrids.Get(index) != nullptr;
    case DS_TYPE_PRIORITY: return g_DsPriorities.Get(index) != nullptr;
    default: return false;
  }
}

int32_t DS_NewListIndex() {
  DsLock lock;
  // The slot is filled at once: an empty slot would be handed out again by the
  // next call before the caller stores its list.
  const int32_t index = g_DsLists.Reserve();
  if (index >= 0) g_DsLists.slots[index] = new CDS_List();
  return index;
}

CDS_List* DS_GetList(int32_t index) {
  CDS_List* list = g_DsLists.Get(index);
  if (list == nullptr) Code_Error("Data structure with index does not exist.");
  return list;
}
