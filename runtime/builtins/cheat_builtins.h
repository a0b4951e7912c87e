// is_cheating: whether the runner has found the game tampered with.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Cheat_Builtins();
