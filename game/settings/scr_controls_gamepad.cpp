// scr_controls_init_gamepad, scr_controls_update_gamepad: one gamepad in place of
// the keyboard. The pad keeps no state the game reads: each step it becomes
// simulated presses and releases of key codes, seen by the game one step later.
// The action buttons press whatever code the bindings hold; the left stick always
// drives the arrow keys.
#include "game/globals/globals.h"
#include "game/kwl/kwl.h"

using namespace kwl;
using game::global;

namespace {

struct Pad : View {
  using View::View;
  Field<"gamepadId"> gamepadId{*this};
  Field<"useGamepad"> useGamepad{*this};
  Field<"isMobile"> isMobile{*this};
};

constexpr int kSlots = 10;
constexpr double kDeadZone = 0.5;

constexpr int kButtonA = 32769, kButtonB = 32770, kButtonX = 32771, kButtonY = 32772;
constexpr int kLeftTrigger = 32775, kRightTrigger = 32776, kStart = 32778;
constexpr int kPadUp = 32781, kPadDown = 32782, kPadLeft = 32783, kPadRight = 32784;
constexpr int kStickX = 32785, kStickY = 32786;

constexpr int kArrowLeft = 37, kArrowUp = 38, kArrowRight = 39, kArrowDown = 40;
constexpr int kEnter = 13;

void Press(Num key) { Call(kFn<"keyboard_key_press">, key); }
void Release(Num key) { Call(kFn<"keyboard_key_release">, key); }

bool ButtonPressed(const Value& slot, int button) {
  return Call(kFn<"gamepad_button_check_pressed">, slot, button).truthy();
}
bool ButtonReleased(const Value& slot, int button) {
  return Call(kFn<"gamepad_button_check_released">, slot, button).truthy();
}

// One stick axis onto its two arrow keys; at rest both are let go, whoever
// holds them (a physical key included).
void StickAxis(Num position, int negativeKey, int positiveKey) {
  if (position > 0) {
    if (!keyboard_check(positiveKey)) Press(positiveKey);
  } else if (position < 0) {
    if (!keyboard_check(negativeKey)) Press(negativeKey);
  } else {
    if (keyboard_check(negativeKey)) Release(negativeKey);
    if (keyboard_check(positiveKey)) Release(positiveKey);
  }
}

}  // namespace

RValue* kwl_Script_scr_controls_init_gamepad(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const Pad pad(self);
  pad.gamepadId = -1;
  pad.useGamepad = false;
  return result;
}

RValue* kwl_Script_scr_controls_update_gamepad(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const Pad pad(self);
  // The bindings as they are now: a rebinding counts from the next update.
  struct Mapped {
    int button;
    Num key;
  };
  const Mapped mapped[] = {
      {kButtonA, global.KeyA},          {kButtonB, global.KeyB},        {kButtonX, global.KeyC},
      {kStart, kEnter},                 {kLeftTrigger, global.KeyPList}, {kRightTrigger, global.KeyHide},
      {kPadUp, global.KeyEm1},          {kPadRight, global.KeyEm2},     {kPadLeft, global.KeyEm2},
      {kPadDown, global.KeyEm3},
  };

  // The first connected slot wins.
  if (pad.gamepadId == -1) {
    for (int slot = 0; slot < kSlots; ++slot) {
      if (Call(kFn<"gamepad_is_connected">, slot).truthy()) {
        pad.gamepadId = slot;
        Call(kFn<"gamepad_set_axis_deadzone">, slot, kDeadZone);
        break;
      }
    }
  }
  if (pad.gamepadId == -1) return result;
  const Value slot = pad.gamepadId.value();
  if (!Call(kFn<"gamepad_is_connected">, slot).truthy()) {
    // Searched again next step; whatever the pad held stays held.
    pad.gamepadId = -1;
    return result;
  }

  if (!pad.useGamepad) {
    // Waiting for a face button: that press only wakes the layer.
    for (int button : {kButtonA, kButtonB, kButtonX, kButtonY}) {
      if (ButtonPressed(slot, button)) pad.useGamepad = true;
    }
    if (pad.useGamepad) pad.isMobile = false;
    return result;
  }

  StickAxis(Call(kFn<"gamepad_axis_value">, slot, kStickX).num(), kArrowLeft, kArrowRight);
  StickAxis(Call(kFn<"gamepad_axis_value">, slot, kStickY).num(), kArrowUp, kArrowDown);
  for (const Mapped& m : mapped) {
    if (ButtonPressed(slot, m.button)) Press(m.key);
  }
  for (const Mapped& m : mapped) {
    if (ButtonReleased(slot, m.button)) Release(m.key);
  }
  return result;
}

// Each script file's top-level code: the script as a method under its name.
RValue* kwl_GlobalScript_scr_controls_init_gamepad(CInstance* self, CInstance* other, RValue* result, int,
                                                   RValue**) {
  Frame frame(__func__, self, other);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  Value method = MethodOf(kwl_Script_scr_controls_init_gamepad, object);
  Place::Object(object).Set(kVar<"scr_controls_init_gamepad">, &method);
  return result;
}

RValue* kwl_GlobalScript_scr_controls_update_gamepad(CInstance* self, CInstance* other, RValue* result, int,
                                                     RValue**) {
  Frame frame(__func__, self, other);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  Value method = MethodOf(kwl_Script_scr_controls_update_gamepad, object);
  Place::Object(object).Set(kVar<"scr_controls_update_gamepad">, &method);
  return result;
}
