// obj_menu: the main menu's controller. Create binds its methods and arms the
// first selection; the step moves the selection with the bound keys, presses
// with the confirm keys, goes back with the back keys and captures a key for
// the key-binding page.
#include "game/globals/globals.h"
#include "game/menu/menu.h"

using namespace kwl;
using namespace game::menu;
using game::global;

void kwl_Object_obj_menu_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Controller menu(self);
  // Create does not go through ChangeSubmenu, so these values have to agree with page 0 of the
  // page table: line keys, 5 rows, no columns.
  menu.scheme = false;
  menu.bSelected = 0;
  menu.bCount = 5;
  menu.bSelectedColumn = 0;
  menu.bColumnCount = 0;
  menu.buttonA = false;
  menu.submenu = 0;
  menu.bind = false;
  menu.bindBtn = 0;
  menu.ignoreButtons = false;
  menu.mobSelectedButton = 0;
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  menu.findButton = MethodOf(FindButtonMethod, object);
  menu.findTextbox = MethodOf(FindTextboxMethod, object);
  menu.findTextpanel = MethodOf(FindTextpanelMethod, object);
  menu.bars = Call(kFn<"layer_background_get_id">, Call(kFn<"layer_get_id">, "Bars"));
  menu.buttonListed = MethodOf(ButtonListedMethod, object);
  menu.buttonSelected = MethodOf(ButtonSelectedMethod, object);
  menu.buttonPressed = MethodOf(ButtonPressedMethod, object);
  menu.changeSubmenu = MethodOf(ChangeSubmenuMethod, object);
  menu.textChanged = MethodOf(TextChangedMethod, object);
  menu.bindChanged = MethodOf(BindChangedMethod, object);
  menu.sliderChanged = MethodOf(SliderChangedMethod, object);
  // Waiting a step lets the room's other instances run their Create events, so that the first
  // selection finds the widgets set up.
  Call(kFn<"alarm_set">, 0, 1);
}

// Alarm 0, one step after Create: the first selection, then the join the
// command line asks for.
void kwl_Object_obj_menu_Alarm_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  ButtonSelected(Controller(self), Value(0), Value(-1), Value(0), false);
  JoinFromCommandLine();
}

namespace {

void Navigated() { audio_play_sound(SoundRef(snd_menu_navigate), 0, false); }

// Grid pages: up and down change the row, left and right the column.
void GridKeys(const Controller& menu) {
  if (keyboard_check_pressed(global.KeyUp)) {
    menu.bSelected -= 1;
    // Wrapping upwards also forgets the column: -1 lets ButtonSelected take column 0 or a spanning
    // widget in the last row. With 11 rows, up from row 0 lands on row 10. Wrapping downwards
    // keeps the column.
    if (menu.bSelected < 0) {
      menu.bSelectedColumn = -1;
      menu.bSelected = menu.bCount - 1;
    }
    ButtonSelected(menu, menu.bSelected.value(), menu.bSelectedColumn.value(), Value(0), true);
    Navigated();
  }
  if (keyboard_check_pressed(global.KeyDown)) {
    menu.bSelected += 1;
    if (menu.bSelected >= menu.bCount) menu.bSelected = 0;
    ButtonSelected(menu, menu.bSelected.value(), menu.bSelectedColumn.value(), Value(0), true);
    Navigated();
  }
  if (keyboard_check_pressed(global.KeyLeft)) {
    menu.bSelectedColumn -= 1;
    // ButtonListed is asked only past the left edge; if it declines, the column wraps. With 2
    // columns, left from 0 gives -1 and then 1; with 0 columns the wrap gives -1, the column of a
    // spanning widget.
    if (menu.bSelectedColumn < 0 &&
        !ButtonListed(menu, menu.bSelected.value(), menu.bSelectedColumn.value(), Value(-1))) {
      menu.bSelectedColumn = menu.bColumnCount - 1;
    }
    ButtonSelected(menu, menu.bSelected.value(), menu.bSelectedColumn.value(), Value(-1), true);
    Navigated();
  }
  if (keyboard_check_pressed(global.KeyRight)) {
    bool listed = false;
    menu.bSelectedColumn += 1;
    if (menu.bSelectedColumn >= menu.bColumnCount) {
      if (ButtonListed(menu, menu.bSelected.value(), menu.bSelectedColumn.value(), Value(1))) {
        listed = true;
      } else {
        menu.bSelectedColumn = 0;
      }
    }
    ButtonSelected(menu, menu.bSelected.value(), menu.bSelectedColumn.value(), Value(1), true);
    Navigated();
    // From a spanning widget the column goes from -1 to 0, which is no edge on a page with
    // columns, and ButtonSelected then sets it back to -1. ButtonListed gets the step here
    // instead, unless it already took it above.
    if (menu.bSelectedColumn == -1 && !listed) {
      ButtonListed(menu, menu.bSelected.value(), menu.bSelectedColumn.value(), Value(1));
    }
  }
}

// Line pages: left and right move along the widgets.
void LineKeys(const Controller& menu) {
  // bSelected is the place along the line, and the column is passed on unchanged. With 5 rows,
  // left from 0 gives 4 and right from 4 gives 0.
  if (keyboard_check_pressed(global.KeyLeft)) {
    menu.bSelected -= 1;
    if (menu.bSelected < 0) menu.bSelected = menu.bCount - 1;
    ButtonSelected(menu, menu.bSelected.value(), menu.bSelectedColumn.value(), Value(0), true);
    Navigated();
  }
  if (keyboard_check_pressed(global.KeyRight)) {
    menu.bSelected += 1;
    if (menu.bSelected >= menu.bCount) menu.bSelected = 0;
    ButtonSelected(menu, menu.bSelected.value(), menu.bSelectedColumn.value(), Value(0), true);
    Navigated();
  }
}

constexpr int kKeyAny = 1;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;

}  // namespace

void kwl_Object_obj_menu_Step_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Controller menu(self);
  // ButtonPressed sets this and returns early while it is set, so KeyA and Enter in the same step
  // press once.
  menu.buttonA = false;
  // Any key ends the capture, Escape and Enter included, because the return below keeps them from
  // their usual work.
  if (menu.bind) {
    if (keyboard_check_pressed(kKeyAny)) {
      KwlValue scratch;
      const Value last = Value::Of(*Place::Builtins().Peek(kVar<"keyboard_lastkey">, &scratch));
      BindChanged(menu, menu.bindBtn.value(), last);
      menu.bind = false;
    }
    return;
  }
  // Movement comes before the presses, so a confirm key hit in the same step acts on the new cell.
  if (menu.scheme) {
    GridKeys(menu);
  } else {
    LineKeys(menu);
  }
  // While a text box holds the keyboard, the bound keys may be letters being typed, so they
  // neither press nor go back; Escape and Enter below still do.
  if (!menu.ignoreButtons) {
    if (keyboard_check_pressed(global.KeyA)) ButtonPressed(menu, menu.bSelected.value(), menu.bSelectedColumn.value());
    if (keyboard_check_pressed(global.KeyB)) ChangeSubmenu(menu, Value(0));
  }
  // On page 0 itself this only puts the selection back on the first row.
  if (keyboard_check_pressed(kKeyEscape)) ChangeSubmenu(menu, Value(0));
  if (keyboard_check_pressed(kKeyEnter)) ButtonPressed(menu, menu.bSelected.value(), menu.bSelectedColumn.value());
}

// Pre-draw: a text box that holds the keyboard claims it again in its draw.
void kwl_Object_obj_menu_Draw_76(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  // The step reads what the previous frame's draws left here, so the bound keys work again once no
  // box claims the keyboard.
  Controller(self).ignoreButtons = false;
}
