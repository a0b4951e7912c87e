// Keyboard and mouse state: edges that last one step, the typed text, the key map,
// the modifier merge and clearing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/input/input_state.h"

namespace {

class InputStateTest : public ::testing::Test {
 protected:
  // The first step takes the step state over into the event state; input starts after it.
  void SetUp() override {
    IO_Init();
    IO_StepInput();
  }
  void TearDown() override { IO_Init(); }
};

// One step of a transition sequence: what happens to key A before the step, and
// what check, pressed and released report during it.
struct KeyStep {
  const char* events;  // 'd' down, 'u' up, in order
  bool held, pressed, released;
};

struct KeySequence {
  const char* name;
  std::vector<KeyStep> steps;
};

TEST_F(InputStateTest, KeyTransitionsAcrossSteps) {
  const KeySequence sequences[] = {
      {"tap over two steps", {{"d", true, true, false}, {"", true, false, false}, {"u", false, false, true}, {"", false, false, false}}},
      {"press and release between two steps", {{"du", false, false, true}, {"", false, false, false}}},
      {"release then press again", {{"d", true, true, false}, {"ud", true, true, true}, {"", true, false, false}}},
      {"repeated downs are one press", {{"ddd", true, true, false}, {"d", true, false, false}}},
      {"up without down", {{"u", false, false, true}}},
  };
  for (const KeySequence& sequence : sequences) {
    IO_Init();
    IO_StepInput();
    int index = 0;
    for (const KeyStep& step : sequence.steps) {
      for (const char* e = step.events; *e != '\0'; ++e) {
        if (*e == 'd') IO_KeyDownCode('A');
        if (*e == 'u') IO_KeyUpCode('A');
      }
      IO_StepInput();
      EXPECT_EQ(IO_KeyboardCheckHeld('A'), step.held) << sequence.name << " step " << index;
      EXPECT_EQ(IO_KeyboardCheckPressed('A'), step.pressed) << sequence.name << " step " << index;
      EXPECT_EQ(IO_KeyboardCheckReleased('A'), step.released) << sequence.name << " step " << index;
      // "any key" follows the one key; "no key" is its opposite for held.
      EXPECT_EQ(IO_KeyboardCheckHeld(1), step.held) << sequence.name << " step " << index;
      EXPECT_EQ(IO_KeyboardCheckHeld(0), !step.held) << sequence.name << " step " << index;
      ++index;
    }
  }
}

TEST_F(InputStateTest, StepStateIgnoresEventsUntilTheNextStep) {
  IO_StepInput();
  IO_KeyDownCode('B');
  EXPECT_FALSE(IO_KeyHeld('B'));
  EXPECT_EQ(IO_GetLastKey(), 0);
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld('B'));
  EXPECT_EQ(IO_GetLastKey(), 'B');
}

TEST_F(InputStateTest, CheckArgumentsOutsideTheKeyRangeAreFalse) {
  IO_KeyDownCode(200);
  IO_StepInput();
  for (int32_t key : {256, -5, 1000}) {
    EXPECT_FALSE(IO_KeyboardCheckHeld(key)) << key;
    EXPECT_FALSE(IO_KeyHeld(key)) << key;
  }
  EXPECT_TRUE(IO_KeyboardCheckHeld(200));
  EXPECT_TRUE(IO_KeyboardCheckHeld(1));
  EXPECT_FALSE(IO_KeyboardCheckHeld(0));
}

TEST_F(InputStateTest, KeysymsTranslateThroughTableOrKeycode) {
  struct Case {
    uint32_t keysym, keycode;
    int32_t code;
  } const cases[] = {
      {'a', 38, 65},       {'Z', 52, 90},       {0x31, 10, 49},      // digit: by keycode
      {0x21, 10, 49},      {0xFF0D, 36, 13},    {0xFFBE, 67, 112},   // '!' on the 1 key; Return; F1
      {0xFFC9, 96, 123},   {0xFFB5, 0, 101},    {0xFF9F, 0, 110},    // F12; KP_5; KP_Delete
      {0xFFE1, 50, 160},   {0xFE03, 0, 165},    {0x1008FF14, 0, 179},
      {0xFF8D, 104, 0},    {0x20, 65, 32},      {0xFFFF, 119, 46},   // keypad Enter has no code
      {0x12345, 24, 81},   {0x12345, 19, 48},   {0x12345, 200, 0},   // unknown keysym: US position
  };
  for (const Case& c : cases) EXPECT_EQ(IO_TranslateKeysym(c.keysym, c.keycode), c.code) << std::hex << c.keysym;
}

TEST_F(InputStateTest, UntranslatableKeyIsHeldAsCodeZero) {
  IO_KeyDownEvent(0xFF8D, 104);  // keypad Enter
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld(0));
  EXPECT_FALSE(IO_KeyboardCheckHeld(0));  // "no key" is false while it is down
}

TEST_F(InputStateTest, TypedTextFollowsCharactersAndBackspace) {
  IO_CharEvent('h', 43, "h");
  IO_CharEvent('i', 31, "i");
  IO_CharEvent(0xE9, 0, "\xC3\xA9");  // é
  IO_StepInput();
  EXPECT_STREQ(IO_GetKeyboardString(), "hi\xC3\xA9");
  EXPECT_EQ(IO_GetLastChar(), 0xE9u);
  IO_CharEvent(0xFF08, 22, "");  // Backspace removes even with no text (Control held)
  IO_StepInput();
  EXPECT_STREQ(IO_GetKeyboardString(), "hi");
  for (int i = 0; i < 5; ++i) IO_CharEvent(0xFF08, 22, "\b");
  IO_StepInput();
  EXPECT_STREQ(IO_GetKeyboardString(), "");
  EXPECT_EQ(IO_GetLastChar(), uint32_t('\b'));
}

TEST_F(InputStateTest, FullTextRestartsFromItsLastCharacter) {
  for (int i = 0; i < 1022; ++i) IO_CharEventCode('A', 'a');
  IO_CharEventCode('B', 'b');  // the 1023rd character
  IO_CharEventCode('C', 'c');  // the 1024th restarts the text
  IO_StepInput();
  EXPECT_STREQ(IO_GetKeyboardString(), "bc");
}

TEST_F(InputStateTest, AssignedTextKeepsTheFirst1024CodePoints) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "\xC3\xA9";
  IO_SetKeyboardString(text.c_str());
  EXPECT_EQ(std::string(IO_GetKeyboardString()), text.substr(0, 2048));
  // The event copy took it too: a typed character appends to it.
  IO_SetKeyboardString("ab");
  IO_CharEventCode('C', 'c');
  IO_StepInput();
  EXPECT_STREQ(IO_GetKeyboardString(), "abc");
}

TEST_F(InputStateTest, ValuesSetBeforeTheFirstStepSurviveIt) {
  IO_Init();
  IO_SetKeyboardString("start");
  IO_SetLastKey(42);
  IO_StepInput();
  EXPECT_STREQ(IO_GetKeyboardString(), "start");
  EXPECT_EQ(IO_GetLastKey(), 42);
}

TEST_F(InputStateTest, KeysAndButtonsBeforeTheFirstStepReachIt) {
  IO_Init();
  IO_KeyDownCode(39);
  IO_MouseDownEvent(1);
  IO_SetKeyboardString("set");
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld(39));
  EXPECT_TRUE(IO_KeyPressed(39));
  EXPECT_EQ(IO_GetLastKey(), 39);
  EXPECT_TRUE(IO_MouseButtonHeld(1, 0));
  EXPECT_TRUE(IO_MouseButtonPressed(1, 0));
  EXPECT_STREQ(IO_GetKeyboardString(), "set");
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld(39));
  EXPECT_FALSE(IO_KeyPressed(39));
}

TEST_F(InputStateTest, KeyMapRedirectsAndDropsKeys) {
  IO_SetKeyMap('A', 'B');
  IO_KeyDownCode('A');
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld('B'));
  EXPECT_FALSE(IO_KeyHeld('A'));
  EXPECT_EQ(IO_GetLastKey(), 'B');
  IO_SetKeyMap('C', 300);
  IO_KeyDownCode('C');
  IO_StepInput();
  EXPECT_EQ(IO_GetLastKey(), 'B');  // mapped above 255: ignored
  EXPECT_EQ(IO_MapKey(300), 300);
  // Typed text follows the keys as typed: a remapped Backspace still erases.
  IO_SetKeyMap(8, 'D');
  IO_CharEventCode('X', 'x');
  IO_CharEventCode(8, 0);
  IO_CharEventCode('Y', 'y');
  IO_StepInput();
  EXPECT_STREQ(IO_GetKeyboardString(), "y");
  IO_ResetKeyMap();
  EXPECT_EQ(IO_MapKey('A'), 'A');
}

TEST_F(InputStateTest, CurrentKeyFallsBackToTheKeyStillHeld) {
  IO_KeyDownCode('A');
  IO_KeyDownCode('B');
  IO_KeyUpCode('B');
  IO_StepInput();
  EXPECT_EQ(IO_GetCurrentKey(), 'A');
  IO_KeyUpCode('A');
  IO_StepInput();
  EXPECT_EQ(IO_GetCurrentKey(), 0);
}

TEST_F(InputStateTest, SidedModifiersMergeIntoTheGenericKey) {
  IO_KeyDownCode(160);
  IO_KeyDownCode(161);
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld(16));
  EXPECT_TRUE(IO_KeyPressed(16));
  IO_KeyUpCode(160);
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld(16));  // right shift still down
  EXPECT_TRUE(IO_KeyReleased(16));
  IO_KeyUpCode(161);
  IO_StepInput();
  EXPECT_FALSE(IO_KeyHeld(16));
}

TEST_F(InputStateTest, ControlLetterChangesKeysButTypesNothing) {
  IO_KeyDownEvent(0xFFE3, 37);
  IO_KeyDownEvent('a', 38);
  IO_CharEvent('a', 38, "");  // the pump passes no text with Control held
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld(65));
  EXPECT_TRUE(IO_KeyHeld(162));
  EXPECT_TRUE(IO_KeyHeld(17));
  EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(InputStateTest, MouseButtonsWheelAndSideButtons) {
  IO_MouseDownEvent(1);
  IO_MouseUpEvent(1);
  IO_MouseDownEvent(8);
  IO_MouseDownEvent(4);
  IO_MouseDownEvent(4);
  IO_StepInput();
  EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
  EXPECT_FALSE(IO_MouseButtonPressed(1, 0)) << "a click inside one frame is released, not pressed, as a key";
  EXPECT_FALSE(IO_MouseButtonHeld(1, 0));
  EXPECT_TRUE(IO_MouseButtonHeld(4, 0));
  EXPECT_TRUE(IO_MouseCheckButton(-1, 0));
  EXPECT_FALSE(IO_MouseCheckButton(0, 0));
  EXPECT_TRUE(IO_WheelUp(0));
  EXPECT_FALSE(IO_WheelDown(0));
  EXPECT_FLOAT_EQ(IO_WheelDeltaY(0), 2.0f);
  EXPECT_EQ(IO_GetMouseLastButton(0), 4);

  IO_MouseDownEvent(4);
  IO_MouseDownEvent(5);
  IO_MouseUpEvent(4);  // wheel notches have no release
  IO_StepInput();
  EXPECT_TRUE(IO_WheelUp(0));
  EXPECT_TRUE(IO_WheelDown(0));
  EXPECT_FLOAT_EQ(IO_WheelDeltaY(0), 0.0f);
  EXPECT_FALSE(IO_MouseButtonReleased(1, 0));
  IO_StepInput();
  EXPECT_FALSE(IO_WheelUp(0));
  EXPECT_TRUE(IO_MouseButtonHeld(4, 0));  // held persists

  for (int32_t bad : {6, 0, -1}) EXPECT_FALSE(IO_MouseButtonHeld(bad, 0)) << bad;
  EXPECT_FALSE(IO_MouseCheckButton(-1, 10));
}

TEST_F(InputStateTest, ClearForgetsKeysAndPointerButtonsOnly) {
  IO_SetKeyMap('A', 'B');
  IO_SetMouseButton(2, 3);
  IO_KeyDownCode('A');
  IO_CharEventCode('A', 'a');
  IO_MouseDownEvent(1);
  IO_StepInput();
  IO_Clear();
  EXPECT_FALSE(IO_KeyHeld('B'));
  EXPECT_FALSE(IO_MouseButtonHeld(1, 0));
  EXPECT_STREQ(IO_GetKeyboardString(), "");
  EXPECT_EQ(IO_GetLastKey(), 0);
  EXPECT_EQ(IO_MapKey('A'), 'B');      // the key map stays
  EXPECT_EQ(IO_GetMouseButton(3), 2);  // other devices stay
  IO_StepInput();
  EXPECT_FALSE(IO_KeyHeld('B'));  // and the event state forgot them too
  EXPECT_FALSE(IO_MouseButtonHeld(1, 0));
}

TEST_F(InputStateTest, ClearKeyAndClearButton) {
  IO_KeyDownCode('K');
  IO_MouseDownEvent(2);
  IO_StepInput();
  IO_ClearKey('K');
  IO_ClearMouseButton(2, 0);
  EXPECT_FALSE(IO_KeyHeld('K'));
  EXPECT_FALSE(IO_MouseButtonPressed(2, 0));
  IO_StepInput();
  EXPECT_FALSE(IO_KeyHeld('K'));
  EXPECT_FALSE(IO_MouseButtonHeld(2, 0));
}

TEST_F(InputStateTest, PointerPositionAndDeltaMoveWithTheStep) {
  IO_Init();
  g_IOEventMouseX = 30;
  g_IOEventMouseY = 40;
  IO_StepInput();
  g_IOEventMouseX = 35;
  g_IOEventMouseY = 38;
  IO_StepInput();
  EXPECT_EQ(g_MouseWindowX[0], 35);
  EXPECT_EQ(g_MouseWindowY[0], 38);
  EXPECT_EQ(IO_GetMouseDeltaX(), 5);
  EXPECT_EQ(IO_GetMouseDeltaY(), -2);
}

}  // namespace
