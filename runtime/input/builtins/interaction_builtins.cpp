// The interaction family: keyboard and mouse builtins over the step state, the
// modal and asynchronous dialogs, the file-name dialogs this
// platform does not have, and the remaining simple entries.
#include "runtime/input/builtins/interaction_builtins.h"

#include <cstdlib>
#include <string>

#include "runtime/builtins/builtin_rows.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/input/builtins/gesture_builtins.h"
#include "runtime/input/input_query.h"
#include "runtime/input/input_state.h"
#include "runtime/input/modal_dialog_hooks.h"
#include "runtime/platform/console.h"
#include "runtime/input/dialog_requests.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/views.h"
#include "runtime/run/high_score.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/text/text_draw.h"
#include "runtime/text/text_lines.h"

namespace {

void SetNothing(RValue& result) { RValue_SetUndefined(&result); }

// The step state's key tests answer the numbers 1 and 0.
void F_KeyboardCheck(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, IO_KeyboardCheckHeld(QkGetInt32(args, 0)) ? 1 : 0);
}
void F_KeyboardCheckPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, IO_KeyboardCheckPressed(QkGetInt32(args, 0)) ? 1 : 0);
}
void F_KeyboardCheckReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, IO_KeyboardCheckReleased(QkGetInt32(args, 0)) ? 1 : 0);
}
void F_KeyboardCheckDirect(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_KeyboardCheck(QkGetInt32(args, 0)));
}

void F_KeyboardKeyPress(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t key = QkGetInt32(args, 0);
  IO_KeyDownCode(key);
  IO_CharEventCode(key, uint32_t(key) & 0xFF);
  SetNothing(result);
}
void F_KeyboardKeyRelease(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  IO_KeyUpCode(QkGetInt32(args, 0));
  SetNothing(result);
}

void F_KeyboardSetMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  IO_SetKeyMap(QkGetInt32(args, 0), QkGetInt32(args, 1));
  SetNothing(result);
}
void F_KeyboardGetMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, IO_MapKey(QkGetInt32(args, 0)));
}
void F_KeyboardUnsetMap(RValue& result, CInstance*, CInstance*, int, RValue*) {
  IO_ResetKeyMap();
  SetNothing(result);
}
void F_KeyboardClear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  IO_ClearKey(QkGetInt32(args, 0));
  SetNothing(result);
}

void F_MouseCheckButton(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_MouseCheckButton(QkGetInt32(args, 0), 0));
}
void F_MouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_MouseCheckButtonPressed(QkGetInt32(args, 0), 0));
}
void F_MouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_MouseCheckButtonReleased(QkGetInt32(args, 0), 0));
}
// The wheel, like the key states, answers the numbers 1 and 0.
void F_MouseWheelUp(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetReal(result, IO_WheelUp(0) ? 1 : 0);
}
void F_MouseWheelDown(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetReal(result, IO_WheelDown(0) ? 1 : 0);
}
void F_MouseClear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t button = QkGetInt32(args, 0);
  if (button == -1) {
    for (int32_t b = 1; b <= kIOMouseButtons; ++b) IO_ClearMouseButton(b, 0);
  } else {
    IO_ClearMouseButton(button, 0);
  }
  SetNothing(result);
}
void F_IoClear(RValue& result, CInstance*, CInstance*, int, RValue*) {
  IO_Clear();
  SetNothing(result);
}

// ---- Dialogs ----

// The title of every dialog: the game's display name when the family registered.
std::string s_caption;

constexpr size_t kInputFieldMax = 8193;

// Any value, as text.
std::string ArgumentText(RValue* args, int index) {
  TextBuilder text(16);
  text.AppendValueText(&args[index]);
  return std::string(text.Data(), text.Length());
}

// The debugger's timeline shows that the game waits in a dialog.
void PostModalDialogEvent() {
  if (Debug_IsConnected()) Run_DebuggerEvent("Show modal dialog");
}

void F_ShowMessage(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  {
    PostModalDialogEvent();
    ModalDialogScope modal;
    ShowMessage(s_caption.c_str(), ArgumentText(args, 0).c_str());
  }
  IO_Clear();
  SetNothing(result);
}
void F_ShowQuestion(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int answer = 0;
  {
    PostModalDialogEvent();
    ModalDialogScope modal;
    answer = Dialog_ShowQuestionModal(s_caption.c_str(), ArgumentText(args, 0).c_str()) != 0 ? 1 : 0;
  }
  IO_Clear();
  Result_SetReal(result, answer);
}
// The text-input box's answer, the field starting with the default text.
std::string AskModal(RValue* args) {
  const char* prompt = QkGetString(args, 0);
  std::string defaultText = ArgumentText(args, 1);
  if (defaultText.size() > kInputFieldMax) defaultText.resize(kInputFieldMax);
  std::string answer;
  {
    ModalDialogScope modal;
    answer = Dialog_GetStringModal(s_caption.c_str(), prompt, defaultText.c_str()).text;
  }
  IO_Clear();
  return answer;
}
void F_GetString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetText(result, AskModal(args).c_str());
}
void F_GetInteger(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, std::atof(AskModal(args).c_str()));
}

void F_ShowMessageAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t id = InputQuery_RequestMessage(s_caption.c_str(), ArgumentText(args, 0).c_str());
  IO_Clear();
  Result_SetReal(result, id);
}
void F_ShowQuestionAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t id = InputQuery_RequestQuestion(s_caption.c_str(), ArgumentText(args, 0).c_str());
  IO_Clear();
  Result_SetReal(result, id);
}
void F_GetInputAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const std::string prompt = QkGetString(args, 0);
  const std::string defaultText = ArgumentText(args, 1);
  Result_SetReal(result, InputQuery_RequestInput(s_caption.c_str(), prompt.c_str(), defaultText.c_str()));
}
void F_GetLoginAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const std::string userName = QkGetString(args, 0);
  const std::string password = QkGetString(args, 1);
  Result_SetReal(result, InputQuery_RequestLogin(userName.c_str(), password.c_str()));
}

void F_DoesNothing(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNothing(result); }
void F_ReturnsZero(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetReal(result, 0); }

// No file chooser on this platform: the answer is always empty.
void F_NoFileDialog(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetText(result, "");
  IO_Clear();
}

void F_ShowError(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = QkGetString(args, 0);
  (void)QkGetBool(args, 1);
  SetNothing(result);
  Code_Error("%s", text);
  // Swallowed: the game goes on, and the debugger's timeline says so.
  if (g_CodeErrorSwallow) Run_DebuggerEvent("Show error");
}

void F_ShowInfo(RValue& result, CInstance*, CInstance*, int, RValue*) {
  g_Console->Output("show_info(str) not supported\n");
  IO_Clear();
  SetNothing(result);
}
// Capturing input is a browser's concern; a desktop window always has it.
void F_BrowserInputCapture(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNothing(result); }
void F_LoadInfo(RValue& result, CInstance*, CInstance*, int, RValue*) {
  g_Console->Output("load_info(str) not supported\n");
  Result_SetReal(result, 0);
}

// ---- High scores ----

// The file is read once, by the first high-score builtin that needs the table.
bool s_highScoresLoaded = false;

void EnsureHighScoresLoaded() {
  if (s_highScoresLoaded) return;
  s_highScoresLoaded = true;
  HighScore_Load();
}

void F_HighscoreClear(RValue& result, CInstance*, CInstance*, int, RValue*) {
  s_highScoresLoaded = true;
  HighScore_Clear();
  SetNothing(result);
}
void F_HighscoreAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  EnsureHighScoresLoaded();
  const std::string name = QkGetString(args, 0);
  HighScore_Add(name.c_str(), QkGetInt32(args, 1));
  SetNothing(result);
}
void F_HighscoreValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  EnsureHighScoresLoaded();
  Result_SetReal(result, HighScore_Value(QkGetInt32(args, 0)));
}
void F_HighscoreName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  EnsureHighScoresLoaded();
  Result_SetText(result, HighScore_Name(QkGetInt32(args, 0)).c_str());
}
// Names at x1, scores right-aligned at x2, ten rows spread over y1..y2.
void F_DrawHighscore(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  EnsureHighScoresLoaded();
  const int32_t x1 = QkGetInt32(args, 0), y1 = QkGetInt32(args, 1);
  const int32_t x2 = QkGetInt32(args, 2), y2 = QkGetInt32(args, 3);
  // In 64 bits: the span of two far-apart rows does not fit 32.
  const int64_t step = (int64_t(y2) - int64_t(y1)) / kHighScorePlaces;
  int64_t y = y1;
  for (int32_t place = 1; place <= kHighScorePlaces; ++place, y += step) {
    GR_Text_Draw(HighScore_Name(place).c_str(), -1, -1, float(x1), float(y));
    const std::string score = std::to_string(HighScore_Value(place));
    GR_Text_Draw(score.c_str(), -1, -1, float(x2 - GR_Text_Width(score.c_str(), -1, 0.0f)), float(y));
  }
  SetNothing(result);
}

// In the family's registration order, which fixes the function indices.
const BuiltinRow kRows[] = {
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_ShowInfo, 0},
    {"load_info", F_LoadInfo, 1},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
    {"get_integer", F_GetInteger, 2},
    {"get_integer_async", F_GetInputAsync, 2},
    {"get_string", F_GetString, 2},
    {"get_string_async", F_GetInputAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"get_open_filename", F_NoFileDialog, 2},
    {"get_save_filename", F_NoFileDialog, 2},
    {"get_open_filename_ext", F_NoFileDialog, 4},
    {"get_save_filename_ext", F_NoFileDialog, 4},
    {"keyboard_get_numlock", F_DoesNothing, 0},
    {"keyboard_set_numlock", F_DoesNothing, 1},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    {"keyboard_virtual_show", F_DoesNothing, 4},
    {"keyboard_virtual_hide", F_DoesNothing, 0},
    {"keyboard_virtual_status", F_DoesNothing, 0},
    {"keyboard_virtual_height", F_ReturnsZero, 0},
    {"keyboard_virtual_set_position", F_DoesNothing, 2},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0},
    {"browser_input_capture", F_BrowserInputCapture, 1},
};

}  // namespace

// ---- The device-mouse rows of the "Orvo.." family ----

bool g_IODoubleClickEnabled = false;

void F_DeviceMouseCheckButton(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_MouseCheckButton(QkGetInt32(args, 1), QkGetInt32(args, 0)));
}
void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_MouseCheckButtonPressed(QkGetInt32(args, 1), QkGetInt32(args, 0)));
}
void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, IO_MouseCheckButtonReleased(QkGetInt32(args, 1), QkGetInt32(args, 0)));
}
void F_DeviceMouseX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, Window_DeviceMouseRoomX(QkGetInt32(args, 0)));
}
void F_DeviceMouseY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, Window_DeviceMouseRoomY(QkGetInt32(args, 0)));
}
void F_DeviceMouseDbclickEnable(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc > 0) g_IODoubleClickEnabled = QkGetBool(args, 0);
  SetNothing(result);
}

void Interaction_RegisterBuiltins() {
  s_caption = g_GameHeader.displayName != nullptr ? g_GameHeader.displayName : "";
  // The gesture thresholds come last.
  const BuiltinGroup groups[] = {BuiltinGroup_Of(kRows), Gesture_Builtins()};
  Builtin_RegisterFamily("Interaction", groups);
}
