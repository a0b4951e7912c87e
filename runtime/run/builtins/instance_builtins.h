// Instance builtins: find, count, create, copy, change and destroy the instances
// of the running room, and the entry points compiled code calls directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/builtins/builtin_rows.h"

class CInstance;
class QkObjectBase;
struct RValue;

// The family's rows, in registration order.
extern const BuiltinRow kInstanceBuiltins[];
extern const size_t kInstanceBuiltinCount;

// -2: other is present and live; -1: self; anything else: the instance count of
// the target is not zero.
bool Instance_Exists(CInstance* self, CInstance* other, int32_t target);
// instance_destroy over value pointers: (target, run destroy event), each optional.
void Instance_DestroyFromArgs(CInstance* self, CInstance* other, int argc, RValue** args);
// Destroys every instance of the target (live or not) with Instance_DestroyOne.
void Instance_DestroyMatching(CInstance* self, CInstance* other, int32_t target, bool runDestroyEvent, bool force);
// Destroys one instance: once, with its Destroy event or only its Clean Up;
// rollback-managed instances are left for the session unless forced.
void Instance_DestroyOne(CInstance* instance, bool runDestroyEvent, bool force);
