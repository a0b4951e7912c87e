// Stub until buffers and data structures land.
#include "runtime/builtins/ds_usage_stub.h"

#include "runtime/builtins/ds_map_stub.h"

int32_t g_BufferCount = 0;

namespace {
// Fills in the answer for a table with nothing in it. Both pointers are written without a check,
// so callers must pass real addresses.
int32_t Empty(int32_t* highest, int32_t* slots) {
  *highest = -1;
  *slots = 0;
  return 0;
}
}  // namespace

// Maps and lists are numbered separately, so index 0 can name one of each and the type decides
// which is meant. A type other than 1 or 2 gives false for every index.
bool DS_Exists(int32_t type, int32_t index) {
  if (type == 1) return DsMap_Exists(index);
  if (type == 2) return DsList_Exists(index);
  return false;
}

int32_t DsList_GetUsage(int32_t* highest, int32_t* slots) { return Empty(highest, slots); }
int32_t DsMap_GetUsage(int32_t* highest, int32_t* slots) {
  Empty(highest, slots);
  const int32_t live = DsMap_LiveCount();
  return live;
}
int32_t DsQueue_GetUsage(int32_t* highest, int32_t* slots) { return Empty(highest, slots); }
int32_t DsGrid_GetUsage(int32_t* highest, int32_t* slots) { return Empty(highest, slots); }
int32_t DsPriority_GetUsage(int32_t* highest, int32_t* slots) { return Empty(highest, slots); }
int32_t DsStack_GetUsage(int32_t* highest, int32_t* slots) { return Empty(highest, slots); }
int32_t Buffer_GetUsage(int32_t* highest, int32_t* slots) { return Empty(highest, slots); }
