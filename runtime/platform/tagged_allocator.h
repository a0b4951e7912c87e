// A standard-library allocator over the engine's memory manager that files its
// blocks under a memory tag (the source name the memory reports group by).
// The tag comes from a type with a static `kTag`. Running out of memory throws
// std::bad_alloc, as containers expect.
#pragma once

#include <cstddef>
#include <new>

#include "runtime/platform/memory_manager.h"

template <class T, class Tag>
class TaggedAllocator {
 public:
  using value_type = T;
  template <class U>
  struct rebind {
    using other = TaggedAllocator<U, Tag>;
  };

  TaggedAllocator() = default;
  template <class U>
  TaggedAllocator(const TaggedAllocator<U, Tag>&) {}

  T* allocate(size_t count) {
    void* block = MemoryManager::Alloc(count * sizeof(T), Tag::kTag, __LINE__, false);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) { MemoryManager::Free(block); }

  template <class U>
  bool operator==(const TaggedAllocator<U, Tag>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const TaggedAllocator<U, Tag>&) const {
    return false;
  }
};
