#include "runtime/value/slot_cache.h"

#include <vector>

namespace {

struct SlotLayout {
  int32_t count = 0;
  int32_t ids[kSlotCacheSize] = {};
};

// Main thread only; layouts live as long as the process (a few dozen bytes per
// object ever made), so no number is ever reused.
std::vector<SlotLayout>& Layouts() {
  static std::vector<SlotLayout>* s_layouts = new std::vector<SlotLayout>(2);
  return *s_layouts;
}

}  // namespace

uint32_t SlotLayout_New() {
  std::vector<SlotLayout>& layouts = Layouts();
  layouts.emplace_back();
  return uint32_t(layouts.size() - 1);
}

int32_t SlotLayout_Position(uint32_t layout, int32_t id) {
  std::vector<SlotLayout>& layouts = Layouts();
  if (layout >= layouts.size()) return -1;
  SlotLayout& l = layouts[layout];
  for (int32_t k = 0; k < l.count; ++k) {
    if (l.ids[k] == id) return k;
  }
  if (l.count == kSlotCacheSize) return -1;
  l.ids[l.count] = id;
  return l.count++;
}
