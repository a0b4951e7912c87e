// The menu's change handlers: an edit made in a widget becomes a stored setting
// (the server address, the nickname, a key binding, a touch control's opacity),
// saved at once.
#include "game/globals/globals.h"
#include "game/menu/menu.h"
#include "game/settings/settings.h"

using namespace kwl;

namespace game::menu {

namespace {

const Script scr_nickname_validate("kwl_Script_scr_nickname_validate");
const Script scr_controls_keycode_to_key("kwl_Script_scr_controls_keycode_to_key");

// The config object is reached through its object index, not through self, so a handler can save
// whichever instance it runs on.
void SaveSettings() {
  const settings::Config config(Place::Target(settings::obj_config));
  CallMethod(config.save.value());
}

// The bindings the key-binding page names, and the global each sets.
struct Binding {
  const char* name;
  // Refers to the variable's own handle, so a table row names a global without holding its value.
  const Var& global;
};
const Binding kBindings[] = {
    {"up", kVar<"KeyUp">},         {"down", kVar<"KeyDown">},       {"left", kVar<"KeyLeft">},
    {"right", kVar<"KeyRight">},   {"jump", kVar<"KeyA">},          {"special1", kVar<"KeyB">},
    {"special2", kVar<"KeyC">},    {"hidegui", kVar<"KeyHide">},    {"playerlist", kVar<"KeyPList">},
    {"emotion1", kVar<"KeyEm1">},  {"emotion2", kVar<"KeyEm2">},    {"emotion3", kVar<"KeyEm3">},
    {"emotion4", kVar<"KeyIdle">},
};

struct TouchWidget : View {
  using View::View;
  Field<"bid"> bid{*this};
  Field<"scale"> scale{*this};
};
struct Controls : View {
  using View::View;
  Field<"buttonSetProp"> buttonSetProp{*this};
};

}  // namespace

// The name serves twice: as the tid of the text panel to relabel and as the key into kBindings.
// With "jump", the panel tagged "jump" shows the key's name and KeyA receives the code itself. A
// name outside the table sets no global, yet the save still runs.
void BindChanged(const Controller&, const Value& name, const Value& key) {
  const Value panel = FindByTid(obj_menu_textpanel, name);
  // FindByTid gives noone when no panel carries the name; the binding is still stored then.
  if (!IsNoone(panel)) Widget(Place::Of(panel)).text = scr_controls_keycode_to_key(key);
  for (const Binding& b : kBindings) {
    if (Equal(name, Value(b.name))) {
      Value code = key;
      Place::Global().Set(b.global, &code);
      break;
    }
  }
  SaveSettings();
}

RValue* BindChangedMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  BindChanged(Controller(self), Arg(argc, args, 0), Arg(argc, args, 1));
  return result;
}

RValue* TextChangedMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const Controller menu(self);
  const Value text = Arg(argc, args, 1);
  // The open page decides what the text means, and argument 0 is not read. On pages other than 1,
  // 47 and 2 the edit is dropped and nothing is saved.
  if (menu.submenu == 1 || menu.submenu == 47) {
    settings::Config(Place::Target(settings::obj_config)).ip = text;
    SaveSettings();
  } else if (menu.submenu == 2) {
    // A usable name is stored as typed, colour codes included; "@ ~" has nothing left once those
    // are removed, so a numbered player name is stored instead.
    global.nickname = scr_nickname_validate(text);
    SaveSettings();
  }
  return result;
}

// The opacity slider of the touch layout page: the chosen control keeps its scale.
RValue* SliderChangedMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const Controller menu(self);
  const Value value = Arg(argc, args, 0);
  const Controls controls(Place::Target(settings::obj_controls));
  if (menu.mobSelectedButton == 0) {
    const TouchWidget pad(Place::Target(object::obj_menu_mobiledpad));  // obj_menu_mobiledpad
    CallMethod(controls.buttonSetProp.value(), 0, pad.scale.value(), value);
    return result;
  }
  // Selection 3 searches object 167 and selection 4 object 168; the bid test below then picks the
  // instance, and without a match no property is set.
  const int32_t object = menu.mobSelectedButton <= 3 ? 167 : 168;  // obj_menu_mobilebutton, ...2
  With(ObjectRef(object), [&](CInstance* i) {
    const TouchWidget w(i);
    if (w.bid.CompareWith(menu.mobSelectedButton.value()) == 0) {
      CallMethod(controls.buttonSetProp.value(), w.bid.value(), w.scale.value(), value);
    }
    return true;
  });
  return result;
}

}  // namespace game::menu
