// The script interface of rollback games: 20 functions and 6 read-only
// variables. Most check when they may be called, convert their arguments and
// store a setting or forward to the game, players, inputs or session.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Rollback_Builtins();
