/*
 * Keeps the stack's values in one array, where count marks the next free slot and capacity how
 * many slots exist. Stores go through helpers that take the structure's collector proxy. The text
 * form is a tag, the count, then the values from the bottom up, so reading them back in order
 * rebuilds the same top.
 */
#include "runtime/data/ds_stack.h"

#include "runtime/data/ds_text.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/stream.h"

namespace {
constexpr int32_t kStackTag = 103;
}

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue* value) {
  if (count >= capacity && !DS_GrowValues(&items, &capacity, int64_t(count) + 16)) return;
  DS_StoreValueEnsuring(&gcProxy, DS_KIND_STACK, this, &items[count], value);
  ++count;
}

bool CDS_Stack::Pop(RValue* out) {
  if (count <= 0) return false;
  --count;
  RValue_Free(out);
  *out = items[count];
  // The payload now belongs to *out, so the slot is overwritten without a release.
  RValue_SetReal(&items[count], 0);
  return true;
}

void CDS_Stack::Clear() {
  DS_FreeValues(&items, capacity);
  count = 0;
  capacity = 0;
  DS_DetachProxy(&gcProxy);
}

void CDS_Stack::CopyFrom(const CDS_Stack* source) {
  if (source == this) return;
  if (!DS_ResizeValues(&items, &capacity, source->capacity)) return;
  count = source->count;
  if (source->gcProxy != nullptr) DS_EnsureProxy(&gcProxy, DS_KIND_STACK, this);
  for (int32_t i = 0; i < capacity; ++i) DS_StoreValue(gcProxy, &items[i], &source->items[i]);
}

void CDS_Stack::WriteToString(char** out) const {
  CStream* s = DS_BeginText(kStackTag);
  s->WriteInteger(count);
  for (int32_t i = 0; i < count; ++i) WriteValue(s, &items[i]);
  *out = DS_EndText(s);
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy) {
  DsTextReader r(text);
  if (r.tag < 101 || r.tag > 103) return false;
  r.SelectVersion(legacy);
  const uint32_t n = r.ReadU32();
  // Checked before Clear, so a count the text cannot hold keeps the old contents; damage found
  // later, inside a value, leaves the stack empty.
  if (!r.Take(n)) return false;
  Clear();
  if (!DS_GrowValues(&items, &capacity, n)) return false;
  if (r.ReadValues(items, n, &count, &gcProxy, DS_KIND_STACK, this)) return true;
  Clear();
  return false;
}
