// Weak stand-ins for the event dispatch and instance destruction that rooms and
// layers call; the run loop's definitions replace them when they are linked in.
#include "runtime/run/event.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance.h"

// Stub: no dispatch.
__attribute__((weak)) bool Instance_PerformEvent(CInstance*, CInstance*, int32_t, int32_t) { return false; }
// Stub: marks the instance as destroyed once.
__attribute__((weak)) void Instance_Destroy(CInstance* instance) {
  if (instance == nullptr || (instance->i_flags & INSTANCE_FLAG_DESTROYING) != 0) return;
  instance->i_flags |= INSTANCE_FLAG_DESTROYING | INSTANCE_FLAG_MARKED;
}
