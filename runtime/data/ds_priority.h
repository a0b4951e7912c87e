// CDS_Priority: unordered (value, priority) pairs behind ds_priority handles,
// kept in two parallel arrays. The minimum and maximum are found by a linear
// scan with RValue_Compare, so priorities may be any values; ties go to the pair
// added first. A removal moves the last pair into the hole.
#pragma once

#include <cstdint>

#include "runtime/data/ds_gc_proxy.h"
#include "runtime/value/rvalue.h"

class CDS_Priority {
 public:
  CDS_Priority() = default;
  virtual ~CDS_Priority();
  CDS_Priority(const CDS_Priority&) = delete;
  CDS_Priority& operator=(const CDS_Priority&) = delete;

  void Add(const RValue* value, const RValue* priority);
  // The first pair whose value is equal gets the new priority; nothing when none.
  void ChangePriority(const RValue* value, const RValue* priority);
  // The priority of the first pair whose value is equal, or null.
  const RValue* FindPriority(const RValue* value) const;
  // Removes the first pair whose value is equal.
  void DeleteValue(const RValue* value);
  // Index of the minimum / maximum pair, -1 when empty.
  int32_t FindMin() const;
  int32_t FindMax() const;
  // Moves the pair's value into *out (released first) and removes the pair.
  void RemoveAt(int32_t index, RValue* out);
  void Clear();
  void CopyFrom(const CDS_Priority* source);
  void WriteToString(char** out) const;
  bool ReadFromString(const char* text, bool legacy);

  int32_t Size() const { return count; }

  int32_t count = 0;
  int32_t valueCapacity = 0;
  RValue* values = nullptr;
  int32_t priorityCapacity = 0;
  RValue* priorities = nullptr;
  DS_GCProxy* gcProxy = nullptr;

 private:
  int32_t FindValue(const RValue* value) const;
};
