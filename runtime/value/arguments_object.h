// The "Arguments" object an interpreted function call is run with: a plain
// struct of class "Arguments" holding the number of arguments passed ("length"),
// the function called ("callee", unless left out) and an element store, a
// generic object in the struct's internal slot 1 whose slots are the arguments,
// padded with undefined to the function's declared count. A digit name below the
// store's count reads an element; other names read the struct's own members.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

// A new "Arguments" object for argc values (counted copies) padded to length;
// callee null leaves "callee" out. Null when it could not be made.
QkObjectBase* Arguments_Create(QkObjectBase* callee, int argc, const RValue* args, int32_t length);
// Frees an object made above and its element store (the call that made it is over).
void Arguments_Release(QkObjectBase* arguments);
// Get-own-property hook of "Arguments" objects (a plain copy, as every hook gives).
void Arguments_GetOwnPropertyHook(QkObjectBase* object, RValue* out, const char* name);
