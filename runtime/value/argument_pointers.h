// The argument list a compiled script function takes: one pointer per argument.
// Short lists live on the stack, longer ones in engine memory; either way the list
// is released when it goes out of scope, also when the call leaves by a script
// exception.
#pragma once

#include "runtime/platform/memory_manager.h"
#include "runtime/value/rvalue.h"

template <int Inline>
class ArgumentPointers {
 public:
  ArgumentPointers(RValue* args, int argc) : m_list(m_inline), m_count(argc > 0 ? argc : 0) {
    if (m_count > Inline) {
      m_list = static_cast<RValue**>(MemoryManager::Alloc(sizeof(RValue*) * size_t(m_count), __FILE__, __LINE__, false));
      if (m_list == nullptr) m_count = 0;
    }
    for (int i = 0; i < m_count; ++i) m_list[i] = &args[i];
  }
  ~ArgumentPointers() {
    if (m_list != m_inline) MemoryManager::Free(m_list);
  }
  ArgumentPointers(const ArgumentPointers&) = delete;
  ArgumentPointers& operator=(const ArgumentPointers&) = delete;

  // False when a long list could not be allocated (the call must not be made).
  bool Ready(int argc) const { return argc <= 0 || m_count == argc; }
  // The list, or null for a call without arguments.
  RValue** List() { return m_count > 0 ? m_list : nullptr; }

 private:
  RValue* m_inline[Inline];
  RValue** m_list;
  int m_count;
};
