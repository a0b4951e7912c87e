// buttonListed: what a left or right press past the edge of a page's grid does.
// It steps the window mode, turns the pages of a set (rules, characters, shop
// characters, skins) and walks each section's ring of tab pages; the result
// tells the step whether the key was taken (false: the column wraps).
#include "game/menu/menu.h"
#include "game/settings/settings.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::menu {

namespace {

struct Controls : View {
  using View::View;
  Field<"isMobile"> isMobile{*this};
};

void Go(const Controller& menu, int page) { ChangeSubmenu(menu, Value(page)); }
void Select(const Controller& menu, int row, int column, int direction, bool bump) {
  ButtonSelected(menu, Value(row), Value(column), Value(direction), bump);
}
// The controls page of the layout in use: the touch layout's page 5, else 3.
int ControlsPage() { return Controls(Place::Target(settings::obj_controls)).isMobile ? 5 : 3; }

void StepScreenMode(bool right) {
  const settings::Config config(Place::Target(settings::obj_config));
  Num mode = config.screenMode + (right ? 1 : -1);
  if (mode > 3) mode = 0;
  if (mode < 0) mode = 3;
  config.screenMode = mode;
  CallMethod(config.applyRes.value());
  CallMethod(config.save.value());
}

bool GeneralOptions(const Controller& menu, const Value& row, const Value& column, bool right) {
  if (row == 1) {
    StepScreenMode(right);
    return true;
  }
  if (row == 4 || column.num() > -1) return false;
  if (right) {
    Go(menu, ControlsPage());
    Select(menu, 10, -1, -1, true);
  } else {
    Go(menu, 4);
    Select(menu, 0, -1, 0, true);
  }
  return true;
}

// The tab row of the shop pages: right and left lead to these pages and
// select these rows.
struct Tab {
  int page, row;
};
void GoTab(const Controller& menu, Tab tab) {
  Go(menu, tab.page);
  Select(menu, tab.row, -1, 0, true);
}

bool Listed(const Controller& menu, const Value& row, const Value& column, bool right) {
  const Num page = menu.submenu.num();
  if (page == 2) return GeneralOptions(menu, row, column, right);
  if (page == 3) {
    if (row == 10) return false;
    right ? GoTab(menu, {4, 0}) : GoTab(menu, {2, 4});
    return true;
  }
  if (page == 4) {
    if (right) {
      GoTab(menu, {2, 4});
    } else {
      Go(menu, ControlsPage());
      Select(menu, 10, -1, -1, true);
    }
    return true;
  }
  if (page >= 6 && page <= 16) {
    if (row == 0) {
      TurnPage(menu, right, 6, 16, true);
    } else if (right) {
      Go(menu, 20);
      Select(menu, 1, 0, -1, true);
    } else {
      Go(menu, 19);
    }
    return false;
  }
  if (page >= 20 && page <= 29) {
    if (row == 0) {
      TurnPage(menu, right, 20, 29, true);
    } else if (right) {
      Go(menu, 18);
    } else {
      Go(menu, 6);
      Select(menu, 1, 0, -1, false);
    }
    return false;
  }
  if (page == 18) {
    if (right) {
      Go(menu, 19);
    } else {
      Go(menu, 20);
      Select(menu, 1, 0, 0, true);
    }
    return false;
  }
  if (page == 19) {
    if (right) {
      Go(menu, 6);
      Select(menu, 1, 0, 0, true);
    } else {
      Go(menu, 18);
    }
    return false;
  }
  if (page == 30) {
    right ? GoTab(menu, {31, 3}) : Go(menu, 44);
    return true;
  }
  if (page == 44) {
    right ? GoTab(menu, {30, 0}) : GoTab(menu, {45, 2});
    return true;
  }
  if (page >= 31 && page <= 40) {
    const int tabRow = page <= 36 ? 3 : 2;
    if (row == 0 && column.num() <= -1) {
      if (!right) {
        TurnPage(menu, false, 31, 40, false);
      } else if (page == 40) {
        Go(menu, 31);
        Select(menu, 0, -1, 0, false);
      } else {
        ChangeSubmenu(menu, Value(page + 1));
      }
    } else if (row == tabRow) {
      right ? GoTab(menu, {41, 3}) : GoTab(menu, {30, 0});
    }
    return false;
  }
  if (page >= 41 && page <= 43) {
    // The skin pages: row 0 turns them (41, 42, 43 in a ring), the tab row
    // leads on. Which of the two takes the key differs by page.
    const int tabRow = page == 43 ? 2 : 3;
    const int at = Real_ToInt32(page.real()) - 41;
    if (row == tabRow) {
      right ? GoTab(menu, {46, 2}) : GoTab(menu, {31, 3});
      return page != 42;
    }
    if (row == 0) {
      GoTab(menu, {41 + (at + (right ? 1 : 2)) % 3, 0});
      return page == 42;
    }
    return false;
  }
  if (page == 46 && row == 2) {
    right ? GoTab(menu, {45, 2}) : GoTab(menu, {41, 3});
    return right;
  }
  if (page == 45 && row == 2) {
    right ? Go(menu, 44) : GoTab(menu, {46, 2});
    return right;
  }
  return false;
}

}  // namespace

void TurnPage(const Controller& menu, bool next, int first, int last, bool restart) {
  const Num page = menu.submenu.num();
  if (next ? page + 1 > last : page - 1 < first) {
    Go(menu, next ? first : last);
    return;
  }
  ChangeSubmenu(menu, Value(next ? page + 1 : page - 1));
  if (!restart) return;
  With(ObjectRef(obj_menu_gif), [](CInstance* i) {
    Value first(0);
    Place::Self(i).Set(kVar<"image_index">, &first);
    return true;
  });
}

bool ButtonListed(const Controller& menu, const Value& row, const Value& column, const Value& direction) {
  return Listed(menu, row, column, direction.truthy());
}

RValue* ButtonListedMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  Return(result, Value(ButtonListed(Controller(self), Arg(argc, args, 0), Arg(argc, args, 1), Arg(argc, args, 2))));
  return result;
}

}  // namespace game::menu
