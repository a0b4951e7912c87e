// Object events run by hand, native-library calls, debug messages, the debug
// overlay switches and debug commands: the builtins of the miscellaneous family
// that Event_Inherited and the message printer belong to.
#pragma once

#include "runtime/builtins/builtin_rows.h"

class CInstance;

// Runs the parent object's version of the running event (compiled object
// events call it directly).
void Event_Inherited(CInstance* self, CInstance* other);

// Prints a debug message: the console (and with it the "-debugoutput" file),
// long texts in pieces, and the debugger's timeline when it records.
void DebugMessage_Print(const char* text);

BuiltinGroup Event_Builtins();
// external_define, external_call, external_free (not registered in store builds).
BuiltinGroup Event_ExternalBuiltins();
BuiltinGroup Debug_Builtins();
