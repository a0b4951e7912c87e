// The JSON builtins of the "File.." family.
#pragma once

#include "runtime/value/rvalue.h"

class CInstance;

void F_JsonEncode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonDecode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (value [, pretty [, replacer]]): the value's JSON text.
void F_JsonStringify(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (text [, reviver [, keep strings]]): the value of the text.
void F_JsonParse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// ([on]): with an argument, turns strict parsing on or off (text after a
// complete value is then an error or ignored); the switch's state afterwards.
