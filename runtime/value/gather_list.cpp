/*
 * Links instances through their embedded nodes into a ring around a sentinel, so linking at either
 * end needs no null checks.
 */
#include "runtime/value/gather_list.h"

#include "runtime/value/instance.h"

namespace {
// The sentinel: first = next, last = prev; circular through it.
InstanceListNode g_Sentinel{&g_Sentinel, &g_Sentinel, nullptr};
}  // namespace

InstanceListNode* GatherList_Sentinel() { return &g_Sentinel; }

void GatherList_Clear() {
  InstanceListNode* node = g_Sentinel.next;
  while (node != &g_Sentinel) {
    // Read before Detach, which may reset the node's links.
    InstanceListNode* next = node->next;
    node->Detach();
    node = next;
  }
  g_Sentinel.next = &g_Sentinel;
  g_Sentinel.prev = &g_Sentinel;
}

void GatherList_Append(CInstance* instance) {
  InstanceListNode* node = &instance->i_withnode;
  if (node->list == &g_Sentinel) node->Unlink();
  node->prev = g_Sentinel.prev;
  node->next = &g_Sentinel;
  g_Sentinel.prev->next = node;
  g_Sentinel.prev = node;
  node->list = &g_Sentinel;
}

int32_t GatherList_Count() {
  int32_t n = 0;
  for (InstanceListNode* node = g_Sentinel.next; node != &g_Sentinel; node = node->next) ++n;
  return n;
}

CInstance* GatherList_DetachFirst() {
  InstanceListNode* node = g_Sentinel.next;
  if (node == &g_Sentinel) return nullptr;
  // The node leaves the ring before the instance is handed over, so a GatherList_Drain callback
  // that appends it again gets it once more later in the same drain.
  node->Unlink();
  return Instance_FromWithNode(node);
}
