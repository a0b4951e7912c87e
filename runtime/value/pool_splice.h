// Whole-list returns for the collector's flush, beside the object pools and the
// slot free list (qk_object.cpp): a chain of pooled objects linked through
// m_next goes in front of its kind's pool, a chain of slots linked through their
// payloads in front of the global slot free list. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"

// `bytes`: what the chain's objects hold in all (QkObjectBase_PooledBytes of each).
void QkObjectBase_PoolSplice(int32_t objectKind, QkObjectBase* first, QkObjectBase* last, int64_t bytes);
void GCSlotList_Splice(RValue* first, RValue* last, uint64_t count);
