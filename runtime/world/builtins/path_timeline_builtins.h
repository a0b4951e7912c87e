// The path and time-line builtins of the resource family, as row groups for its
// registrar.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Path_Builtins();
BuiltinGroup TimeLine_Builtins();
