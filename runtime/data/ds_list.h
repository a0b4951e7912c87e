// CDS_List: the growable array of values behind ds_list handles. The engine
// fills lists too (the JSON decoder, collision queries ending in "_list").
//
// A stored value may carry the nested-structure marks (bit 31 map, bit 30 list);
// clearing or destroying the list then destroys the nested structure as well.
// Slots from count to capacity - 1 hold the number 0.
#pragma once

#include <cstdint>

#include "runtime/data/ds_gc_proxy.h"
#include "runtime/value/rvalue.h"

class CDS_List {
 public:
  CDS_List() = default;
  virtual ~CDS_List();
  CDS_List(const CDS_List&) = delete;
  CDS_List& operator=(const CDS_List&) = delete;

  // Appends a copy (the kind word, marks included, as given).
  void Add(const RValue* value);
  // Empties the list (holding "DsMutex"), destroying marked nested structures;
  // keeps the slot array.
  void Clear();
  // The slot at a position, or null outside 0 .. count - 1.
  RValue* GetItem(int32_t position) const {
    return position >= 0 && position < count ? &items[position] : nullptr;
  }
  // Position count appends; outside 0 .. count does nothing.
  void Insert(int32_t position, const RValue* value);
  // A negative position raises "DS_LIST index is negative (%d)\n"; a position past
  // the end extends the list with zeros. oldOut (when given) receives a copy of
  // what the slot held.
  void Set(int32_t position, const RValue* value, RValue* oldOut);
  // Outside 0 .. count - 1 raises the out-of-bounds error.
  void Replace(int32_t position, const RValue* value);
  // Outside 0 .. count - 1 does nothing.
  void Delete(int32_t position);
  // First position holding an equal value (data-structure epsilon), or -1.
  int32_t FindIndex(const RValue* value) const;
  void Sort(bool ascending);
  // count * 8 random swaps (engine generator).
  void Shuffle();
  // This list becomes a shallow copy (marks included) of the source.
  void CopyFrom(const CDS_List* source);

  // Text encoding: *out a new memory-manager text (null for an empty stream).
  void WriteToString(char** out) const;
  // False (list unchanged) for a foreign tag or a damaged text.
  bool ReadFromString(const char* text, bool legacy);

  int32_t Size() const { return count; }

  int32_t count = 0;
  int32_t capacity = 0;
  RValue* items = nullptr;
  uint32_t destroySerial = 0;
  DS_GCProxy* gcProxy = nullptr;

 private:
  bool EnsureCapacity(int64_t needed, int64_t grownTo);
  void StoreAt(int32_t position, const RValue* value);
};
