// Keyboard and mouse: event handlers, the per-step takeover and the queries.
#include "runtime/input/input_state.h"

#include <cstring>
#include <initializer_list>

#include "runtime/input/gamepad.h"
#include "runtime/input/input_frames.h"
#include "runtime/input/input_recorder.h"
#include "runtime/input/touch_points.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/platform/utf8.h"
#include "runtime/platform/window.h"

// IO_ApplyEventState fills these from the event positions below, so a position event that arrives
// during a step shows only in the next one.
int32_t g_MouseWindowX[kIOMouseDevices] = {};
int32_t g_MouseWindowY[kIOMouseDevices] = {};
int32_t g_IOEventMouseX = 0;
int32_t g_IOEventMouseY = 0;
int32_t g_IOEventDeviceX[kIOMouseDevices] = {};
int32_t g_IOEventDeviceY[kIOMouseDevices] = {};
int32_t g_IOStepCounter = 0;
void (*g_IOCharacterHook)(uint32_t character) = nullptr;

namespace {

// The step copy is largely overwritten from the event copy at each live step. A value set from
// outside therefore lasts beyond the next step only if it is written to both.
IOKeyboardState s_stepKeys;
IOKeyboardState s_eventKeys;
IOMouseState s_stepMouse[kIOMouseDevices];
IOMouseState s_eventMice[kIOMouseDevices];  // device 0 is the X pointer
// An alias, not a copy: the pointer handlers and the loops over s_eventMice work on the same
// device 0.
IOMouseState& s_eventMouse = s_eventMice[0];
// keyboard_set_map's table; identity until a game changes it.
struct KeyMap {
  int32_t code[kIOKeyCount];
  KeyMap() {
    for (int32_t k = 0; k < kIOKeyCount; ++k) code[k] = k;
  }
} s_keyMap;
int32_t s_mouseDeltaX = 0, s_mouseDeltaY = 0;
int32_t s_previousMouseX = 0, s_previousMouseY = 0;
// Locked steps still to report as no movement.
int32_t s_lockSkip = 0;
// True until the first IO_ApplyEventState, which then merges values from the step state into the
// event state instead of losing them.
bool s_firstApply = true;
// 1024 code points of up to 4 bytes and the terminator.
char s_textBuffer[kIOKeyboardStringMax * 4 + 1];

bool KeyInRange(int32_t key) { return key >= 0 && key < kIOKeyCount; }
// Buttons count from 1 but are stored from 0, so a button that passes is used as index button - 1.
bool ButtonInRange(int32_t button, int32_t device) {
  return button >= 1 && button <= kIOMouseButtons && device >= 0 && device < kIOMouseDevices;
}

// Key 1 any, key 0 none, 2..255 that key.
bool CheckKeys(const uint8_t* states, int32_t key) {
  if (key == 0 || key == 1) {
    bool any = false;
    // The scan covers all 256 slots, 0 and 1 included, so an untranslatable key stored under code
    // 0 still counts as some key.
    for (int i = 0; i < kIOKeyCount && !any; ++i) any = states[i] != 0;
    return key == 1 ? any : !any;
  }
  return key >= 2 && key < kIOKeyCount && states[key] != 0;
}

// Button -1 any, 0 none, 1..5 that button.
bool CheckButtons(const uint8_t* states, int32_t button) {
  if (button == -1 || button == 0) {
    bool any = false;
    for (int i = 0; i < kIOMouseButtons && !any; ++i) any = states[i] != 0;
    return button == -1 ? any : !any;
  }
  return button >= 1 && button <= kIOMouseButtons && states[button - 1] != 0;
}

// Stores the press under the mapped code and remembers the former current key, so that KeyUp can
// go back to it. Holding 65 and then pressing 66 gives previousKey 65 and currentKey 66; releasing
// 66 makes 65 current again.
void KeyDown(int32_t translated) {
  const int32_t k = IO_MapKey(translated);
  if (!KeyInRange(k)) return;
  IOKeyboardState& e = s_eventKeys;
  if (e.currentKey != e.previousKey) e.previousKey = e.currentKey;
  e.lastKey = k;
  e.currentKey = k;
  // A key that is already held gets no new edge, so auto-repeat does not report further presses.
  if (e.held[k] == 0) e.pressed[k] = 1;
  e.held[k] = 1;
}

void KeyUp(int32_t translated) {
  const int32_t k = IO_MapKey(translated);
  if (!KeyInRange(k)) return;
  IOKeyboardState& e = s_eventKeys;
  if (k == e.currentKey) {
    const int32_t previous = e.previousKey;
    // held[k] is still set here, so the test against k matters: after an auto-repeat previousKey
    // can be k itself, which would otherwise become current again on its own release.
    e.currentKey = previous != k && KeyInRange(previous) && e.held[previous] != 0 ? previous : 0;
  }
  e.held[k] = 0;
  // A release cancels a press that no step has taken over yet, so a tap between two steps reports
  // released only.
  e.pressed[k] = 0;
  e.released[k] = 1;
}

// Updates the last character and the typed text of the event state; the step state gets both at
// the next IO_ApplyEventState. A c of 0 means the key typed nothing and leaves both the last
// character and the stored characters alone, unless the key erases.
void CharInput(int32_t translated, uint32_t c) {
  IOKeyboardState& e = s_eventKeys;
  if (c != 0) e.lastChar = c;
  // A full string restarts from its last character rather than refusing input.
  if (e.length >= kIOKeyboardStringMax - 1) {
    e.text[0] = e.text[e.length - 1];
    // At length 1023, typing one more character leaves two: the former last one and the new one.
    e.length = 1;
  }
  // The key as typed, not as keyboard_set_map redirects it, erases.
  if (translated == 8) {
    if (e.length > 0) --e.length;
  } else if (c != 0) {
    e.text[e.length++] = c;
  }
  e.text[e.length] = 0;
  if (g_IOCharacterHook != nullptr) g_IOCharacterHook(c);
}

// Resetting length and the first code point is enough, since readers of the text go by length.
// previousKey may keep an old code, but KeyUp returns to it only if it is held, and the held flags
// are cleared here.
void ClearKeyboard(IOKeyboardState& k) {
  k.length = 0;
  k.text[0] = 0;
  k.lastKey = k.currentKey = 0;
  k.lastChar = 0;
  std::memset(k.held, 0, sizeof k.held);
  std::memset(k.pressed, 0, sizeof k.pressed);
  std::memset(k.released, 0, sizeof k.released);
}

void ClearButtons(IOMouseState& m) {
  m.lastButton = m.button = 0;
  std::memset(m.held, 0, sizeof m.held);
  std::memset(m.pressed, 0, sizeof m.pressed);
  std::memset(m.released, 0, sizeof m.released);
  m.wheelUp = m.wheelDown = false;
}

// Derives the generic shift, control and alt keys (16, 17, 18) from their left and right keys,
// each looked up through the key map. The generic flags are replaced, not added to, so the two
// sides alone decide them. With both shifts down, releasing the left one sets released[16] while
// held[16] stays 1 because of the right one.
void MergeModifiers() {
  static constexpr int32_t kPairs[3][3] = {{160, 161, 16}, {162, 163, 17}, {164, 165, 18}};
  IOKeyboardState& e = s_eventKeys;
  for (const auto& pair : kPairs) {
    const int32_t left = IO_MapKey(pair[0]), right = IO_MapKey(pair[1]), generic = IO_MapKey(pair[2]);
    // IO_SetKeyMap stores any code, so a mapped key may lie outside the arrays; such a pair is
    // skipped.
    if (!KeyInRange(left) || !KeyInRange(right) || !KeyInRange(generic)) continue;
    e.pressed[generic] = e.pressed[left] | e.pressed[right];
    e.released[generic] = e.released[left] | e.released[right];
    e.held[generic] = e.held[left] | e.held[right];
  }
}

// Reads the step position, so it must run after IO_ApplyEventState has stored it. While locked,
// the pointer is put back at the window's centre each step and its distance from there is the
// movement: in an 800 by 600 window a pointer at (410, 295) gives (10, -5). Unlocked, the movement
// is the difference from the previous step's position.
void UpdateMouseDelta() {
  const int32_t x = g_MouseWindowX[0], y = g_MouseWindowY[0];
  if (g_Window.mouseLockChanged) {
    g_Window.mouseLockChanged = false;
    // The position at the first locked step dates from before the pointer was centred, so its
    // distance from the centre is not a movement and is reported as 0.
    s_lockSkip = 1;
  }
  if (g_Window.mouseLocked) {
    const int32_t cx = g_Window.width / 2, cy = g_Window.height / 2;
    if (s_lockSkip > 0) {
      s_mouseDeltaX = s_mouseDeltaY = 0;
      --s_lockSkip;
    } else {
      s_mouseDeltaX = x - cx;
      s_mouseDeltaY = y - cy;
    }
    // Comes after the delta is computed, and also in a skipped step, so that the next step
    // measures from the centre.
    if (g_Window.display != nullptr) Window_WarpPointer(cx, cy);
  } else {
    s_mouseDeltaX = x - s_previousMouseX;
    s_mouseDeltaY = y - s_previousMouseY;
  }
  g_Window.mouseDeltaX = s_mouseDeltaX;
  g_Window.mouseDeltaY = s_mouseDeltaY;
  s_previousMouseX = x;
  s_previousMouseY = y;
}

// Values set before the first step (keyboard_string and the like, written into
// the step state) survive it, and so do the keys and buttons that events
// reported before it: each value the step state was given wins, every flag of
// either state is kept.
void KeepValuesSetBeforeTheFirstStep() {
  IOKeyboardState& e = s_eventKeys;
  const IOKeyboardState& s = s_stepKeys;
  // An empty step string means none was set, and the text typed before the first step stays.
  // Otherwise length + 1 copies the terminator too.
  if (s.length > 0) {
    std::memcpy(e.text, s.text, sizeof(uint32_t) * size_t(s.length + 1));
    e.length = s.length;
  }
  if (s.lastChar != 0) e.lastChar = s.lastChar;
  if (s.lastKey != 0) e.lastKey = s.lastKey;
  if (s.currentKey != 0) e.currentKey = s.currentKey;
  for (int k = 0; k < kIOKeyCount; ++k) {
    e.held[k] |= s.held[k];
    e.pressed[k] |= s.pressed[k];
    e.released[k] |= s.released[k];
  }
  IOMouseState& em = s_eventMouse;
  const IOMouseState& m = s_stepMouse[0];
  if (m.lastButton != 0) em.lastButton = m.lastButton;
  if (m.button != 0) em.button = m.button;
  for (int b = 0; b < kIOMouseButtons; ++b) em.held[b] |= m.held[b];
}

}  // namespace

// ---- Lifecycle ----------------------------------------------------------------------

void IO_Init() {
  Touch_Reset();
  s_stepKeys = IOKeyboardState{};
  s_eventKeys = IOKeyboardState{};
  for (IOMouseState& m : s_stepMouse) m = IOMouseState{};
  for (IOMouseState& m : s_eventMice) m = IOMouseState{};
  std::memset(g_MouseWindowX, 0, sizeof g_MouseWindowX);
  std::memset(g_IOEventDeviceX, 0, sizeof g_IOEventDeviceX);
  std::memset(g_IOEventDeviceY, 0, sizeof g_IOEventDeviceY);
  std::memset(g_MouseWindowY, 0, sizeof g_MouseWindowY);
  g_IOEventMouseX = g_IOEventMouseY = 0;
  g_IOStepCounter = 0;
  s_mouseDeltaX = s_mouseDeltaY = s_previousMouseX = s_previousMouseY = 0;
  s_lockSkip = 0;
  // Makes the first step after each IO_Init merge the two states again.
  s_firstApply = true;
  IO_ResetKeyMap();
  VirtualKey_Init();
  IO_OpenFrameFile();
}

void IO_End() {
  Gamepad_Shutdown();
  IO_CloseFrameFile();
  VirtualKey_Free();
}

// Makes the step state for one tick, from a played-back frame if there is one and from live events
// otherwise.
void IO_StepInput() {
  ++g_IOStepCounter;
  // Must come before the takeover: IO_ApplyEventState only sets edges in the step state, so
  // without this a press would be reported in every later step. The held flags are levels and
  // stay.
  std::memset(s_stepKeys.pressed, 0, sizeof s_stepKeys.pressed);
  std::memset(s_stepKeys.released, 0, sizeof s_stepKeys.released);
  for (IOMouseState& m : s_stepMouse) {
    std::memset(m.pressed, 0, sizeof m.pressed);
    std::memset(m.released, 0, sizeof m.released);
    m.wheelUp = m.wheelDown = false;
  }
  // A playback that could not open its file leaves input live.
  if (!IO_ReadInputFrame()) IO_UpdateLiveInput();
  // Runs for both sources, once the step state for this tick is complete.
  IO_WriteInputFrame();
}

// The order matters: the event state is taken over first because the mouse movement is computed
// from the position it stores, and the recorder comes last, after the other updates of the step.
void IO_UpdateLiveInput() {
  IO_ApplyEventState();
  UpdateMouseDelta();
  Gamepad_Update();
  Touch_MarkFreshPoints();
  VirtualKey_Update();
  InputRecorder_StepLive();
}

IOKeyboardState& IO_StepKeyboard() { return s_stepKeys; }
IOMouseState& IO_StepMouse(int32_t device) {
  // An index outside 0 to 9 gives device 0. The reference is to the state itself, so writing
  // through it changes what the queries answer.
  return s_stepMouse[device >= 0 && device < kIOMouseDevices ? device : 0];
}

// Moves input one way, from event to step state: levels and values are copied, edges are added,
// and then the event edges are cleared so that each is handed over once.
void IO_ApplyEventState() {
  if (s_firstApply) {
    s_firstApply = false;
    KeepValuesSetBeforeTheFirstStep();
  }
  g_MouseWindowX[0] = g_IOEventMouseX;
  g_MouseWindowY[0] = g_IOEventMouseY;
  // Has to run before the copies below, or the generic modifier keys would reach the step state
  // one step late.
  MergeModifiers();

  IOKeyboardState& e = s_eventKeys;
  IOKeyboardState& s = s_stepKeys;
  s.lastChar = e.lastChar;
  // Copies only the used part of the text and its terminator; length says how much of the array
  // counts.
  std::memcpy(s.text, e.text, sizeof(uint32_t) * size_t(e.length + 1));
  s.length = e.length;
  s.lastKey = e.lastKey;
  s.currentKey = e.currentKey;
  std::memcpy(s.held, e.held, sizeof s.held);
  for (int k = 0; k < kIOKeyCount; ++k) {
    if (e.pressed[k] != 0) s.pressed[k] = 1;
    if (e.released[k] != 0) s.released[k] = 1;
  }

  IOMouseState& em = s_eventMouse;
  IOMouseState& sm = s_stepMouse[0];
  sm.lastButton = em.lastButton;
  sm.button = em.button;
  std::memcpy(sm.held, em.held, sizeof sm.held);
  sm.wheelUp = em.wheelUp;
  sm.wheelDown = em.wheelDown;
  sm.wheelDeltaX = em.wheelDeltaX;
  sm.wheelDeltaY = em.wheelDeltaY;
  for (int b = 0; b < kIOMouseButtons; ++b) {
    if (em.pressed[b] != 0) sm.pressed[b] = 1;
    if (em.released[b] != 0) sm.released[b] = 1;
  }
  // Devices 1..9: the fingers of a touch screen beyond the first.
  for (int32_t d = 1; d < kIOMouseDevices; ++d) {
    IOMouseState& ed = s_eventMice[d];
    IOMouseState& sd = s_stepMouse[d];
    g_MouseWindowX[d] = g_IOEventDeviceX[d];
    g_MouseWindowY[d] = g_IOEventDeviceY[d];
    std::memcpy(sd.held, ed.held, sizeof sd.held);
    // Becomes true if an edge arrived since the last takeover, which tells new finger input from
    // an idle device.
    bool changed = false;
    for (int b = 0; b < kIOMouseButtons; ++b) {
      if (ed.pressed[b] != 0) sd.pressed[b] = 1;
      if (ed.released[b] != 0) sd.released[b] = 1;
      changed = changed || ed.pressed[b] != 0 || ed.released[b] != 0;
    }
    // A device no finger has touched keeps what a script set.
    if (changed) {
      sd.lastButton = ed.lastButton;
      sd.button = ed.button;
    }
  }

  // Only edges and wheel movement are emptied. The held flags stay in the event state until a
  // release or a clear, which is how a key remains held over many steps without new events.
  std::memset(e.pressed, 0, sizeof e.pressed);
  std::memset(e.released, 0, sizeof e.released);
  for (IOMouseState& m : s_eventMice) {
    std::memset(m.pressed, 0, sizeof m.pressed);
    std::memset(m.released, 0, sizeof m.released);
  }
  em.wheelUp = em.wheelDown = false;
  em.wheelDeltaX = em.wheelDeltaY = 0;
}

// Both states have to be cleared: with the event state left alone, the next IO_ApplyEventState
// would bring the held keys and the text back.
void IO_Clear() {
  ClearKeyboard(s_stepKeys);
  ClearKeyboard(s_eventKeys);
  ClearButtons(s_stepMouse[0]);
  ClearButtons(s_eventMouse);
}

// ---- Event input ----------------------------------------------------------------------

void IO_KeyDownEvent(uint32_t keysym, uint32_t keycode) { KeyDown(IO_TranslateKeysym(keysym, keycode)); }
void IO_KeyUpEvent(uint32_t keysym, uint32_t keycode) { KeyUp(IO_TranslateKeysym(keysym, keycode)); }

void IO_CharEvent(uint32_t keysym, uint32_t keycode, const char* text) {
  // Null or empty text gives 0, the value for a key that types nothing. Only the first character
  // of the text is used.
  const uint32_t c = text != nullptr && text[0] != '\0' ? uint32_t(Utf8_DecodeChar(text)) : 0;
  CharInput(IO_TranslateKeysym(keysym, keycode), c);
}

// These take engine key codes and skip the keysym translation; key presses and releases still go
// through the key map.
void IO_KeyDownCode(int32_t key) { KeyDown(key); }
void IO_KeyUpCode(int32_t key) { KeyUp(key); }
void IO_CharEventCode(int32_t key, uint32_t character) { CharInput(key, character); }

void IO_MouseDownEvent(int32_t code) {
  IOMouseState& m = s_eventMouse;
  if (code == 4 || code == 5) {
    (code == 4 ? m.wheelUp : m.wheelDown) = true;
    // Notches add up until the next step: two up and one down give a delta of 1.0 with both
    // wheelUp and wheelDown set.
    m.wheelDeltaY += code == 4 ? 1.0f : -1.0f;
    return;
  }
  // The wheel has taken codes 4 and 5, so side buttons arrive as 8 and 9 and become buttons 4 and
  // 5. Codes 6 and 7 pass through unchanged and are refused by the range test.
  const int32_t b = code == 8 || code == 9 ? code - 4 : code;
  if (b < 1 || b > kIOMouseButtons) return;
  m.lastButton = b;
  m.button = b;
  if (m.held[b - 1] == 0) m.pressed[b - 1] = 1;
  m.held[b - 1] = 1;
}

void IO_MouseUpEvent(int32_t code) {
  // A wheel notch has no release. Without this test, code 4 would be taken for the release of side
  // button 4.
  if (code == 4 || code == 5) return;
  const int32_t b = code == 8 || code == 9 ? code - 4 : code;
  if (b < 1 || b > kIOMouseButtons) return;
  IOMouseState& m = s_eventMouse;
  // Drops to 0 even while another button is down; the held flags still show that one.
  m.button = 0;
  m.held[b - 1] = 0;
  // As for keys, a release cancels a press no step has seen yet: a click inside
  // one frame reports released and not pressed.
  m.pressed[b - 1] = 0;
  m.released[b - 1] = 1;
}

// The meaning of button depends on the device. For device 0 it is an event code, so 4 and 5 are
// wheel notches and 8 and 9 the side buttons; for devices 1 to 9 it is the button number 1 to 5
// itself.
void IO_DeviceButtonEvent(int32_t device, int32_t button, bool down) {
  if (device == 0) {
    (down ? IO_MouseDownEvent : IO_MouseUpEvent)(button);
    return;
  }
  if (!ButtonInRange(button, device)) return;
  IOMouseState& m = s_eventMice[device];
  const int b = button - 1;
  if (down) {
    m.lastButton = m.button = button;
    if (m.held[b] == 0) m.pressed[b] = 1;
    m.held[b] = 1;
  } else {
    m.button = 0;
    m.held[b] = m.pressed[b] = 0;
    m.released[b] = 1;
  }
}

// Changes only the event position; a device outside 0 to 9 is ignored.
void IO_DevicePositionEvent(int32_t device, int32_t x, int32_t y) {
  if (device == 0) {
    g_IOEventMouseX = x;
    g_IOEventMouseY = y;
  } else if (device > 0 && device < kIOMouseDevices) {
    g_IOEventDeviceX[device] = x;
    g_IOEventDeviceY[device] = y;
  }
}

// ---- Queries ------------------------------------------------------------------------------

bool IO_KeyHeld(int32_t key) { return KeyInRange(key) && s_stepKeys.held[key] != 0; }
bool IO_KeyPressed(int32_t key) { return KeyInRange(key) && s_stepKeys.pressed[key] != 0; }
bool IO_KeyReleased(int32_t key) { return KeyInRange(key) && s_stepKeys.released[key] != 0; }
bool IO_KeyboardCheck(int32_t key) { return CheckKeys(s_stepKeys.held, key); }
bool IO_KeyboardCheckHeld(int32_t key) { return CheckKeys(s_stepKeys.held, key); }
bool IO_KeyboardCheckPressed(int32_t key) { return CheckKeys(s_stepKeys.pressed, key); }
bool IO_KeyboardCheckReleased(int32_t key) { return CheckKeys(s_stepKeys.released, key); }

// Takes real buttons only: -1 and 0 answer false here, unlike in the IO_MouseCheckButton
// functions.
bool IO_MouseButtonHeld(int32_t button, int32_t device) {
  return ButtonInRange(button, device) && s_stepMouse[device].held[button - 1] != 0;
}
bool IO_MouseButtonPressed(int32_t button, int32_t device) {
  return ButtonInRange(button, device) && s_stepMouse[device].pressed[button - 1] != 0;
}
bool IO_MouseButtonReleased(int32_t button, int32_t device) {
  return ButtonInRange(button, device) && s_stepMouse[device].released[button - 1] != 0;
}

namespace {
// Tests the device alone, because the checks below accept buttons -1 and 0, which ButtonInRange
// would refuse.
bool DeviceInRange(int32_t device) { return device >= 0 && device < kIOMouseDevices; }
}  // namespace

// A device out of range answers false even for button 0, so false there does not mean that some
// button is held.
bool IO_MouseCheckButton(int32_t button, int32_t device) {
  return DeviceInRange(device) && CheckButtons(s_stepMouse[device].held, button);
}
bool IO_MouseCheckButtonPressed(int32_t button, int32_t device) {
  return DeviceInRange(device) && CheckButtons(s_stepMouse[device].pressed, button);
}
bool IO_MouseCheckButtonReleased(int32_t button, int32_t device) {
  return DeviceInRange(device) && CheckButtons(s_stepMouse[device].released, button);
}
bool IO_WheelUp(int32_t device) { return DeviceInRange(device) && s_stepMouse[device].wheelUp; }
bool IO_WheelDown(int32_t device) { return DeviceInRange(device) && s_stepMouse[device].wheelDown; }
float IO_WheelDeltaX(int32_t device) { return DeviceInRange(device) ? s_stepMouse[device].wheelDeltaX : 0; }
float IO_WheelDeltaY(int32_t device) { return DeviceInRange(device) ? s_stepMouse[device].wheelDeltaY : 0; }

uint32_t IO_GetLastChar() { return s_stepKeys.lastChar; }
int32_t IO_GetLastKey() { return s_stepKeys.lastKey; }
int32_t IO_GetCurrentKey() { return s_stepKeys.currentKey; }
int32_t IO_GetMouseLastButton(int32_t device) { return DeviceInRange(device) ? s_stepMouse[device].lastButton : 0; }
int32_t IO_GetMouseButton(int32_t device) { return DeviceInRange(device) ? s_stepMouse[device].button : 0; }
int32_t IO_GetMouseDeltaX() { return s_mouseDeltaX; }
int32_t IO_GetMouseDeltaY() { return s_mouseDeltaY; }

const char* IO_GetKeyboardString() {
  char* out = s_textBuffer;
  // Encodes the whole text again on each call. The encoder advances out past the bytes it writes,
  // which leaves out at the place for the terminator.
  for (int32_t i = 0; i < s_stepKeys.length; ++i) Utf8_EncodeChar(&out, int(s_stepKeys.text[i]));
  *out = '\0';
  return s_textBuffer;
}

// ---- Setters ----------------------------------------------------------------------------

void IO_SetKeyboardString(const char* text) {
  IOKeyboardState& s = s_stepKeys;
  s.length = 0;
  const char* cursor = text != nullptr ? text : "";
  while (*cursor != '\0' && s.length < kIOKeyboardStringMax) s.text[s.length++] = uint32_t(Utf8_DecodeChar(&cursor));
  // With 1024 code points the terminator takes the last of the array's 1025 entries.
  s.text[s.length] = 0;
  // The event copy must match, or the next step would restore the old text and typing would
  // continue from it.
  std::memcpy(s_eventKeys.text, s.text, sizeof(uint32_t) * size_t(s.length + 1));
  s_eventKeys.length = s.length;
}

void IO_SetLastChar(uint32_t c) { s_stepKeys.lastChar = s_eventKeys.lastChar = c; }

void IO_SetLastKey(int32_t key) {
  s_stepKeys.lastKey = s_eventKeys.lastKey = key;
  // The next live step copies this 0, so currentKey reads 0 from then on until another key goes
  // down. The step state's own currentKey is unchanged until that copy.
  s_eventKeys.currentKey = 0;
}

// Writes the step state only, so the value lasts until the next IO_ApplyEventState copies the
// event state's key over it. One set before the first step is merged into the event state and
// survives.
void IO_SetCurrentKey(int32_t key) {
  if (key < kIOKeyCount) s_stepKeys.currentKey = key;
}

// For device 0 the next live step replaces the value. Devices 1 to 9 keep it until one of their
// buttons goes down or up.
void IO_SetMouseLastButton(int32_t button, int32_t device) {
  if (ButtonInRange(button, device)) s_stepMouse[device].lastButton = button;
}

void IO_SetMouseButton(int32_t button, int32_t device) {
  if (ButtonInRange(button, device)) s_stepMouse[device].button = button;
}

// ---- Editing ----------------------------------------------------------------------------

int32_t IO_MapKey(int32_t key) { return KeyInRange(key) ? s_keyMap.code[key] : key; }

// The code itself is not limited to 0 to 255. Mapping a key to -1, for example, makes KeyDown and
// KeyUp ignore it.
void IO_SetKeyMap(int32_t key, int32_t code) {
  if (KeyInRange(key)) s_keyMap.code[key] = code;
}

void IO_ResetKeyMap() {
  s_keyMap = KeyMap{};
}

void IO_ClearKey(int32_t key) {
  if (!KeyInRange(key)) return;
  // Clearing the event copy too keeps a key that is still down from returning as held at the next
  // step. The key is used as given, without the key map.
  for (IOKeyboardState* k : {&s_stepKeys, &s_eventKeys}) k->held[key] = k->pressed[key] = k->released[key] = 0;
}

void IO_ClearMouseButton(int32_t button, int32_t device) {
  if (!ButtonInRange(button, device)) return;
  const int b = button - 1;
  IOMouseState& s = s_stepMouse[device];
  s.held[b] = s.pressed[b] = s.released[b] = 0;
  // As for keys, the event copy is cleared as well, or the next step would copy the held flag
  // back.
  IOMouseState& e = s_eventMice[device];
  e.held[b] = e.pressed[b] = e.released[b] = 0;
}
