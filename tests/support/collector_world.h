// The collected world the game loader makes, for tests that collect without a
// game: a global object holding the root container, remembered in the oldest
// generation so that a collection marks from it. Made once per process.
#pragma once

#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/qk_object.h"

inline void EnsureCollectorWorld() {
  static QkObjectBase* global = [] {
    const int32_t saved = g_GCAllocGeneration;
    GC_BeginLoading();
    QkObjectBase* g = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    GCRootContainer_Create(g);
    g_GCAllocGeneration = saved;
    g->m_flags |= OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY;
    g_GCGenerations[4].remembered->Insert(g);
    return g;
  }();
  (void)global;
}
