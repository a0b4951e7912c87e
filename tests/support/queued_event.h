// Test helper: runs the queued asynchronous request `id` as the event pass
// would and tells what its event said, as "kind filename id N http N status N";
// "<none>" when no such request is queued.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/data/ds_event_maps.h"
#include "runtime/platform/async_requests.h"

namespace testsupport {

inline std::string QueuedEventText(int32_t id) {
  std::string seen = "<none>";
  Http_WithQueued(
      id,
      [](HTTP_REQ_CONTEXT* e, void* out) {
        int32_t map = -1;
        const int32_t kind = e->process(e, e->userData, &map);
        *static_cast<std::string*>(out) =
            std::to_string(kind) + " " + DsMap_GetString(map, "filename") + " id " +
            std::to_string(int(DsMap_GetReal(map, "id"))) + " http " +
            std::to_string(int(DsMap_GetReal(map, "http_status"))) + " status " +
            std::to_string(int(DsMap_GetReal(map, "status")));
      },
      &seen);
  return seen;
}

}  // namespace testsupport
