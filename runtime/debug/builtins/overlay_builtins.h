// The debug-overlay builtins: ref_create, the dbg_* family that builds
// script-made debug views, and the two queries of whether the overlay uses
// the mouse or the keyboard. Registered at the end of the graphics family.
#pragma once

#include "runtime/builtins/builtin_rows.h"

class CInstance;

BuiltinGroup DebugOverlay_Builtins();
// ref_create (its own file).
void F_RefCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
