// room_get_info: a room (its asset, or with the live option its running or kept
// copy) as a tree of plain structs and arrays: settings, views, layers with their
// effects and elements, and the instance-creation list. Registered by the
// resource family.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Room_InfoBuiltins();
