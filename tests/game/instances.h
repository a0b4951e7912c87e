// The instances of an object in the runtime's instance order (that of `with`,
// newest first), for tests that look at what a piece of game code made.
#pragma once

#include <cstdint>
#include <vector>

#include "game/kwl/kwl.h"

namespace gametest {

inline std::vector<CInstance*> InstancesOf(int32_t object) {
  std::vector<CInstance*> out;
  kwl::Frame frame("test", nullptr, nullptr);
  kwl::With(kwl::ObjectRef(object), [&](CInstance* i) {
    out.push_back(i);
    return true;
  });
  return out;
}

}  // namespace gametest
