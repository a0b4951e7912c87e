// The instance gather list: one process-wide intrusive list through the with-list
// node of every instance, used by with loops to collect their targets without
// allocating. Appending an instance that is already listed moves it to the end,
// so an instance met twice is held once. Main thread only.
#pragma once

#include <cstdint>

class CInstance;

// Detaches every node; the list is empty afterwards.
void GatherList_Clear();
// Unlinks the instance's node when listed, then links it after the last node.
void GatherList_Append(CInstance* instance);
int32_t GatherList_Count();
// Detaches every node from first to last, handing each instance over in order.
template <typename F>
void GatherList_Drain(F&& take);

// ---- implementation ----
struct InstanceListNode;
InstanceListNode* GatherList_Sentinel();
CInstance* GatherList_DetachFirst();  // null when empty

template <typename F>
void GatherList_Drain(F&& take) {
  while (CInstance* instance = GatherList_DetachFirst()) take(instance);
}
