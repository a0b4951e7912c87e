// Calendar dates for scripts: creating, validating, shifting, splitting into
// fields, measuring spans, comparing and printing date values, and the
// time-zone setting. Builtins of the miscellaneous family.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Date_Builtins();
