// The keyboard, mouse and gamepad builtins as scripts call them.
#include "io/io_test_support.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/input/builtins/gamepad_builtins.h"
#include "runtime/input/gamepad_class.h"
#include "runtime/input/gamepad_mapping.h"
#include "runtime/input/input_state.h"
#include "runtime/input/builtins/interaction_builtins.h"
#include "runtime/platform/async_requests.h"
#include "support/capture_console.h"

namespace {

using namespace io_test;

// Registers the two families separately, each only when one of its names is not found yet, so
// tests can ask for any builtin in any order.
BuiltinFn Builtin(const char* name) {
  if (Function_FindBuiltin("keyboard_check") < 0) Interaction_RegisterBuiltins();
  if (Function_FindBuiltin("gamepad_get_guid") < 0) Gamepad_RegisterBuiltins();
  BuiltinFn fn = nullptr;
  Function_GetBuiltin(Function_FindBuiltin(name), nullptr, &fn, nullptr);
  EXPECT_NE(fn, nullptr) << name;
  return fn;
}

// Starts each test with fresh input state and leaves no gamepads behind. Tests put pads made with
// new into g_Gamepads and do not delete them; Gamepad_DestroyAll in TearDown takes care of that.
class InputBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableRaising();
    IO_Init();
    // The first step after a reset takes no events, so it is spent here; otherwise a test's first
    // step would miss the keys and clicks sent before it.
    IO_StepInput();
  }
  void TearDown() override {
    IO_Init();
    Gamepad_DestroyAll();
  }
};

TEST_F(InputBuiltins, KeyboardChecksWithAnyAndNoKey) {
  const BuiltinFn check = Builtin("keyboard_check");
  // Key 1 stands for any key and key 0 for no key, so with nothing held they answer 0 and 1.
  EXPECT_EQ(Call(check, {Real(1)}).real(), 0);
  EXPECT_EQ(Call(check, {Real(0)}).real(), 1);
  // The press only shows after the next step, which turns waiting events into the state that the
  // checks read.
  Call(Builtin("keyboard_key_press"), {Real('W')});
  IO_StepInput();
  const struct {
    // With W held, any key answers 1 and no key 0. Codes outside the key table, 256 and -5, answer
    // 0 instead of raising an error.
    double key, held;
  } cases[] = {{'W', 1}, {1, 1}, {0, 0}, {'Q', 0}, {256, 0}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(Call(check, {Real(c.key)}).real(), c.held) << c.key;
  EXPECT_EQ(Call(Builtin("keyboard_check_pressed"), {Real('W')}).real(), 1);
  EXPECT_EQ(IO_GetKeyboardString(), std::string("W"));  // the key's low byte is typed
  // A step without a new press ends the pressed state, which lasts for one step only.
  IO_StepInput();
  EXPECT_EQ(Call(Builtin("keyboard_check_pressed"), {Real('W')}).real(), 0);
  Call(Builtin("keyboard_key_release"), {Real('W')});
  IO_StepInput();
  EXPECT_EQ(Call(Builtin("keyboard_check_released"), {Real('W')}).real(), 1);
}

// The key tests over the step state and the wheel answer numbers, not truth values.
TEST_F(InputBuiltins, KeyTestsAndTheWheelAnswerNumbers) {
  Call(Builtin("keyboard_key_press"), {Real('W')});
  IO_StepInput();
  const struct {
    const char* builtin;
    std::vector<RValue> args;
  } cases[] = {
      {"keyboard_check", {Real('W')}},          {"keyboard_check", {Real('Q')}},
      {"keyboard_check_pressed", {Real('W')}},  {"keyboard_check_released", {Real('W')}},
      {"mouse_wheel_up", {}},                   {"mouse_wheel_down", {}},
  };
  // The list mixes checks that hold with checks that do not, because both answers must be of the
  // real kind.
  for (const auto& c : cases) EXPECT_EQ(Call(Builtin(c.builtin), c.args).kind(), VALUE_REAL) << c.builtin;
}

TEST_F(InputBuiltins, MouseClearOfAllButtonsTouchesOnlyDeviceZero) {
  IO_MouseDownEvent(1);
  IO_MouseDownEvent(3);
  IO_StepInput();
  // Button -1 asks for any button, so it answers 1 while 1 and 3 are held.
  EXPECT_EQ(Call(Builtin("mouse_check_button"), {Real(-1)}).real(), 1);
  EXPECT_EQ(Call(Builtin("mouse_check_button_pressed"), {Real(3)}).real(), 1);
  Call(Builtin("mouse_clear"), {Real(-1)});
  EXPECT_EQ(Call(Builtin("mouse_check_button"), {Real(-1)}).real(), 0);
  // Button 0 asks for no button, so it turns to 1 once the clear has released them all.
  EXPECT_EQ(Call(Builtin("mouse_check_button"), {Real(0)}).real(), 1);
}

TEST_F(InputBuiltins, DeviceMouseTakesTheDeviceFirst) {
  IO_MouseDownEvent(2);
  // Set before the step, which takes the event position over as the position the device builtins
  // report.
  g_IOEventMouseX = 31;
  g_IOEventMouseY = 47;
  IO_StepInput();
  // Button 2 is down on device 0 only. Device 2 therefore answers 1 for button 0, meaning none
  // held, while device 10 is outside the range and answers 0.
  const struct {
    BuiltinFn fn;
    double device, button, expected;
  } cases[] = {
      {F_DeviceMouseCheckButton, 0, 2, 1},         {F_DeviceMouseCheckButton, 0, 1, 0},
      {F_DeviceMouseCheckButton, 1, 2, 0},         {F_DeviceMouseCheckButton, 2, 0, 1},
      {F_DeviceMouseCheckButtonPressed, 0, 2, 1},  {F_DeviceMouseCheckButtonPressed, 0, -1, 1},
      {F_DeviceMouseCheckButtonReleased, 0, 2, 0}, {F_DeviceMouseCheckButton, 10, 2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call(c.fn, {Real(c.device), Real(c.button)}).real(), c.expected) << c.device << "," << c.button;
  }
  // Without a room the room position is the window position.
  EXPECT_EQ(Call(F_DeviceMouseX, {Real(0)}).real(), 31);
  EXPECT_EQ(Call(F_DeviceMouseY, {Real(0)}).real(), 47);
  // A device outside the range answers 0, not the position of device 0.
  EXPECT_EQ(Call(F_DeviceMouseX, {Real(12)}).real(), 0);
}

TEST_F(InputBuiltins, ModalInputWithoutDialogsAnswersTheDefault) {
  // Without a dialog window the text box closes at once on its default text.
  EXPECT_EQ(Call(Builtin("get_string"), {Str("Name?"), Str("Ann")}).text(), "Ann");
  const struct {
    const char* answer;
    double value;
  } cases[] = {{"12abc", 12}, {"abc", 0}, {"-2.5", -2.5}};
  // The text box returns its default, so this shows how the text becomes a number: the leading
  // part that reads as one counts, as in 12 from "12abc", and text without one gives 0.
  for (const auto& c : cases) {
    EXPECT_EQ(Call(Builtin("get_integer"), {Str("How many?"), Str(c.answer)}).real(), c.value) << c.answer;
  }
  // The default may also be given as a number.
  EXPECT_EQ(Call(Builtin("get_integer"), {Str("How many?"), Real(42)}).real(), 42);
  // A question nobody can answer counts as no.
  EXPECT_EQ(Call(Builtin("show_question"), {Str("Sure?")}).real(), 0);
}

TEST_F(InputBuiltins, DialogsAndSwallowedErrorsAreOnTheDebuggersTimeline) {
  // The event list is shared by the whole process, so events left by earlier tests would spoil the
  // counts.
  Debug_ClearEvents();
  // No debugger: no event.
  Call(Builtin("show_question"), {Str("Sure?")});
  EXPECT_EQ(Debug_EventCount(), 0);
  Debug_SetConnected(true);
  Call(Builtin("show_question"), {Str("Sure?")});
  Call(Builtin("show_message"), {Str("Hi")});
  Call(Builtin("get_string"), {Str("Name?"), Str("Ann")});
  // Disconnected before the errors, so the event expected for the swallowed error does not depend
  // on a connected debugger.
  Debug_SetConnected(false);
  // A raised error is the error report's; a swallowed one is an event here.
  EXPECT_EQ(script_test::ErrorOf([] { Call(Builtin("show_error"), {Str("boom"), Real(0)}); }), "boom");
  {
    // Swallowing lasts until this scope object is destroyed at the closing brace.
    CodeErrorSwallowScope swallow;
    Call(Builtin("show_error"), {Str("boom"), Real(0)});
  }
  std::vector<std::string> events;
  for (int32_t i = 0; i < Debug_EventCount(); ++i) events.emplace_back(Debug_EventText(i));
  // Three dialogs were asked for while connected, but only two of them leave an event. The raised
  // error leaves none, so the one "Show error" comes from the swallowed call.
  EXPECT_EQ(events, (std::vector<std::string>{"Show modal dialog", "Show modal dialog", "Show error"}));
  Debug_ClearEvents();
}

TEST_F(InputBuiltins, AsyncDialogsReturnIncreasingIdsAndClearInputOnlyForBoxes) {
  IO_KeyDownCode('K');
  IO_StepInput();
  const double first = Call(Builtin("get_string_async"), {Str("Name?"), Str("")}).real();
  // The key is still held because no step has run and the request did not touch the input, so the
  // 0 checked after the message box can only come from that box.
  EXPECT_EQ(Call(Builtin("keyboard_check"), {Real('K')}).real(), 1) << "text requests keep the input";
  const double second = Call(Builtin("show_message_async"), {Str("Hello")}).real();
  EXPECT_EQ(Call(Builtin("keyboard_check"), {Real('K')}).real(), 0) << "a message box clears it";
  const double third = Call(Builtin("get_login_async"), {Str("ann"), Str("pw")}).real();
  // Ids grow across the different kinds of dialog, so a script can tell its requests apart by id
  // alone.
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  // The requests are still unanswered, so they are dropped here before they can reach a later
  // test.
  Http_ClearQueue();
}

TEST_F(InputBuiltins, GamepadSlotsAndTheirDefaults) {
  // Makes slots 0 to 31 valid, so 32 below is the first index out of range.
  Gamepad_SetCount(32);
  // This pad fills its slot but is not connected, which separates the answers for an empty or
  // disconnected pad from those for a bad index.
  g_Gamepads[0] = new CGamepad(16, 4);
  EXPECT_EQ(Call(Builtin("gamepad_get_device_count")).real(), 32);
  EXPECT_EQ(Call(Builtin("gamepad_is_connected"), {Real(32)}).real(), 0);
  // An index out of range gets its own text here, while a pad without an id answers "none". The
  // description gives an empty text for a bad index instead.
  EXPECT_EQ(Call(Builtin("gamepad_get_guid"), {Real(-1)}).text(), "device index out of range");
  EXPECT_EQ(Call(Builtin("gamepad_get_guid"), {Real(0)}).text(), "none");
  EXPECT_EQ(Call(Builtin("gamepad_get_mapping"), {Real(0)}).text(), "no mapping");
  EXPECT_EQ(Call(Builtin("gamepad_get_description"), {Real(40)}).text(), "");
  EXPECT_EQ(Call(Builtin("gamepad_button_count"), {Real(0)}).real(), 0);  // not connected
}

// The family answers its booleans as the reals 0 and 1, not as booleans.
TEST_F(InputBuiltins, GamepadTruthsAreRealNumbers) {
  Gamepad_SetCount(32);
  g_Gamepads[0] = new CGamepad(16, 4);
  // The pad needs its size and connection before the update, since a pad that is not connected
  // reports no buttons.
  g_Gamepads[0]->Resize(16, 4, 0);
  {
    CaptureConsole quiet;  // the discovered event's line
    g_Gamepads[0]->SetConnected(true);
  }
  // The initializer sets element 0 and leaves the other fifteen at 0.
  float buttons[16] = {1};  // button 0 held since the last update
  // One update with the button down makes it both held and pressed. The axes and hats are passed
  // as null.
  g_Gamepads[0]->Update(buttons, nullptr, nullptr);
  // The number 32769 resolves to button 0 on this pad. Slots 5 and 40 hold no pad, one inside the
  // range and one outside, and both must answer a real 0.
  const struct {
    const char* builtin;
    std::vector<double> args;
    double answer;
  } cases[] = {
      {"gamepad_is_connected", {0}, 1},
      {"gamepad_is_connected", {5}, 0},
      {"gamepad_button_check", {0, 32769}, 1},
      {"gamepad_button_check_pressed", {0, 32769}, 1},
      {"gamepad_button_check_released", {0, 32769}, 0},
      {"gamepad_button_check", {40, 32769}, 0},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    // The kind is checked apart from the value, because a boolean could also read as 0 or 1.
    const auto answer = Call(Builtin(c.builtin), args);
    EXPECT_EQ(answer.kind(), VALUE_REAL) << c.builtin;
    EXPECT_EQ(answer.real(), c.answer) << c.builtin;
  }
  // Catches the message about the unknown option; the failed call must still answer a real number.
  CaptureConsole console;
  EXPECT_EQ(Call(Builtin("gamepad_set_option"), {Real(0), Str("none"), Real(1)}).kind(), VALUE_REAL);
}

TEST_F(InputBuiltins, OptionsAreSetAndReadByNameIgnoringCase) {
  Gamepad_SetCount(1);
  g_Gamepads[0] = new CGamepad(16, 4);
  // Options have to be added to the pad before scripts can set them; the builtin does not create
  // one for an unknown name.
  g_Gamepads[0]->AddOption("Rumble");
  CaptureConsole console;
  EXPECT_EQ(Call(Builtin("gamepad_set_option"), {Real(0), Str("rumble"), Real(0.5)}).real(), 1);
  // Setting a value also marks the option as changed.
  EXPECT_TRUE(g_Gamepads[0]->FindOption("RUMBLE")->changed);
  EXPECT_EQ(Call(Builtin("gamepad_get_option"), {Real(0), Str("Rumble")}).real(), 0.5);
  EXPECT_EQ(console.text, "");
  // Unknown names, names that are not strings and empty slots fail with their texts.
  EXPECT_EQ(Call(Builtin("gamepad_set_option"), {Real(0), Str("lights"), Real(1)}).real(), 0);
  // A name that is not a string is treated as empty, so the message shows '' and not 3.
  EXPECT_EQ(Call(Builtin("gamepad_set_option"), {Real(0), Real(3), Real(1)}).real(), 0);
  // Reading fails with undefined, so a script can tell a missing option from one set to 0. Setting
  // answers 0 on failure.
  EXPECT_EQ(Call(Builtin("gamepad_get_option"), {Real(4), Str("Rumble")}).kind(), VALUE_UNDEFINED);
  EXPECT_EQ(console.text,
            "Failed to set option 'lights' for gamepad 0.\nFailed to set option '' for gamepad 0.\n"
            "Could not get option 'Rumble' for gamepad 4.\n");
  // A pad's values cleared (lost device) clear its options' values too.
  g_Gamepads[0]->ClearValues();
  // The option itself stays on the pad; only its value is lost.
  EXPECT_EQ(RValue_Kind(&g_Gamepads[0]->FindOption("Rumble")->value), VALUE_UNDEFINED);
}

TEST_F(InputBuiltins, ThresholdAndDeadZoneRanges) {
  Gamepad_SetCount(32);
  g_Gamepads[0] = new CGamepad(16, 4);
  const BuiltinFn set = Builtin("gamepad_set_button_threshold");
  // Both ends of the range are accepted. 0.3 comes last because the read below expects it.
  for (double ok : {0.0, 1.0, 0.3}) {
    EXPECT_EQ(ErrorOf([&] { Call(set, {Real(0), Real(ok)}); }), "") << ok;
  }
  EXPECT_EQ(ErrorOf([&] { Call(set, {Real(0), Real(1.01)}); }), "Button threshold is outside the accepted range");
  // The rejected 1.01 has left the threshold at 0.3. The value is compared as a float, which
  // cannot hold 0.3 exactly as a double does.
  EXPECT_FLOAT_EQ(Call(Builtin("gamepad_get_button_threshold"), {Real(0)}).real(), 0.3f);
  EXPECT_EQ(ErrorOf([&] { Call(Builtin("gamepad_set_axis_deadzone"), {Real(0), Real(-0.1)}); }),
            "Axis dead zone is outside the accepted range");
  // The slot is checked before the value: 5 is outside the range, yet slot 99 ends the call before
  // that can raise an error.
  EXPECT_EQ(ErrorOf([&] { Call(set, {Real(99), Real(5)}); }), "");  // a bad slot answers nothing
}

TEST_F(InputBuiltins, MappingsAddedFromAStringComeFirst) {
  const char* text = "0300aaaa000000000000000000000000,Added,a:b2,platform:Linux";
  Call(Builtin("gamepad_add_hardware_mapping_from_string"), {Str(text)});
  const std::string all = Call(Builtin("gamepad_get_hardware_mappings")).text();
  // Mappings are rewritten when added: the platform moves ahead of the bindings in lower case, and
  // a comma and a line end close the entry. Searching backwards from position 0 matches only at
  // the very start, so this also proves that the new entry comes first.
  EXPECT_EQ(all.rfind("0300aaaa000000000000000000000000,Added,platform:linux,a:b2,\n", 0), 0u) << all;
  Gamepad_SetCount(32);
  g_Gamepads[3] = new CGamepad(16, 4);
  // A mapping for one pad goes through the same rewriting, even with a short id, but is read back
  // without a line end.
  Call(Builtin("gamepad_test_mapping"), {Real(3), Str("0300,Mine,b:b1")});
  EXPECT_EQ(Call(Builtin("gamepad_get_mapping"), {Real(3)}).text(), "0300,Mine,platform:linux,b:b1,");
  Call(Builtin("gamepad_remove_mapping"), {Real(3)});
  // Removing the mapping brings back the same text as a pad that had none.
  EXPECT_EQ(Call(Builtin("gamepad_get_mapping"), {Real(3)}).text(), "no mapping");
}

}  // namespace
