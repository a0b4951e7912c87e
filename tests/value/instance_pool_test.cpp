// Instance memory from the instance blocks: a new instance never sees what a
// freed one left there, keeps its line alignment, and a freed one is out of
// the program's reach under the sanitizer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/platform/bucket.h"
#include "runtime/value/instance.h"

namespace {

std::vector<void*> TakeRaw(int n) {
  std::vector<void*> taken;
  for (int i = 0; i < n; ++i) taken.push_back(CInstance::operator new(sizeof(CInstance)));
  return taken;
}

TEST(InstancePool, ReusedMemoryComesBackClearedAndAligned) {
  // Written over as live instances would be, then freed.
  std::vector<void*> used = TakeRaw(5);
  for (void* p : used) std::memset(p, 0xA5, sizeof(CInstance));
  for (void* p : used) CInstance::operator delete(p);
  std::vector<void*> again = TakeRaw(5);
  for (void* p : again) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    EXPECT_EQ(std::count(bytes, bytes + sizeof(CInstance), 0), std::ptrdiff_t(sizeof(CInstance)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(CInstance), 0u);
  }
  for (void* p : again) CInstance::operator delete(p);
}

#if defined(ORV_ASAN)
TEST(InstancePool, AFreedInstanceIsPoisonedFromItsHeaderOn) {
  void* p = CInstance::operator new(sizeof(CInstance));
  CInstance::operator delete(p);
  // The object header (where a stale virtual call would look) and the fields.
  EXPECT_TRUE(Pool_IsPoisoned(p, sizeof(void*)));
  EXPECT_TRUE(Pool_IsPoisoned(static_cast<char*>(p) + sizeof(CInstance) / 2, 8));
  void* q = CInstance::operator new(sizeof(CInstance));
  EXPECT_FALSE(Pool_IsPoisoned(q, sizeof(CInstance)));
  CInstance::operator delete(q);
}
#endif

}  // namespace
