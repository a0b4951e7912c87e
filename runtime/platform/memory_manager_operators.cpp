// The program's global operator new and delete, all forms, routed through the
// memory manager. The runtime is an object library, so these replace the standard
// ones in every program that links it.
#include <cstddef>
#include <new>

#include "runtime/platform/memory_manager.h"

namespace {

// A zero-byte request still gets a unique non-null pointer, as the language
// requires of operator new.
inline size_t AtLeastOne(size_t size) { return size ? size : 1; }

void* NewOrNull(size_t size) {
  void* p = MemoryManager::AllocBlock(AtLeastOne(size), true);
  if (!p) MemoryManager::OutOfMemory(size);
  return p;
}

void* NewAlignedOrNull(size_t size, std::align_val_t align) {
  return MemoryManager::AllocAligned(AtLeastOne(size), size_t(align), "operator new", 0, true);
}

// The throwing forms must not hand back null (the compiler constructs into the
// result unchecked); the failure has been reported, so they end in bad_alloc.
void* NewOrThrow(void* p) {
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(size_t size) { return NewOrThrow(NewOrNull(size)); }
void* operator new[](size_t size) { return NewOrThrow(NewOrNull(size)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewOrNull(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewOrNull(size); }

void* operator new(size_t size, std::align_val_t align) { return NewOrThrow(NewAlignedOrNull(size, align)); }
void* operator new[](size_t size, std::align_val_t align) { return NewOrThrow(NewAlignedOrNull(size, align)); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return NewAlignedOrNull(size, align);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return NewAlignedOrNull(size, align);
}

void operator delete(void* p) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p) noexcept { MemoryManager::Free(p); }
void operator delete(void* p, size_t) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p, size_t) noexcept { MemoryManager::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MemoryManager::Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { MemoryManager::Free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { MemoryManager::Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { MemoryManager::Free(p); }
