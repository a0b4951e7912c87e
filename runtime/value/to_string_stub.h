// The script string form of a value. Stub until object semantics and conversions
// land: numbers in their shortest round-trip form, strings as they are, structs
// through a callable "toString" member, other kinds by their builtin text form.
#pragma once

#include "runtime/value/rvalue.h"

// out (whose old value is released) becomes the string form; false when the
// value has none (a struct without a callable "toString").
bool JS_ToString(RValue* out, const RValue* value);
