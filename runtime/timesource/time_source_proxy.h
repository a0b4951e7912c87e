// The collected object that keeps a time source's method-value callback alive:
// it sits in the collector's root container while its source holds it and
// marks the callable.
#pragma once

#include "runtime/value/qk_object.h"

class TSCallback_GCProxy : public QkObjectBase {
 public:
  explicit TSCallback_GCProxy(QkObjectBase *callable);
  ~TSCallback_GCProxy() override;
  bool Mark(uint32_t *markBits, int32_t bitCount) override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList *list) override;

  QkObjectBase *Callable() const { return m_callable; }
  // Leaves the root container; the collector frees it later.
  void Release();

 private:
  QkObjectBase *m_callable;
};
