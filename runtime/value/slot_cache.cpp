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
// another object's positions. The table holds the numbers from firstNumber
// on (the entry of a freed one is null); once every one of them is freed (a
// game's end) it starts again empty at the next number, so games one after
// another do not grow it.
struct LayoutTable {
  SlotLayout shared;
  uint32_t firstNumber = kSlotLayoutShared + 1;
  std::vector<std::unique_ptr<SlotLayout>> entries;
  size_t live = 0;
};

LayoutTable& Layouts() {
  static auto* s_layouts = new LayoutTable();
  return *s_layouts;
}

SlotLayout* Find(uint32_t layout) {
  LayoutTable& t = Layouts();
  if (layout == kSlotLayoutShared) return &t.shared;
  const uint32_t k = layout - t.firstNumber;  // wraps past the end below the first
  return layout >= t.firstNumber && k < t.entries.size() ? t.entries[k].get() : nullptr;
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
  LayoutTable& t = Layouts();
  t.entries.push_back(std::make_unique<SlotLayout>());
  ++t.live;
  return t.firstNumber + uint32_t(t.entries.size() - 1);
}

void SlotLayout_Free(uint32_t layout) {
  LayoutTable& t = Layouts();
  if (layout == kSlotLayoutShared || layout < t.firstNumber) return;
  const uint32_t k = layout - t.firstNumber;
  if (k >= t.entries.size() || t.entries[k] == nullptr) return;
  t.entries[k].reset();
  if (--t.live > 0) return;
  t.firstNumber += uint32_t(t.entries.size());
  std::vector<std::unique_ptr<SlotLayout>>().swap(t.entries);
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
