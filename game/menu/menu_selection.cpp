// The menu's selection: the lookups by text id and buttonSelected, which moves
// the selection to a cell and marks the chosen widget.
#include "game/menu/menu.h"

using namespace kwl;

namespace game::menu {

namespace {

bool Same(const Value& a, const Value& b) { return Equal(a, b); }

}  // namespace

Value FindByTid(int32_t object, const Value& tid) {
  Value found = Noone();
  With(ObjectRef(object), [&](CInstance* i) {
    const Widget w(i);
    if (IsUnset(w.tid.value()) || !Same(w.tid.value(), tid)) return true;
    found = w.id.value();
    return false;
  });
  return found;
}

void ButtonSelected(const Controller& menu, Value row, Value column, const Value& direction, bool bump) {
  if (menu.bind) return;
  menu.bSelected = row;
  // The first text box of the row gets the keyboard, continuing from its text
  // (there is no on-screen keyboard to show on this platform). What was typed
  // before (the key that opened the page, keys pressed on the logo) is dropped.
  // A box has a page and a row but no column.
  With(ObjectRef(obj_menu_textbox), [&](CInstance* i) {
    const Widget box(i);
    if (!Same(box.bid.value(), row) || !Same(box.submenu.value(), menu.submenu.value())) return true;
    Value text = box.text.value();
    Place::Builtins().Set(kVar<"keyboard_string">, &text);
    return false;
  });
  // The join pages' rows have their own widths: five servers, two buttons.
  if (menu.submenu == 1 || menu.submenu == 47) {
    if (row == 1) {
      menu.bColumnCount = 5;
    } else if (row == 2) {
      if (column >= 2) column = Value(0);
      menu.bColumnCount = 2;
    }
  }
  bool found = false;
  With(ObjectRef(obj_menu_button), [&](CInstance* i) {
    const Widget w(i);
    if (!InGrid(w)) return true;
    const Value bcolumn = w.bcolumn.value();
    if (!Same(w.submenu.value(), menu.submenu.value()) ||
        (!Same(bcolumn, column) && bcolumn != -1 && column != -1) || !Same(w.bid.value(), row)) {
      w.image_blend = kWhite;
      return true;
    }
    if (bcolumn == -1 && direction != 0 && menu.bSelectedColumn == -1) {
      menu.bSelectedColumn = -1;
      return false;
    }
    if (column == -1 && bcolumn != -1 && bcolumn != 0) return true;
    if (found) return true;
    menu.bSelectedColumn = bcolumn;
    column = bcolumn;
    found = true;
    if (w.object_index != obj_menu_skin) w.image_blend = kSelectedTint;
    if (bump) w.offset = 3;
    return true;
  });
}

RValue* FindButtonMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  Return(result, FindByTid(obj_menu_button, Arg(argc, args, 0)));
  return result;
}
RValue* FindTextboxMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  Return(result, FindByTid(obj_menu_textbox, Arg(argc, args, 0)));
  return result;
}
RValue* FindTextpanelMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  Return(result, FindByTid(obj_menu_textpanel, Arg(argc, args, 0)));
  return result;
}
RValue* ButtonSelectedMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  ButtonSelected(Controller(self), Arg(argc, args, 0), Arg(argc, args, 1), Arg(argc, args, 2),
                 Arg(argc, args, 3).truthy());
  return result;
}

}  // namespace game::menu
