// The font-table builtins: whether a font exists, its name and face settings,
// the anti-alias switch's state, and replacing or deleting a font.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The Resource family's rows after Font_Builtins().
BuiltinGroup Font_TableBuiltins();
