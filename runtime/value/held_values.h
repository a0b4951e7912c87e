// What a builtin keeps across a call that may raise a script error (Code_Error
// leaves by an exception): value copies and scratch lists, released when the
// scope is left either way. Owner-stack pushes have GCOwnerScope (gc.h).
#pragma once

#include <cstddef>
#include <type_traits>

#include "runtime/platform/memory_manager.h"
#include "runtime/value/rvalue.h"

// N values, undefined at first, released at the end of the scope.
template <int N>
class HeldValues {
 public:
  HeldValues() {
    for (RValue& v : m_values) RValue_SetUndefined(&v);
  }
  ~HeldValues() {
    for (RValue& v : m_values) RValue_Free(&v);
  }
  HeldValues(const HeldValues&) = delete;
  HeldValues& operator=(const HeldValues&) = delete;
  RValue& operator[](int i) { return m_values[i]; }
  // The values as an argument list.
  RValue* Values() { return m_values; }

 private:
  RValue m_values[N];
};

// A list of n plain elements: on the stack up to Inline, else in engine memory.
template <typename T, int Inline>
class ScratchList {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  explicit ScratchList(size_t n) : m_data(m_inline), m_count(n) {
    if (n > size_t(Inline)) {
      m_data = static_cast<T*>(MemoryManager::Alloc(sizeof(T) * n, __FILE__, __LINE__, true));
      if (m_data == nullptr) m_count = 0;
    }
  }
  ~ScratchList() {
    if (m_data != m_inline) MemoryManager::Free(m_data);
  }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;

  // False when a long list could not be allocated (reported by the allocator).
  bool Ready(size_t n) const { return m_count == n; }
  T* Data() { return m_data; }
  T& operator[](size_t i) { return m_data[i]; }

 private:
  T m_inline[Inline];
  T* m_data;
  size_t m_count;
};
