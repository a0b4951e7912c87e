// The on-screen controls of obj_controls: the two layout methods the menu's
// touch-layout page calls (each writes obj_config and saves the settings file,
// also for an id that names no control) and their drawing in the GUI layer.
#include "game/globals/globals.h"
#include "game/kwl/kwl.h"
#include "game/settings/settings.h"
#include "game/settings/touch.h"

using namespace kwl;
using game::global;
using game::settings::Config;
using game::settings::TouchLayout;
using game::settings::TouchState;

namespace {

// The control an id names (0 to 8, compared as numbers), or -1.
int ControlOf(const Value& id) {
  for (int k = 0; k <= 8; ++k) {
    if (Equal(id, Value(k))) return k;
  }
  return -1;
}

Value Arg(int argc, RValue** args, int k) { return k < argc ? Value::Of(*args[k]) : Value(); }

// Sets two of a control's variables (which two `pick` chooses), then saves.
template <typename Pick>
void SetPair(int argc, RValue** args, Pick pick) {
  const TouchLayout layout(Place::Target(game::settings::obj_config));
  const int control = ControlOf(Arg(argc, args, 0));
  if (control >= 0) {
    const auto slots = pick(layout.Of(control));
    slots.first.Set(Arg(argc, args, 1));
    slots.second.Set(Arg(argc, args, 2));
  }
  const Config config(Place::Target(game::settings::obj_config));
  CallMethod(config.save.value());
}

void DrawControl(int32_t sprite, const Value& frame, const TouchLayout::Control& c, bool touched) {
  const Num alpha = c.opacity.num() + (touched ? 0.15 : 0.0);
  Call(kFn<"draw_sprite_ext">, sprite, frame, c.x.value(), c.y.value(), c.scale.value(), c.scale.value(), 0,
       16777215, alpha);
}

}  // namespace

// buttonSetProp(id, scale, opacity)
RValue* kwl_Script_anon_40_219_40_kwl_Object_obj_controls_Create_0(CInstance* self, CInstance* other, RValue* result,
                                                                   int argc, RValue** args) {
  Frame frame(__func__, self, other);
  SetPair(argc, args, [](const TouchLayout::Control& c) { return std::make_pair(c.scale, c.opacity); });
  return result;
}

// buttonSetPos(id, x, y)
RValue* kwl_Script_anon_40_1132_40_kwl_Object_obj_controls_Create_0(CInstance* self, CInstance* other,
                                                                    RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  SetPair(argc, args, [](const TouchLayout::Control& c) { return std::make_pair(c.x, c.y); });
  return result;
}

// Draw GUI: the joystick and D, E, F, G, W where the joystick is in use, then
// A, B, C where the buttons are; a touched control is drawn a little stronger.
void kwl_Object_obj_controls_Draw_64(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const TouchState t(self);
  if (!global.showHud || !t.isMobile) return;
  const TouchLayout layout(Place::Target(game::settings::obj_config));
  if (t.jUse) {
    DrawControl(game::settings::spr_touch_joystick, t.jDir.value(), layout.Of(0), t.jTouchId != -1);
    for (int b = 4; b <= 8; ++b) {
      const bool touched = t.TouchId(b).num() != -1;
      DrawControl(game::settings::spr_touch_extras, Value(2 * (b - 4) + (touched ? 1 : 0)), layout.Of(b), touched);
    }
  }
  if (t.bUse) {
    for (int b = 1; b <= 3; ++b) {
      const bool touched = t.TouchId(b).num() != -1;
      DrawControl(game::settings::spr_touch_actions, Value(2 * (b - 1) + (touched ? 1 : 0)), layout.Of(b), touched);
    }
  }
}
