// Walking the running room's instances the way scripts do, by rising positions
// (`with (all)`, writes to every instance), against following the list's own links
// in the same run: what the position interface costs per instance.
#include <cstdint>
#include <cstdio>

#include "harness.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/room.h"

namespace {

void Run(int count) {
  CRoom room;
  g_RunRoom = &room;
  for (int i = 0; i < count; ++i) room.active.Append(new CInstance(0, 0, 100001 + i, -1, false));
  int64_t byPosition = 0, byLink = 0;
  const double positionNs = bench::ns_per_op(
      [&] {
        for (int32_t i = 0; CInstance* instance = Room_GetActiveInstance(i); ++i) byPosition += instance->i_id;
      },
      count);
  const double linkNs = bench::ns_per_op(
      [&] {
        for (CInstance* instance = room.active.head; instance != nullptr; instance = instance->i_roomnext) {
          byLink += instance->i_id;
        }
      },
      count);
  bench::keep(byPosition);
  bench::keep(byLink);
  char what[64];
  std::snprintf(what, sizeof what, "walk by position, %d instances", count);
  bench::report(what, positionNs, "walk by link", linkNs);
  g_RunRoom = nullptr;
}

}  // namespace

int main() {
  for (int count : {1000, 10000, 100000}) Run(count);
  return 0;
}
