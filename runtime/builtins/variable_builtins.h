// Variables by name or id (globals, struct and instance members, static
// structs), iteration over a struct's members, deep copies of values and the
// collector's switches.
#pragma once

#include <cstdint>

#include "runtime/builtins/builtin_rows.h"

class QkObjectBase;

// Deep copy of value into out at depth (below 0 shares references; each level
// of depth copies one more level of arrays and structs). Shared references and
// cycles come out shared and cyclic; methods bound to copied structs are bound
// to the copies.
void Variable_Clone(RValue* out, const RValue* value, int32_t depth);
// Gives destination a clone (at depth) of every variable of source, then binds
// methods bound to copied structs to the copies. Used by instance copies.
void Object_CloneVariables(QkObjectBase* destination, QkObjectBase* source, int32_t depth);

BuiltinGroup Variable_Builtins();
BuiltinGroup Variable_CloneBuiltins();
BuiltinGroup Variable_CollectorBuiltins();
