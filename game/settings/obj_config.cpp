// obj_config: the settings object's events and its three methods (load, save,
// applyRes). One persistent instance holds the settings for the whole run.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "game/globals/globals.h"
#include "game/settings/settings.h"
#include "runtime/value/instance.h"

using namespace kwl;
using game::global;
using game::settings::Config;

RValue* kwl_Script_anon_40_2660_40_kwl_Object_obj_config_Create_0(CInstance* self, CInstance* other, RValue* result,
                                                                   int argc, RValue** args);
RValue* kwl_Script_anon_40_5160_40_kwl_Object_obj_config_Create_0(CInstance* self, CInstance* other, RValue* result,
                                                                   int argc, RValue** args);
RValue* kwl_Script_anon_40_8208_40_kwl_Object_obj_config_Create_0(CInstance* self, CInstance* other, RValue* result,
                                                                   int argc, RValue** args);

namespace {

const Script scr_controls_keycode_to_key("kwl_Script_scr_controls_keycode_to_key");

// The menu's lookups and what the settings put into the widgets they find.
struct Menu : View {
  using View::View;
  Field<"findButton"> findButton{*this};
  Field<"findTextbox"> findTextbox{*this};
  Field<"findTextpanel"> findTextpanel{*this};
};

void SetOnWidget(const Value& widget, const Var& name, Value value) {
  if (IsNoone(widget)) return;
  Place::Of(widget).Set(name, &value);
}

// The window mode on the options page: the button whose Left and Right step it
// (row 1 of page 2) shows the mode's caption, its frames following its first
// in mode order.
void ShowScreenMode(const Config& config) {
  constexpr int32_t kObjButton = 157;
  constexpr int kOptionsPage = 2, kModeRow = 1, kModes = 4;
  const Num mode = config.screenMode;
  int shown = -1;
  for (int m = 0; m < kModes; ++m)
    if (mode == m) shown = m;
  if (shown < 0) return;
  With(ObjectRef(kObjButton), [&](CInstance* i) {
    const Place button = Place::Self(i);
    if (i->i_objindex != kObjButton || !(button.Number(kVar<"submenu">) == kOptionsPage) ||
        !(button.Number(kVar<"bid">) == kModeRow))
      return true;
    // The frame it was placed on is the first mode's.
    if (!Call(kFn<"variable_instance_exists">, Value(double(i->i_id)), "modeFrame").truthy()) {
      Value placed(button.Number(kVar<"image_index">).real());
      button.Set(kVar<"modeFrame">, &placed);
    }
    Value frame(button.Number(kVar<"modeFrame">).real() + shown);
    button.Set(kVar<"image_index">, &frame);
    return false;
  });
}

}  // namespace

// load(path): reads a settings file; raises when it cannot (the start-up
// recovery calls the file layer directly and reports instead).
RValue* kwl_Script_anon_40_2660_40_kwl_Object_obj_config_Create_0(CInstance* self, CInstance* other, RValue* result,
                                                                   int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const Config config(self);
  const std::string path = argc > 0 ? QkGetString(args[0], 0) : "";
  std::string error;
  if (!game::settings::LoadSettings(config, path.c_str(), &error)) {
    Call(kFn<"show_error">, ("Settings: " + error).c_str(), false);
  }
  return result;
}

// save(): writes the settings file and its backup; a failure is reported.
RValue* kwl_Script_anon_40_5160_40_kwl_Object_obj_config_Create_0(CInstance* self, CInstance* other, RValue* result,
                                                                   int, RValue**) {
  Frame frame(__func__, self, other);
  game::settings::SaveSettings(Config(self));
  return result;
}

// applyRes(): the window of the screen mode (three window sizes, full screen),
// its name shown on the options page.
RValue* kwl_Script_anon_40_8208_40_kwl_Object_obj_config_Create_0(CInstance* self, CInstance* other, RValue* result,
                                                                   int, RValue**) {
  Frame frame(__func__, self, other);
  const Config config(Place::Target(game::settings::kObjConfig));
  ShowScreenMode(config);
  for (int mode = 0; mode < 3; ++mode) {
    if (config.screenMode == mode) {
      Call(kFn<"window_set_fullscreen">, false);
      // A window larger than the screen would hide part of the game: one that
      // does not fit is made as large as fits, in the same shape.
      double width = 480 * (mode + 1), height = 270 * (mode + 1);
      const double screenWidth = Call(kFn<"display_get_width">).num().real();
      const double screenHeight = Call(kFn<"display_get_height">).num().real();
      if (screenWidth > 0 && screenHeight > 0 && (width > screenWidth || height > screenHeight)) {
        const double scale = std::min(screenWidth / width, screenHeight / height);
        width = std::floor(width * scale);
        height = std::floor(height * scale);
      }
      Call(kFn<"window_set_size">, width, height);
      Call(kFn<"window_center">);
      return result;
    }
  }
  if (config.screenMode == 3) Call(kFn<"window_set_fullscreen">, true);
  return result;
}

void kwl_Object_obj_config_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Config config(self);
  Call(kFn<"randomize">);
  // The constructor's record is always whole: nothing to report.
  std::string error;
  game::settings::RecordToVariables(config, game::settings::MakeDefaultRecord(), &error);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  config.load = MethodOf(kwl_Script_anon_40_2660_40_kwl_Object_obj_config_Create_0, object);
  config.save = MethodOf(kwl_Script_anon_40_5160_40_kwl_Object_obj_config_Create_0, object);
  game::settings::RecoverSettings(config);
  config.applyRes = MethodOf(kwl_Script_anon_40_8208_40_kwl_Object_obj_config_Create_0, object);
  if (!global.configInit) {
    global.configInit = true;
    CallMethod(config.applyRes.value());
  }
}

// Room Start: the menu widgets are filled one step later, when they exist.
void kwl_Object_obj_config_Other_4(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"alarm_set">, 0, 1);
}

// Alarm 0: the current settings into the main menu's widgets.
void kwl_Object_obj_config_Alarm_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  if (!instance_exists(ObjectRef(game::settings::kObjMenu))) return;
  const Config config(self);
  const Menu menu(Place::Target(game::settings::kObjMenu));
  const Value findButton = menu.findButton.value();
  const Value findTextbox = menu.findTextbox.value();
  const Value findTextpanel = menu.findTextpanel.value();
  SetOnWidget(CallMethod(findButton, "ping"), kVar<"state">, config.showPing.value());
  SetOnWidget(CallMethod(findButton, "fps"), kVar<"state">, config.showFps.value());
  SetOnWidget(CallMethod(findTextbox, "ip"), kVar<"text">, config.ip.value());
  SetOnWidget(CallMethod(findTextbox, "ip_mobile"), kVar<"text">, config.ip.value());
  SetOnWidget(CallMethod(findTextbox, "nickname"), kVar<"text">, global.nickname.value());
  const std::pair<const char*, Value> panels[] = {
      {"left", global.KeyLeft.value()},    {"right", global.KeyRight.value()}, {"up", global.KeyUp.value()},
      {"down", global.KeyDown.value()},    {"jump", global.KeyA.value()},      {"special1", global.KeyB.value()},
      {"special2", global.KeyC.value()},   {"playerlist", global.KeyPList.value()},
      {"emotion1", global.KeyEm1.value()}, {"emotion2", global.KeyEm2.value()}, {"emotion3", global.KeyEm3.value()},
      {"emotion4", global.KeyIdle.value()}, {"hidegui", global.KeyHide.value()},
  };
  for (const auto& [tid, key] : panels) {
    SetOnWidget(CallMethod(findTextpanel, tid), kVar<"text">, scr_controls_keycode_to_key(key));
  }
  ShowScreenMode(config);
}

// Game End: the settings are saved as the game closes.
void kwl_Object_obj_config_Other_3(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  game::settings::SaveSettings(Config(self));
}
