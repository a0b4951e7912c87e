#include "runtime/value/slot_cache.h"

#include <unordered_map>

namespace {

struct SlotLayout {
  int32_t count = 0;
  int32_t ids[kSlotCacheSize] = {};
};

// Main thread only. A layout lives as long as its object; its number is never
// given again, so a call site still remembering it finds nothing rather than
// another object's positions.
std::unordered_map<uint32_t, SlotLayout>& Layouts() {
  static auto* s_layouts = new std::unordered_map<uint32_t, SlotLayout>{{kSlotLayoutShared, {}}};
  return *s_layouts;
}

uint32_t g_NextLayout = kSlotLayoutShared + 1;

}  // namespace

uint32_t SlotLayout_New() {
  const uint32_t layout = g_NextLayout++;
  Layouts().try_emplace(layout);
  return layout;
}

void SlotLayout_Free(uint32_t layout) {
  if (layout > kSlotLayoutShared) Layouts().erase(layout);
}

int32_t SlotLayout_Position(uint32_t layout, int32_t id) {
  auto found = Layouts().find(layout);
  if (found == Layouts().end()) return -1;
  SlotLayout& l = found->second;
  for (int32_t k = 0; k < l.count; ++k) {
    if (l.ids[k] == id) return k;
  }
  if (l.count == kSlotCacheSize) return -1;
  l.ids[l.count] = id;
  return l.count++;
}
