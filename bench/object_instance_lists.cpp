// An object's instance lists under churn: instances of a child object joining and
// then leaving in random order (bullets that die wherever they are), against the
// same membership kept in a hash set, measured in the same run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <unordered_set>
#include <vector>

#include "harness.h"
#include "runtime/value/object_def.h"

namespace {

void Run(int count) {
  CObjectDef parent(0), child(1);
  child.m_parent = &parent;
  std::vector<CInstance*> order;
  for (int i = 0; i < count; ++i) order.push_back(reinterpret_cast<CInstance*>(uintptr_t(64) * uintptr_t(i + 1)));
  std::vector<CInstance*> leaving = order;
  std::shuffle(leaving.begin(), leaving.end(), std::mt19937(7));
  const double listNs = bench::ns_per_op(
      [&] {
        for (CInstance* i : order) child.AddInstance(i);
        for (CInstance* i : leaving) child.RemoveInstance(i);
      },
      count, 3);
  // The same memberships: the child's own and all-instances lists and the parent's.
  std::unordered_set<CInstance*> own, all, parentAll;
  const double setNs = bench::ns_per_op(
      [&] {
        for (CInstance* i : order) {
          own.insert(i);
          all.insert(i);
          parentAll.insert(i);
        }
        for (CInstance* i : leaving) {
          own.erase(i);
          all.erase(i);
          parentAll.erase(i);
        }
      },
      count, 3);
  char what[64];
  std::snprintf(what, sizeof what, "join + leave, %d instances", count);
  bench::report(what, listNs, "hash sets", setNs);
}

}  // namespace

int main() {
  for (int count : {1000, 10000, 50000}) Run(count);
  return 0;
}
