/*
 * Keeps pairs in two arrays where slot i of one belongs to slot i of the other, so each change
 * must touch both. Lookups by value and by extreme priority are linear scans that yield an index,
 * which the other methods then use to read, overwrite or remove the pair. Slots below count are
 * live. Stores pass through the collector proxy, which is created on demand and detached on a
 * clear.
 */
#include "runtime/data/ds_priority.h"

#include "runtime/data/ds_tables.h"
#include "runtime/data/ds_text.h"
#include "runtime/data/value_compare.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/stream.h"
#include "runtime/value/gc_slices.h"

namespace {
constexpr int32_t kPriorityTag = 503;
}

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
  if (count >= valueCapacity) {
    if (!DS_GrowValues(&values, &valueCapacity, int64_t(count) + 16)) return;
    if (!DS_GrowValues(&priorities, &priorityCapacity, int64_t(count) + 16)) return;
  }
  DS_StoreValueEnsuring(&gcProxy, DS_KIND_PRIORITY, this, &values[count], value);
  DS_StoreValueEnsuring(&gcProxy, DS_KIND_PRIORITY, this, &priorities[count], priority);
  // The pair becomes visible to the scans only after both halves are stored.
  ++count;
}

// Equality is RValue_Compare with the shared epsilon, so numbers need not match bit for bit. With
// duplicates the lowest index wins.
int32_t CDS_Priority::FindValue(const RValue* value) const {
  for (int32_t i = 0; i < count; ++i) {
    if (RValue_Compare(&values[i], value, false, g_DsEpsilon) == 0) return i;
  }
  return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
  const int32_t i = FindValue(value);
  if (i >= 0) DS_StoreValueEnsuring(&gcProxy, DS_KIND_PRIORITY, this, &priorities[i], priority);
}

// The pointer leads into the priorities array, so a later add, removal or clear can invalidate it;
// copy the value before changing the container.
const RValue* CDS_Priority::FindPriority(const RValue* value) const {
  const int32_t i = FindValue(value);
  return i >= 0 ? &priorities[i] : nullptr;
}

void CDS_Priority::DeleteValue(const RValue* value) {
  const int32_t i = FindValue(value);
  if (i < 0) return;
  RValue discarded;
  RValue_SetUndefined(&discarded);
  RemoveAt(i, &discarded);
  RValue_Free(&discarded);
}

int32_t CDS_Priority::FindMin() const {
  if (count <= 0) return -1;
  int32_t best = 0;
  for (int32_t i = 1; i < count; ++i) {
    // An incomparable priority (-2) takes over too.
    if (RValue_Compare(&priorities[i], &priorities[best], false, g_DsEpsilon) < 0) best = i;
  }
  return best;
}

int32_t CDS_Priority::FindMax() const {
  if (count <= 0) return -1;
  int32_t best = 0;
  for (int32_t i = 1; i < count; ++i) {
    // Tests for exactly 1, so an incomparable priority does not take over here. Equal priorities
    // keep the lower index.
    if (RValue_Compare(&priorities[i], &priorities[best], false, g_DsEpsilon) == 1) best = i;
  }
  return best;
}

// With 4 pairs and index 1, the value in slot 1 goes to the caller, pair 3 drops into slot 1 and
// count becomes 3. Slot order is therefore not insertion order after a removal.
void CDS_Priority::RemoveAt(int32_t index, RValue* out) {
  if (index < 0 || index >= count) return;
  RValue_Free(out);
  *out = values[index];
  RValue_Free(&priorities[index]);
  const int32_t last = count - 1;
  // Announced before the slots are overwritten, while the value is still at its old index.
  GC_ValuesMoving(gcProxy, last, 1, index);
  values[index] = values[last];
  priorities[index] = priorities[last];
  // Overwritten without a free: the contents now belong to the hole, or to the caller when the
  // last pair itself was removed.
  RValue_SetReal(&values[last], 0);
  RValue_SetReal(&priorities[last], 0);
  --count;
}

void CDS_Priority::Clear() {
  DS_FreeValues(&values, valueCapacity);
  DS_FreeValues(&priorities, priorityCapacity);
  count = 0;
  valueCapacity = 0;
  priorityCapacity = 0;
  DS_DetachProxy(&gcProxy);
}

void CDS_Priority::CopyFrom(const CDS_Priority* source) {
  if (source == this) return;
  // The proxy has to exist before the stores below, which are handed gcProxy as it stands.
  if (source->gcProxy != nullptr) DS_EnsureProxy(&gcProxy, DS_KIND_PRIORITY, this);
  if (!DS_ResizeValues(&values, &valueCapacity, source->valueCapacity) ||
      !DS_ResizeValues(&priorities, &priorityCapacity, source->priorityCapacity)) {
    return;
  }
  count = source->count;
  // Copies whole capacities, not just count, so the spare slots match the source too.
  for (int32_t i = 0; i < valueCapacity; ++i) DS_StoreValue(gcProxy, &values[i], &source->values[i]);
  for (int32_t i = 0; i < priorityCapacity; ++i) DS_StoreValue(gcProxy, &priorities[i], &source->priorities[i]);
}

void CDS_Priority::WriteToString(char** out) const {
  CStream* s = DS_BeginText(kPriorityTag);
  s->WriteInteger(count);
  // Priorities go first and values second; ReadFromString relies on this order.
  for (int32_t i = 0; i < count; ++i) WriteValue(s, &priorities[i]);
  for (int32_t i = 0; i < count; ++i) WriteValue(s, &values[i]);
  *out = DS_EndText(s);
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
  DsTextReader r(text);
  if (r.tag < 501 || r.tag > 503) return false;
  r.SelectVersion(legacy);
  const uint32_t n = r.ReadU32();
  // Widened before doubling: 3000000000 pairs need 6000000000 values, which would wrap in 32 bits.
  if (!r.Take(int64_t(n) * 2)) return false;
  // A foreign tag or a failed size check has returned by now, leaving the old pairs intact; any
  // later failure leaves the container empty.
  Clear();
  if (!DS_GrowValues(&priorities, &priorityCapacity, n) || !DS_GrowValues(&values, &valueCapacity, n)) {
    Clear();
    return false;
  }
  // Counted from the start, so the collector sees what is already read.
  count = int32_t(n);
  const bool ok = r.ReadValues(priorities, n, nullptr, &gcProxy, DS_KIND_PRIORITY, this) &&
                  r.ReadValues(values, n, nullptr, &gcProxy, DS_KIND_PRIORITY, this);
  if (!ok) Clear();
  return ok;
}
