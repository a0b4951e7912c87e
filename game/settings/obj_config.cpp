// obj_config: the settings object's events and its three methods (load, save,
// applyRes). One persistent instance holds the settings for the whole run.
#include <string>
#include <utility>

#include "game/globals/globals.h"
#include "game/globals/save_files.h"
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

// applyRes(): the window of the screen mode: three window sizes, each one,
// two and three times the design's, or full screen; any other mode changes
// nothing.
RValue* kwl_Script_anon_40_8208_40_kwl_Object_obj_config_Create_0(CInstance* self, CInstance* other, RValue* result,
                                                                   int, RValue**) {
  Frame frame(__func__, self, other);
  const Config config(Place::Target(game::settings::obj_config));
  const Value mode = config.screenMode.value();
  for (int m = 0; m < 3; ++m) {
    if (mode == m) {
      Call(kFn<"window_set_fullscreen">, false);
      Call(kFn<"window_set_size">, 480 * (m + 1), 270 * (m + 1));
      Call(kFn<"window_center">);
      return result;
    }
  }
  if (mode == 3) Call(kFn<"window_set_fullscreen">, true);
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
  if (!instance_exists(ObjectRef(game::settings::obj_menu))) return;
  const Config config(self);
  const Menu menu(Place::Target(game::settings::obj_menu));
  const Value findButton = menu.findButton.value();
  const Value findTextbox = menu.findTextbox.value();
  const Value findTextpanel = menu.findTextpanel.value();
  SetOnWidget(CallMethod(findButton, "ping"), kVar<"state">, config.showPing.value());
  SetOnWidget(CallMethod(findButton, "fps"), kVar<"state">, config.showFps.value());
  SetOnWidget(CallMethod(findTextbox, "ip"), kVar<"text">, config.ip.value());
  SetOnWidget(CallMethod(findTextbox, "ip_mobile"), kVar<"text">, config.ip.value());
  SetOnWidget(CallMethod(findTextbox, "nickname"), kVar<"text">, global.nickname.value());
  // Each binding named as the number every reader of it takes.
  const std::pair<const char*, Num> panels[] = {
      {"left", global.KeyLeft.num()},    {"right", global.KeyRight.num()}, {"up", global.KeyUp.num()},
      {"down", global.KeyDown.num()},    {"jump", global.KeyA.num()},      {"special1", global.KeyB.num()},
      {"special2", global.KeyC.num()},   {"playerlist", global.KeyPList.num()},
      {"emotion1", global.KeyEm1.num()}, {"emotion2", global.KeyEm2.num()}, {"emotion3", global.KeyEm3.num()},
      {"emotion4", global.KeyIdle.num()}, {"hidegui", global.KeyHide.num()},
  };
  for (const auto& [tid, key] : panels) {
    SetOnWidget(CallMethod(findTextpanel, tid), kVar<"text">, scr_controls_keycode_to_key(Value(key)));
  }
}

// Game End: the settings are saved as the game closes; an error raised while
// the record is brought up to date is shown, and the game still closes.
void kwl_Object_obj_config_Other_3(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  game::RunOrReport(game::settings::kSaveFailed, [&] { game::settings::SaveSettings(Config(self)); });
}
