// Scripts and builtins called indirectly: script_exists, script_get_name,
// script_execute and script_execute_ext (the resource family's script group).
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Script_CallBuiltins();
