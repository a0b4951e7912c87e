// Moved: variable ids and name lookup live in variable_ids.h (builtin variables
// in builtin_variables.h). Kept only for callers that still include this name.
#pragma once

#include "runtime/script/builtin_variables.h"
#include "runtime/script/variable_ids.h"
