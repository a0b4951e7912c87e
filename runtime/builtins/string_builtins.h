// The string builtin families: character-level inspection and editing, and
// formatting, splitting and joining. Positions count characters (code points)
// from 1, except in the byte builtins.
#pragma once

#include <cstddef>

#include "runtime/builtins/builtin_rows.h"
#include "runtime/builtins/builtin_support.h"

class CInstance;

// A string argument's text as a C string (it ends at its first NUL).
struct TextArg {
  const char* s;
  size_t n;
};
TextArg Text_Arg(const RValue* args, int index);

// Groups of the maths family, in registration order.
BuiltinGroup String_InspectionBuiltins();
BuiltinGroup String_EditingBuiltins();
BuiltinGroup String_FormattingBuiltins();
BuiltinGroup String_SplitJoinBuiltins();
BuiltinGroup String_HandleBuiltins();

// The placeholder formatter: "{0}", "{1}", ... in format replaced by the value
// texts; with escapes, "{{" and "}}" stand for single braces. No values: the
// format is returned as it is.
void String_FormatPlaceholders(TextBuilder* out, const char* format, const char* const* values, int count,
                               bool escapes);

// `@@string@@`: compiled string templates call it through the formatter entry.
void F_String(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
