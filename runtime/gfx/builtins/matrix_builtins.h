// Matrix builtins: the back end's view, projection and world matrices, matrix
// builders, products, inverses and vertex transforms, and a script-side stack.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Matrix_Builtins();
// The stack back to depth 0 with the identity at its base (registration).
void MatrixStack_Reset();
