// The main menu: its controller obj_menu (the page shown, the selected cell of
// the page's grid, key capture) and its widgets. The controller's methods are
// method values bound to its instance by its Create event; widgets and the
// settings object call them through obj_menu.
#pragma once

#include <string>
#include <vector>

#include "game/kwl/kwl.h"

namespace game::menu {

using game::object::obj_menu;
using game::object::obj_menu_button;  // and every widget derived from it
using game::object::obj_menu_icon;
using game::object::obj_menu_serverbutton;
using game::object::obj_menu_pet;
using game::object::obj_menu_skin;  // keeps its own tint when selected
using game::object::obj_menu_taunt;
using game::object::obj_menu_textbox;
using game::object::obj_menu_textpanel;
using game::object::obj_menu_togglebutton;
using game::object::obj_menu_portrait;
using game::object::obj_menu_credits;
using game::object::obj_menu_gif;

using game::sound::snd_menu_navigate;
using game::sound::snd_menu_confirm;
constexpr double kWhite = 16777215;
constexpr double kSelectedTint = 145;

struct Controller : kwl::View {
  using View::View;
  Field<"scheme"> scheme{*this};
  Field<"bSelected"> bSelected{*this};
  Field<"bCount"> bCount{*this};
  Field<"bSelectedColumn"> bSelectedColumn{*this};
  Field<"bColumnCount"> bColumnCount{*this};
  Field<"buttonA"> buttonA{*this};
  Field<"submenu"> submenu{*this};
  Field<"bind"> bind{*this};
  Field<"bindBtn"> bindBtn{*this};
  Field<"ignoreButtons"> ignoreButtons{*this};
  Field<"mobSelectedButton"> mobSelectedButton{*this};
  Field<"bars"> bars{*this};
  Field<"findButton"> findButton{*this};
  Field<"findTextbox"> findTextbox{*this};
  Field<"findTextpanel"> findTextpanel{*this};
  Field<"buttonListed"> buttonListed{*this};
  Field<"buttonSelected"> buttonSelected{*this};
  Field<"buttonPressed"> buttonPressed{*this};
  Field<"changeSubmenu"> changeSubmenu{*this};
  Field<"textChanged"> textChanged{*this};
  Field<"bindChanged"> bindChanged{*this};
  Field<"sliderChanged"> sliderChanged{*this};
};

// The controller, wherever the calling code runs (reads its first instance).
inline Controller TheMenu() { return Controller(kwl::Place::Target(obj_menu)); }

// A menu widget: the cell of its page's grid and what it shows.
struct Widget : kwl::View {
  using View::View;
  Field<"submenu"> submenu{*this};
  Field<"bid"> bid{*this};
  Field<"bcolumn"> bcolumn{*this};
  Field<"tid"> tid{*this};
  Field<"offset"> offset{*this};
  Field<"sY"> sY{*this};
  Field<"text"> text{*this};
  Field<"state"> state{*this};
  Field<"click"> click{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"object_index"> object_index{*this};
  Field<"id"> id{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// Whether a widget has its cell: a widget without a page, row or column takes no
// part in the selection.
inline bool IsUnset(const kwl::Value& v) { return RValue_IsUnset(&v); }
inline bool InGrid(const Widget& w) {
  return !IsUnset(w.submenu.value()) && !IsUnset(w.bid.value()) && !IsUnset(w.bcolumn.value());
}

// The controller's methods, run with the controller as self.
void ButtonSelected(const Controller& menu, kwl::Value row, kwl::Value column, const kwl::Value& direction,
                    bool bump);
void ChangeSubmenu(const Controller& menu, const kwl::Value& page);
void ButtonPressed(const Controller& menu, const kwl::Value& row, const kwl::Value& column);
// The previous or next page of the set first..last, wrapping at both ends;
// with restart, every animation goes back to its first frame unless the page
// wrapped.
void TurnPage(const Controller& menu, bool next, int first, int last, bool restart);
bool ButtonListed(const Controller& menu, const kwl::Value& row, const kwl::Value& column,
                  const kwl::Value& direction);
void BindChanged(const Controller& menu, const kwl::Value& name, const kwl::Value& key);
// The first widget of the object (with its descendants) whose tid equals the
// text, or noone.
kwl::Value FindByTid(int32_t object, const kwl::Value& tid);

// Method values of the controller (CompiledScriptFn form), bound by Create.
RValue* FindButtonMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* FindTextboxMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* FindTextpanelMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* ButtonListedMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* ButtonSelectedMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* ButtonPressedMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* ChangeSubmenuMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* TextChangedMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* BindChangedMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* SliderChangedMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

// Argument k of a call, undefined when the caller left it out.
inline kwl::Value Arg(int argc, RValue** args, int k) { return k < argc ? kwl::Value::Of(*args[k]) : kwl::Value(); }
// Sets a script result.
inline void Return(RValue* result, const kwl::Value& value) {
  RValue_Free(result);
  RValue_CopyNew(result, &value);
}

// The pop of the button family: raised by offset above sY, decaying 0.2 a step.
void PopStep(const Widget& w);
// A left click on the widget this step (mouse pressed inside its mask).
bool ClickedThisStep();
// Draws text as the game's sprite-font text does; its width in pixels.
kwl::Value DrawText(kwl::Num x, kwl::Num y, const kwl::Value& text, const kwl::Value& colour = kwl::Value());

// The address after "-join" among the command line's tokens; empty when there is
// none or a switch stands in its place.
std::string JoinOptionAddress(const std::vector<std::string>& tokens);
// Joins the "-join" address of the runner's command line, the first time only.
void JoinFromCommandLine();

}  // namespace game::menu

// One per-instance block of the menu room: instance code n sets its widget's
// values through `View` (each page file gives its own fields) before Create.
#define GAME_MENU_BLOCK(View, n, ...)                                             \
  void kwl_RoomCC_room_menu_##n##_PreCreate(CInstance* self, CInstance* other) { \
    kwl::Frame frame(__func__, self, other);                                      \
    const View w(self);                                                           \
    __VA_ARGS__;                                                                  \
  }

