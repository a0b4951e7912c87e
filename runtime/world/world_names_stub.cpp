// Stub until motion planning lands.
#include "runtime/world/world_names_stub.h"

int32_t MpGrid_GetUsage(int32_t* highest, int32_t* slots) {
  *highest = -1;
  *slots = 0;
  return 0;
}
