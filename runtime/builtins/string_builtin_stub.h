// The `@@string@@` builtin that compiled string formatting calls directly. Stub
// until the text builtins land: it says it is not built yet and yields undefined.
#pragma once

#include "runtime/value/rvalue.h"

class CInstance;

void F_String(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
