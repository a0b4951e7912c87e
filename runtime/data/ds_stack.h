// CDS_Stack: the last-in-first-out array of values behind ds_stack handles.
// Slot 0 is the bottom; the array grows by 16 slots when full.
#pragma once

#include <cstdint>

#include "runtime/data/ds_gc_proxy.h"
#include "runtime/value/rvalue.h"

class CDS_Stack {
 public:
  CDS_Stack() = default;
  virtual ~CDS_Stack();
  CDS_Stack(const CDS_Stack&) = delete;
  CDS_Stack& operator=(const CDS_Stack&) = delete;

  void Push(const RValue* value);
  // Moves the top value into *out (released first) and lowers count; false (out
  // untouched) when empty. The freed slot holds the number 0: the collector only
  // looks at the slots below count.
  bool Pop(RValue* out);
  RValue* Top() const { return count > 0 ? &items[count - 1] : nullptr; }
  // Frees every value and the array; detaches the proxy.
  void Clear();
  void CopyFrom(const CDS_Stack* source);
  void WriteToString(char** out) const;
  // False (stack unchanged) for a foreign tag or a damaged count.
  bool ReadFromString(const char* text, bool legacy);

  int32_t Size() const { return count; }

  int32_t count = 0;
  int32_t capacity = 0;
  RValue* items = nullptr;
  DS_GCProxy* gcProxy = nullptr;
};
