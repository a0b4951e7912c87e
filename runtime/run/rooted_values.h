// The collected object through which an engine record that the collector does
// not know (a layer, a camera) keeps its function-valued fields alive: it sits
// in the collector's root container from its making until the record lets it
// go, and marks the fields while the record holds it.
#pragma once

#include "runtime/value/qk_object.h"

class RootedValues : public QkObjectBase {
 public:
  static constexpr int kCount = 3;

  // `values`: the record's fields; `backLink`: the record's pointer to its
  // proxy, cleared when the proxy goes first (at shutdown).
  RootedValues(RValue* const (&values)[kCount], RootedValues** backLink);
  ~RootedValues() override;
  RootedValues(const RootedValues&) = delete;
  RootedValues& operator=(const RootedValues&) = delete;

  bool Mark(uint32_t* markBits, int32_t bitCount) override;
  void ClearWeakRefs() override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;

  // Forgets the record and leaves the root container; the collector frees it.
  void Detach();

 private:
  RValue* m_values[kCount];
  RootedValues** m_backLink;
};
