// The json_stringify builtin as the last-chance exception handler uses it. Stub
// until the JSON builtins land: numbers, strings, bools, undefined/null, arrays,
// and of structs only the members of runtime error structs ("message",
// "longMessage", "script", "line", "stacktrace"), since member names cannot be
// listed yet.
#pragma once

#include "runtime/value/rvalue.h"

class CInstance;

// args: (value, pretty flag); result: the JSON text as a string.
void F_JsonStringify(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
