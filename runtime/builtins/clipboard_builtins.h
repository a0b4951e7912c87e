// The clipboard for scripts: the cached text of the "CLIPBOARD" selection, set,
// read and tested. Builtins of the miscellaneous family.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Clipboard_Builtins();
