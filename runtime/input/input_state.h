// Keyboard and mouse state. It exists twice: the event state, written by the X
// event pump between steps, and the step state, which every query reads and which
// changes only in IO_StepInput, so a whole step sees one picture. Pressed and
// released are edges that last one step; held is a level.
//
// Key codes are 0..255 (Windows virtual-key numbering; as a check argument 0 means
// "no key" and 1 "any key"); buttons 1 left, 2 right, 3 middle, 4 and 5 side;
// mouse devices 0..9, the X pointer being device 0. An index outside its range
// makes a query answer false or 0 and a setter do nothing. Main thread only.
#pragma once

#include <cstdint>

constexpr int kIOKeyCount = 256;
constexpr int kIOMouseDevices = 10;
constexpr int kIOMouseButtons = 5;
constexpr int kIOKeyboardStringMax = 1024;

struct IOKeyboardState {
  uint32_t lastChar = 0;
  uint32_t text[kIOKeyboardStringMax + 1] = {};  // code points, 0-terminated
  int32_t length = 0;
  int32_t lastKey = 0;
  int32_t currentKey = 0;
  int32_t previousKey = 0;  // event state only: the key that was held before currentKey
  uint8_t held[kIOKeyCount] = {};
  uint8_t pressed[kIOKeyCount] = {};
  uint8_t released[kIOKeyCount] = {};
};

struct IOMouseState {
  int32_t lastButton = 0;
  int32_t button = 0;
  uint8_t held[kIOMouseButtons] = {};
  uint8_t pressed[kIOMouseButtons] = {};
  uint8_t released[kIOMouseButtons] = {};
  bool wheelUp = false;
  bool wheelDown = false;
  float wheelDeltaX = 0;
  float wheelDeltaY = 0;
};

// Window-pixel position of mouse devices 0..9 in the step state (device 0 is the
// pointer), read by the view conversions.
extern int32_t g_MouseWindowX[kIOMouseDevices];
extern int32_t g_MouseWindowY[kIOMouseDevices];
// The pointer position of the event state, written directly by the X event pump.
extern int32_t g_IOEventMouseX;
extern int32_t g_IOEventMouseY;
// Event-state positions of devices 1..9 (fingers of a touch screen); device 0's
// is the pointer above.
extern int32_t g_IOEventDeviceX[kIOMouseDevices];
extern int32_t g_IOEventDeviceY[kIOMouseDevices];
// Called with every decoded character the event pump delivers (0 for keys that
// type nothing), before the step picks them up; the debug overlay's text input.
extern void (*g_IOCharacterHook)(uint32_t character);
// Steps taken since IO_Init.
extern int32_t g_IOStepCounter;

// ---- Lifecycle ----------------------------------------------------------------------
void IO_Init();
void IO_End();
// The input update at the start of a tick (before Run_Step, and per rollback tick).
void IO_StepInput();
// The part of IO_StepInput that takes the event state over into the step state.
void IO_ApplyEventState();
// The live part of a step (event state, mouse lock, gamepads, virtual keys, the
// debug input recorder); IO_StepInput runs it unless the command line plays back.
void IO_UpdateLiveInput();

// The step state itself, for the recorders that copy it whole.
IOKeyboardState& IO_StepKeyboard();
IOMouseState& IO_StepMouse(int32_t device);  // device 0..9
// Forgets keyboard input and device 0's mouse input in both states.
void IO_Clear();

// ---- Event input ----------------------------------------------------------------------
// The engine key code of an X key: the keysym table, else the keycode's US-layout
// position, else 0.
int32_t IO_TranslateKeysym(uint32_t keysym, uint32_t keycode);
void IO_KeyDownEvent(uint32_t keysym, uint32_t keycode);
void IO_KeyUpEvent(uint32_t keysym, uint32_t keycode);
// Text typed with a key: up to 4 bytes of UTF-8 (empty with Control or Alt held).
void IO_CharEvent(uint32_t keysym, uint32_t keycode, const char* text);
void IO_KeyDownCode(int32_t key);
void IO_KeyUpCode(int32_t key);
void IO_CharEventCode(int32_t key, uint32_t character);
// Engine button codes: 1 left, 2 right, 3 middle, 4/5 wheel notches, 8/9 side buttons.
void IO_MouseDownEvent(int32_t code);
void IO_MouseUpEvent(int32_t code);
// A button of any device 0..9 (device 0 is the pointer: the calls above), and
// a device's position in window pixels.
void IO_DeviceButtonEvent(int32_t device, int32_t button, bool down);
void IO_DevicePositionEvent(int32_t device, int32_t x, int32_t y);

// ---- Queries (step state) -------------------------------------------------------------
bool IO_KeyHeld(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
// Key 1: any key held; 0: none held; 2..255: that key.
bool IO_KeyboardCheck(int32_t key);
// The same rule for the three arrays, as keyboard_check and its kin read them.
bool IO_KeyboardCheckHeld(int32_t key);
bool IO_KeyboardCheckPressed(int32_t key);
bool IO_KeyboardCheckReleased(int32_t key);
bool IO_MouseButtonHeld(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
// Button -1: any of 1..5 has the state; 0: none has it; 1..5: that button.
bool IO_MouseCheckButton(int32_t button, int32_t device);
bool IO_MouseCheckButtonPressed(int32_t button, int32_t device);
bool IO_MouseCheckButtonReleased(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
float IO_WheelDeltaX(int32_t device);
float IO_WheelDeltaY(int32_t device);
uint32_t IO_GetLastChar();
int32_t IO_GetLastKey();
int32_t IO_GetCurrentKey();
int32_t IO_GetMouseLastButton(int32_t device);
int32_t IO_GetMouseButton(int32_t device);
// The typed text as UTF-8, in a buffer of this area valid until the next call.
const char* IO_GetKeyboardString();
// Pointer movement of the last step (the lock's offset from the centre while locked).
int32_t IO_GetMouseDeltaX();
int32_t IO_GetMouseDeltaY();

// ---- Setters (the builtin variables) ------------------------------------------------
void IO_SetKeyboardString(const char* text);
void IO_SetLastChar(uint32_t c);
void IO_SetLastKey(int32_t key);
void IO_SetCurrentKey(int32_t key);
void IO_SetMouseLastButton(int32_t button, int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);

// ---- Editing ----------------------------------------------------------------------------
int32_t IO_MapKey(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t code);
void IO_ResetKeyMap();
void IO_ClearKey(int32_t key);
void IO_ClearMouseButton(int32_t button, int32_t device);
