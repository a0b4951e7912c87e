// ds_lists as the engine fills them (collision queries append what they find).
// Stub until data structures land: a table of growable value arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/value/rvalue.h"

class CDS_List {
 public:
  CDS_List() = default;
  ~CDS_List();
  CDS_List(const CDS_List&) = delete;
  CDS_List& operator=(const CDS_List&) = delete;

  // Appends a copy of the value.
  void Add(const RValue* value);
  void Clear();
  // The value at a position, or null outside 0 .. count - 1.
  RValue* GetItem(int32_t position);
  int32_t GetCount() const { return int32_t(m_items.size()); }

 private:
  std::vector<RValue> m_items;
};

// The list of an index; an index that names no list raises "Data structure with
// index does not exist." and gives null.
CDS_List* DS_GetList(int32_t index);
// A new empty list; its index.
int32_t DsExt_ListCreate();
// Frees every list (shutdown).
void DsListStub_FreeAll();
