// The script interface of time sources: creating, controlling and querying
// them, call_later and call_cancel, and the tempo conversions.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The "time_source" reference tag scripts hold sources by.
constexpr int32_t kTimeSourceRefTag = 0x08000005;

BuiltinGroup TimeSource_Builtins();
