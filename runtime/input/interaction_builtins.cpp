// The interaction family: keyboard and mouse builtins over the step state, the
// file-name dialogs this platform does not have, and the remaining simple entries.
#include "runtime/input/interaction_builtins.h"

#include "runtime/builtins/builtin_family_stubs.h"
#include "runtime/builtins/builtin_rows.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/input/input_state.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

// Shared ending of the builtins that act instead of answering: the script gets undefined as the
// return value.
void SetNothing(RValue& result) { RValue_SetUndefined(&result); }

// The three state queries differ only in the input function they ask: held, pressed or released.
// The key code goes on unchanged, with no range check at this level.
void F_KeyboardCheck(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_KeyboardCheckHeld(QkGetInt32(args, 0)));
}
void F_KeyboardCheckPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_KeyboardCheckPressed(QkGetInt32(args, 0)));
}
void F_KeyboardCheckReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_KeyboardCheckReleased(QkGetInt32(args, 0)));
}
// Not a synonym of keyboard_check: that one asks IO_KeyboardCheckHeld, this one IO_KeyboardCheck,
// so the two rows can't share a body.
void F_KeyboardCheckDirect(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_KeyboardCheck(QkGetInt32(args, 0)));
}

// Simulates a key press by feeding the input state a key down and then the typed character. No key
// up follows, so a script ends the press itself with keyboard_key_release.
void F_KeyboardKeyPress(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t key = QkGetInt32(args, 0);
  IO_KeyDownCode(key);
  // The character is the low byte of the key code. Key 65 types character 65 ('A'), and key 321
  // does too, because 321 & 0xFF is 65.
  IO_CharEventCode(key, uint32_t(key) & 0xFF);
  SetNothing(result);
}
void F_KeyboardKeyRelease(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  IO_KeyUpCode(QkGetInt32(args, 0));
  SetNothing(result);
}

// Argument 0 goes in as the first parameter of IO_SetKeyMap and argument 1 as the second; swapping
// them would reverse the mapping.
void F_KeyboardSetMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  IO_SetKeyMap(QkGetInt32(args, 0), QkGetInt32(args, 1));
  SetNothing(result);
}
// Answers with a key code, so the result is a real, unlike the bool of the check builtins.
void F_KeyboardGetMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, IO_MapKey(QkGetInt32(args, 0)));
}
// Takes no key: the whole map is reset at once, not a single mapping.
void F_KeyboardUnsetMap(RValue& result, CInstance*, CInstance*, int, RValue*) {
  IO_ResetKeyMap();
  SetNothing(result);
}
// Clears one key only; io_clear is the builtin that clears through IO_Clear.
void F_KeyboardClear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  IO_ClearKey(QkGetInt32(args, 0));
  SetNothing(result);
}

// The 0 that the mouse builtins pass last is the device. Device 0 belongs to the pointer and also
// to the first finger down, for which Touch_Begin reports button 1, so a tap answers here as a
// left click.
void F_MouseCheckButton(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_MouseCheckButton(QkGetInt32(args, 0), 0));
}
void F_MouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_MouseCheckButtonPressed(QkGetInt32(args, 0), 0));
}
void F_MouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_MouseCheckButtonReleased(QkGetInt32(args, 0), 0));
}
void F_MouseWheelUp(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetBool(result, IO_WheelUp(0)); }
void F_MouseWheelDown(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetBool(result, IO_WheelDown(0));
}
// Button -1 stands for all buttons here and is expanded before the input state is called; other
// values go on as they are.
void F_MouseClear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t button = QkGetInt32(args, 0);
  if (button == -1) {
    // Buttons count from 1 and the last one is included, so the bound is <= and index 0 is
    // skipped.
    for (int32_t b = 1; b <= kIOMouseButtons; ++b) IO_ClearMouseButton(b, 0);
  } else {
    IO_ClearMouseButton(button, 0);
  }
  SetNothing(result);
}
// Unlike keyboard_clear and mouse_clear, this takes no argument and leaves the whole job to
// IO_Clear.
void F_IoClear(RValue& result, CInstance*, CInstance*, int, RValue*) {
  IO_Clear();
  SetNothing(result);
}

// Serves rows that list from 0 to 4 arguments, which works because it never looks at args.
void F_DoesNothing(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNothing(result); }
// Gives a real 0 where F_DoesNothing would give undefined, so a script can calculate with the
// height.
void F_ReturnsZero(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetReal(result, 0); }

// No file chooser on this platform: the answer is always empty.
void F_NoFileDialog(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // An empty text is still a string, so a script can compare or join it without meeting undefined.
  // Input is cleared afterwards even though no dialog opened.
  Result_SetText(result, "");
  IO_Clear();
}

// Raises a script error with the caller's text. The second argument is converted to a bool, but
// its value changes nothing.
void F_ShowError(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = QkGetString(args, 0);
  (void)QkGetBool(args, 1);
  // The result is set before the error is raised, so it is already defined whatever way Code_Error
  // leaves.
  SetNothing(result);
  // The text is passed as an argument of "%s", not as the format, so a message such as "100%d" is
  // shown literally.
  Code_Error("%s", text);
}

// In the family's registration order, which fixes the function indices. The
// dialogs and the clipboard are not built yet and keep the not-built body.
const BuiltinRow kRows[] = {
    {"keyboard_get_numlock", F_DoesNothing, 0},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"keyboard_virtual_show", F_DoesNothing, 4},
    {"keyboard_virtual_height", F_ReturnsZero, 0},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"clipboard_has_text", Builtin_NotBuilt, -1},
    {"clipboard_get_text", Builtin_NotBuilt, -1},
    {"clipboard_set_text", Builtin_NotBuilt, -1},
    {"show_message", Builtin_NotBuilt, -1},
    {"show_question", Builtin_NotBuilt, -1},
    {"show_message_async", Builtin_NotBuilt, -1},
    {"show_question_async", Builtin_NotBuilt, -1},
    {"show_error", F_ShowError, 2},
    {"get_integer", Builtin_NotBuilt, -1},
    {"get_integer_async", Builtin_NotBuilt, -1},
    {"get_string", Builtin_NotBuilt, -1},
    {"get_string_async", Builtin_NotBuilt, -1},
    {"get_login_async", Builtin_NotBuilt, -1},
    {"get_open_filename", F_NoFileDialog, 2},
    {"get_save_filename", F_NoFileDialog, 2},
    {"get_open_filename_ext", F_NoFileDialog, 4},
    {"get_save_filename_ext", F_NoFileDialog, 4},
    {"keyboard_set_numlock", F_DoesNothing, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    {"keyboard_virtual_hide", F_DoesNothing, 0},
    {"keyboard_virtual_status", F_DoesNothing, 0},
    {"keyboard_virtual_set_position", F_DoesNothing, 2},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
};

}  // namespace

// Hands the whole table over as a single group under the family name.
void Interaction_RegisterBuiltins() {
  const BuiltinGroup groups[] = {BuiltinGroup_Of(kRows)};
  Builtin_RegisterFamily("Interaction", groups);
}
