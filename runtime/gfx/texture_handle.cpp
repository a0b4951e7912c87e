/*
 * Sorts the numbers scripts hold into ids and page entry addresses by checking them against two
 * registries: a vector of data-entry addresses, put in order by the first search after an
 * addition, and a map of run-time ranges. An address is read only after one of them has matched
 * it. Neither registry owns the records, so an owner must have them forgotten before it releases
 * them.
 */
#include "runtime/gfx/texture_handle.h"

#include <algorithm>
#include <map>
#include <vector>

#include "runtime/gfx/texture_table.h"

namespace {

// Game-data entries, sorted once they are looked up (the chunk lists them in
// any order); run-time ranges keyed by their first record.
std::vector<uintptr_t> s_data;
bool s_dataSorted = true;
std::map<uintptr_t, size_t> s_ranges;

bool IsDataEntry(uintptr_t address) {
  if (!s_dataSorted) {
    std::sort(s_data.begin(), s_data.end());
    s_dataSorted = true;
  }
  return std::binary_search(s_data.begin(), s_data.end(), address);
}

bool IsRunTimeEntry(uintptr_t address) {
  // upper_bound finds the first range that starts past the address, so the one before it is the
  // sole candidate. With 3 records from A, record 2 passes, record 3 fails on 3 < 3, and an
  // address inside a record fails on the remainder.
  auto it = s_ranges.upper_bound(address);
  if (it == s_ranges.begin()) return false;
  --it;
  const uintptr_t offset = address - it->first;
  return offset % sizeof(TPageEntry) == 0 && offset / sizeof(TPageEntry) < it->second;
}

bool IsId(intptr_t value) { return value == 0 || value == -1 || (value > 0 && value < GR_Texture_Count()); }

}  // namespace

void TextureHandle_AddDataEntry(const TPageEntry* entry) {
  s_data.push_back(reinterpret_cast<uintptr_t>(entry));
  s_dataSorted = false;
}

void TextureHandle_ForgetData() {
  s_data.clear();
  s_data.shrink_to_fit();
  s_dataSorted = true;
}

size_t TextureHandle_DataEntryCount() { return s_data.size(); }

const TPageEntry* TextureHandle_DataEntry(size_t index) {
  return index < s_data.size() ? reinterpret_cast<const TPageEntry*>(s_data[index]) : nullptr;
}

void TextureHandle_TrackEntries(const TPageEntry* first, size_t count) {
  if (first == nullptr || count == 0) return;
  // Tracking the same first address again replaces its count.
  s_ranges[reinterpret_cast<uintptr_t>(first)] = count;
}

void TextureHandle_ForgetEntries(const TPageEntry* first) { s_ranges.erase(reinterpret_cast<uintptr_t>(first)); }

const TPageEntry* TextureHandle_Entry(intptr_t value) {
  if (IsId(value)) return nullptr;
  const auto address = static_cast<uintptr_t>(value);
  if (!IsDataEntry(address) && !IsRunTimeEntry(address)) return nullptr;
  return reinterpret_cast<const TPageEntry*>(address);
}

int32_t TextureHandle_Id(intptr_t value) {
  if (IsId(value)) return int32_t(value);
  const TPageEntry* entry = TextureHandle_Entry(value);
  return entry != nullptr ? entry->texture : -1;
}
