// A table of owned assets by index, each slot with its name; an empty slot (a
// deleted or never-loaded asset) has no item. Paths and time lines keep theirs
// in one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

template <class T>
struct NamedSlot {
  std::unique_ptr<T> item;
  std::string name;
};

template <class T>
using NamedSlots = std::vector<NamedSlot<T>>;

template <class T>
NamedSlot<T>* NamedSlots_At(NamedSlots<T>& t, int32_t index) {
  return index >= 0 && size_t(index) < t.size() ? &t[size_t(index)] : nullptr;
}

// The item in the slot, or null.
template <class T>
T* NamedSlots_Item(NamedSlots<T>& t, int32_t index) {
  NamedSlot<T>* slot = NamedSlots_At(t, index);
  return slot != nullptr ? slot->item.get() : nullptr;
}

// The name of the item in the slot, or "<undefined>".
template <class T>
const char* NamedSlots_Name(NamedSlots<T>& t, int32_t index) {
  const NamedSlot<T>* slot = NamedSlots_At(t, index);
  return slot != nullptr && slot->item != nullptr ? slot->name.c_str() : "<undefined>";
}

// Lowest index of an item with exactly that name, or -1.
template <class T>
int32_t NamedSlots_Find(const NamedSlots<T>& t, const char* name) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].item != nullptr && t[i].name == name) return int32_t(i);
  }
  return -1;
}

template <class T>
void NamedSlots_CollectIds(const NamedSlots<T>& t, std::vector<int32_t>& out) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].item != nullptr) out.push_back(int32_t(i));
  }
}

template <class T>
int32_t NamedSlots_CountExisting(const NamedSlots<T>& t) {
  int32_t n = 0;
  for (const NamedSlot<T>& s : t) n += s.item != nullptr ? 1 : 0;
  return n;
}

// Empties the slot; false when it held nothing.
template <class T>
bool NamedSlots_Delete(NamedSlots<T>& t, int32_t index) {
  NamedSlot<T>* slot = NamedSlots_At(t, index);
  if (slot == nullptr || slot->item == nullptr) return false;
  slot->item.reset();
  slot->name.clear();
  return true;
}
