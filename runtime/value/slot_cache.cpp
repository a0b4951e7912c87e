#include "runtime/value/slot_cache.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

struct SlotLayout {
  int32_t count = 0;
  int32_t ids[kSlotCacheSize] = {};
  // The extra positions, by id (0 is the first past the inline ones).
  std::unordered_map<int32_t, int32_t> extra;
};

// Main thread only. A layout lives as long as its object; its number is never
// given again, so a call site still remembering it finds nothing rather than
// another object's positions. By number: the entry of a freed one is null.
std::vector<std::unique_ptr<SlotLayout>>& Layouts() {
  static auto* s_layouts = [] {
    auto* layouts = new std::vector<std::unique_ptr<SlotLayout>>(kSlotLayoutShared + 1);
    (*layouts)[kSlotLayoutShared] = std::make_unique<SlotLayout>();
    return layouts;
  }();
  return *s_layouts;
}

SlotLayout* Find(uint32_t layout) {
  std::vector<std::unique_ptr<SlotLayout>>& layouts = Layouts();
  return layout < layouts.size() ? layouts[layout].get() : nullptr;
}

int32_t InlinePosition(SlotLayout& l, int32_t id) {
  for (int32_t k = 0; k < l.count; ++k) {
    if (l.ids[k] == id) return k;
  }
  if (l.count == kSlotCacheSize) return -1;
  l.ids[l.count] = id;
  return l.count++;
}

}  // namespace

uint32_t SlotLayout_New() {
  std::vector<std::unique_ptr<SlotLayout>>& layouts = Layouts();
  layouts.push_back(std::make_unique<SlotLayout>());
  return uint32_t(layouts.size() - 1);
}

void SlotLayout_Free(uint32_t layout) {
  if (layout > kSlotLayoutShared && layout < Layouts().size()) Layouts()[layout].reset();
}

int32_t SlotLayout_Position(uint32_t layout, int32_t id) {
  SlotLayout* l = Find(layout);
  return l != nullptr ? InlinePosition(*l, id) : -1;
}

int32_t SlotLayout_CachePosition(uint32_t layout, int32_t id) {
  SlotLayout* l = Find(layout);
  if (l == nullptr) return -1;
  const int32_t k = InlinePosition(*l, id);
  if (k >= 0) return k;
  auto found = l->extra.find(id);
  if (found != l->extra.end()) return kSlotCacheSize + found->second;
  if (int32_t(l->extra.size()) == kSlotCacheExtraSize) return -1;
  const int32_t position = int32_t(l->extra.size());
  l->extra.emplace(id, position);
  return kSlotCacheSize + position;
}
