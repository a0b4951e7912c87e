/*
 * Gives scripts three builtins over the platform clipboard functions, which hold the text
 * themselves; nothing is kept here. Each builtin converts between script values and plain text,
 * and the table at the end hands them to the family that registers them.
 */
#include "runtime/builtins/clipboard_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/clipboard.h"
#include "runtime/script/arguments.h"

namespace {

void F_ClipboardHasText(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetBool(result, Clipboard_HasText());
}
void F_ClipboardSetText(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Clipboard_SetText(QkGetString(args, 0));
  // Setting reports no success or failure to the script.
  RValue_SetUndefined(&result);
}
void F_ClipboardGetText(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetText(result, Clipboard_GetText());
}

const BuiltinRow kRows[] = {
    {"clipboard_has_text", F_ClipboardHasText, 0},
    {"clipboard_set_text", F_ClipboardSetText, 1},
    {"clipboard_get_text", F_ClipboardGetText, 0},
};

}  // namespace

BuiltinGroup Clipboard_Builtins() { return BuiltinGroup_Of(kRows); }
