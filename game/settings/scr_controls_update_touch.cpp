// scr_controls_update_touch: up to 24 touches into the on-screen joystick (the
// four arrow keys) and the eight buttons (their actions), once per Begin Step
// of obj_controls. The layout is read from obj_config on every use. A touch
// takes a free control whose circle holds it and keeps it until it is lifted or
// (buttons only) leaves the circle; the joystick keeps its finger anywhere.
#include "game/settings/settings.h"
#include "game/settings/touch.h"

using namespace kwl;
using game::settings::Slot;
using game::settings::TouchLayout;
using game::settings::TouchState;

namespace {

constexpr int kDevices = 24;
constexpr int kKeyH = 72, kKeyNum8 = 104;
constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr double kJoystickCapture = 160;
constexpr double kJoystickDeadZone = 16;
constexpr double kActionRadius = 40;  // A, B, C
constexpr double kExtraRadius = 22;   // D, E, F, G, W

void Press(int key) { Call(kFn<"keyboard_key_press">, key); }
void Release(int key) { Call(kFn<"keyboard_key_release">, key); }
bool Down(const Value& device) { return Call(kFn<"device_mouse_check_button">, device, 1).truthy(); }
// Undefined for devices past 9: read only where the device is down.
Value GuiX(const Value& device) { return Call(kFn<"device_mouse_x_to_gui">, device); }
Value GuiY(const Value& device) { return Call(kFn<"device_mouse_y_to_gui">, device); }
bool InCircle(const Value& x, const Value& y, const Value& cx, const Value& cy, const Value& radius) {
  return Call(kFn<"point_in_circle">, x, y, cx, cy, radius).truthy();
}

void ReleaseArrows() {
  Release(kLeft);
  Release(kRight);
  Release(kUp);
  Release(kDown);
}

}  // namespace

RValue* kwl_Script_scr_controls_update_touch(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const TouchState t(self);
  const TouchLayout layout(Place::Target(game::settings::obj_config));
  if (!t.isMobile) return result;
  if (keyboard_check(kKeyH) || keyboard_check(kKeyNum8)) {
    t.isMobile = false;
    return result;
  }

  // A touch closes the system keyboard once it has been open for six steps.
  if (Call(kFn<"keyboard_virtual_status">).truthy()) {
    const bool longOpen = t.kbdTimer >= 6;
    t.kbdTimer += 1;
    if (longOpen && Call(kFn<"mouse_check_button">, -1).truthy()) Call(kFn<"keyboard_virtual_hide">);
  } else {
    t.kbdTimer = 0;
  }

  for (int i = 0; i < kDevices; ++i) {
    const Value device(i);
    const Value mx = GuiX(device), my = GuiY(device);
    const bool pressed = Down(device);
    if (pressed && t.jTouchId == -1 &&
        InCircle(mx, my, layout.dpadX.value(), layout.dpadY.value(), Value(kJoystickCapture))) {
      t.jTouchId = i;
    }
    if (!t.jUse) t.jTouchId = -1;
    if (!t.bUse) {
      // The buttons are cleared without their actions, and the update ends here.
      for (int b = 1; b <= 8; ++b) t.TouchId(b).Set(Value(-1));
      return result;
    }
    for (int b = 1; b <= 8; ++b) {
      const TouchLayout::Control c = layout.Of(b);
      const Slot id = t.TouchId(b);
      const Num radius = Num(b <= 3 ? kActionRadius : kExtraRadius) * c.scale.num();
      if (pressed && InCircle(mx, my, c.x.value(), c.y.value(), Value(radius))) {
        if (id.num() == -1) {
          id.Set(Value(i));
          CallMethod(t.Action(b).value(), true);
        }
      } else if (id.num() == i) {
        CallMethod(t.Action(b).value(), false);
        id.Set(Value(-1));
      }
    }
  }

  if (t.jTouchId != -1 && t.GTouchId == -1) {
    const Value holder = t.jTouchId.value();
    if (!Down(holder)) {
      t.jTouchId = -1;
    } else {
      const Num dx = GuiX(holder).num() - layout.dpadX.num();
      const Num dy = GuiY(holder).num() - layout.dpadY.num();
      const Num limit = kJoystickDeadZone * layout.jScale.num();
      // Vertical first; the horizontal test runs last, so jDir shows it.
      if (dy > limit) {
        Press(kDown);
        t.jDir = 4;
      } else if (dy < -limit) {
        Press(kUp);
        t.jDir = 3;
      } else {
        Release(kUp);
        Release(kDown);
      }
      if (dx > limit) {
        Press(kRight);
        t.jDir = 2;
      } else if (dx < -limit) {
        Press(kLeft);
        t.jDir = 1;
      } else {
        Release(kRight);
        Release(kLeft);
      }
    }
  }
  if (t.jTouchId == -1 || t.GTouchId != -1) {
    ReleaseArrows();
    t.jDir = 0;
  }
  return result;
}

// The script file's top-level code: the script as a method under its name.
RValue* kwl_GlobalScript_scr_controls_update_touch(CInstance* self, CInstance* other, RValue* result, int,
                                                   RValue**) {
  Frame frame(__func__, self, other);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  Value method = MethodOf(kwl_Script_scr_controls_update_touch, object);
  Place::Object(object).Set(kVar<"scr_controls_update_touch">, &method);
  return result;
}
