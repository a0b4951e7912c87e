// buttonPressed: one press per step; the pressed cell is selected, a toggle
// flips, the confirm sound plays and the shown page acts on the row and column.
#include "game/globals/globals.h"
#include "game/menu/menu.h"
#include "game/settings/settings.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::menu {

namespace {

const Script net_join("kwl_Script_net_join");

// The region servers, by column of the join pages' server row (host only: the
// network client adds its default port).
const char* const kRegionServers[5] = {
    "127.0.0.1",  // north america
    "127.0.0.1",  // south america
    "127.0.0.1",  // west europe
    "127.0.0.1",  // east europe
    "127.0.0.1",  // asia
};

struct Controls : View {
  using View::View;
  Field<"isMobile"> isMobile{*this};
};

void Go(const Controller& menu, int page) { ChangeSubmenu(menu, Value(page)); }
void Select(const Controller& menu, int row) { ButtonSelected(menu, Value(row), Value(-1), Value(0), false); }
void SaveSettings() {
  const settings::Config config(Place::Target(settings::obj_config));
  CallMethod(config.save.value());
}
// Page 3 when the keyboard layout is in use, else the touch layout's page 5.
void OpenControls(const Controller& menu) {
  const Controls controls(Place::Target(settings::obj_controls));
  Go(menu, controls.isMobile ? 5 : 3);
  Select(menu, 8);
}

void MainPage(const Controller& menu, const Value& row) {
  if (row == 0) {
    Go(menu, 1);
  } else if (row == 1) {
    Go(menu, 2);
    Select(menu, 4);
  } else if (row == 2) {
    Go(menu, 30);
  } else if (row == 3) {
    Go(menu, 6);
    Select(menu, 1);
  } else if (row == 4) {
    Call(kFn<"game_end">);
  }
}

void JoinPage(const Controller& menu, const Value& row, const Value& column) {
  if (row == 0) {
    With(ObjectRef(obj_menu_textbox), [&](CInstance* i) {
      const Widget box(i);
      if (box.bid != 0 || box.submenu.CompareWith(menu.submenu.value()) != 0) return true;
      net_join(box.text.value(), Value());
      return false;
    });
  } else if (row == 2) {
    Go(menu, 0);
  } else {
    for (int c = 0; c < 5; ++c) {
      if (column == c) {
        net_join(kRegionServers[c], Value());
        break;
      }
    }
  }
}

void GeneralOptionsPage(const Controller& menu, const Value& row, const Value& column) {
  const settings::Config config(Place::Target(settings::obj_config));
  if (row == 2 || row == 3) {
    const Value toggle = FindByTid(obj_menu_button, row == 2 ? "ping" : "fps");
    const Value state = IsNoone(toggle) ? Value(false) : Widget(Place::Of(toggle)).state.value();
    if (row == 2) {
      config.showPing = state;
    } else {
      config.showFps = state;
    }
    SaveSettings();
  } else if (row == 4 && column == 1) {
    OpenControls(menu);
  } else if (row == 5 && column == 1) {
    Go(menu, 0);
  }
}

// The bindings of the key-binding page and their default keys, in the order the
// restore row resets them.
struct DefaultKey {
  const char* name;
  int key;
};
const DefaultKey kDefaultKeys[] = {
    {"left", 37},     {"right", 39},    {"up", 38},       {"down", 40},       {"jump", 90},
    {"special1", 88}, {"special2", 67}, {"emotion1", 65}, {"emotion2", 83},   {"emotion3", 68},
    {"emotion4", 87}, {"hidegui", 162}, {"playerlist", 9},
};

// A key capture for the binding `name`; without one (a row the key names do
// not list for the column) the capture is for the binding named before. The
// binding's panel, when there is one, says so.
void StartCapture(const Controller& menu, const char* name) {
  menu.bind = true;
  if (name != nullptr) menu.bindBtn = name;
  const Value panel = FindByTid(obj_menu_textpanel, menu.bindBtn.value());
  if (!IsNoone(panel)) Widget(Place::Of(panel)).text = "press...";
}

void ControlsPage(const Controller& menu, const Value& row, const Value& column) {
  if (column == 2) {
    if (row == 9) {
      Go(menu, 2);
      Select(menu, 4);
    } else if (row == 10) {
      Go(menu, 0);
    }
    return;
  }
  if (row == 10) return;
  if (row == 9) {
    for (const DefaultKey& k : kDefaultKeys) BindChanged(menu, Value(k.name), Value(k.key));
    return;
  }
  const char* const column0[] = {"up", "down", "left", "right"};
  const char* const column1[] = {"jump", "special1", "special2", "hidegui"};
  const char* const spanning[] = {"playerlist", "emotion1", "emotion2", "emotion3", "emotion4"};
  const char* name = nullptr;
  if (column == 0 || column == 1) {
    for (int r = 0; r < 4; ++r) {
      if (row == r) name = column == 0 ? column0[r] : column1[r];
    }
  } else {
    for (int r = 4; r <= 8; ++r) {
      if (row == r) name = spanning[r - 4];
    }
  }
  StartCapture(menu, name);
}

void OptionsTabPage(const Controller& menu, const Value& row) {
  if (row == 1) {
    Go(menu, 2);
    Select(menu, 4);
  } else if (row == 2) {
    OpenControls(menu);
  } else {
    Go(menu, 0);
  }
}

// The default touch layout: every scale 1 and opacity 0.6.
struct TouchDefault {
  Var x, y, scale, opacity;
  double xx, yy;
};
const TouchDefault kTouchDefaults[] = {
    {Var("dpadX"), Var("dpadY"), Var("jScale"), Var("jOpacity"), 68, 187},
    {Var("bAX"), Var("bAY"), Var("bAScale"), Var("bAOpacity"), 378, 221},
    {Var("bBX"), Var("bBY"), Var("bBScale"), Var("bBOpacity"), 416, 171},
    {Var("bCX"), Var("bCY"), Var("bCScale"), Var("bCOpacity"), 452, 221},
    {Var("bDX"), Var("bDY"), Var("bDScale"), Var("bDOpacity"), 466, 48},
    {Var("bEX"), Var("bEY"), Var("bEScale"), Var("bEOpacity"), 466, 80},
    {Var("bFX"), Var("bFY"), Var("bFScale"), Var("bFOpacity"), 466, 112},
    {Var("bWX"), Var("bWY"), Var("bWScale"), Var("bWOpacity"), 466, 144},
    {Var("bGX"), Var("bGY"), Var("bGScale"), Var("bGOpacity"), 23, 51},
};

void RestoreTouchLayout() {
  const Place config = Place::Target(settings::obj_config);
  for (const TouchDefault& d : kTouchDefaults) {
    config.SetReal(d.x, d.xx);
    config.SetReal(d.y, d.yy);
    config.SetReal(d.scale, 1);
    config.SetReal(d.opacity, 0.6);
  }
  SaveSettings();
}

// The rules pages and the character pages: bid 2 switches section, 3 opens the
// credits, 4 the main page; column 1 turns the pages of the section.
void AboutSetPage(const Controller& menu, const Value& row, const Value& column, bool rules) {
  if (row == 2) {
    Go(menu, rules ? 20 : 6);
    ButtonSelected(menu, Value(1), Value(0), Value(-1), false);
  } else if (row == 3) {
    Go(menu, 18);
  } else if (row == 4) {
    Go(menu, 0);
  }
  // Only the rules pages restart their animations as they turn.
  if (column == 1) TurnPage(menu, row == 1, rules ? 6 : 20, rules ? 16 : 29, rules);
}

void CreditsPage(const Controller& menu, const Value& row) {
  if (row == 1) {
    Go(menu, 0);
  } else if (row == 2) {
    Go(menu, 20);
    ButtonSelected(menu, Value(1), Value(0), Value(-1), false);
  } else if (row == 3) {
    Go(menu, 6);
    ButtonSelected(menu, Value(1), Value(0), Value(-1), false);
  }
}

void AboutRootPage(const Controller& menu, const Value& row) {
  if (row == 0) Go(menu, 0);
  if (row == 1) {
    Go(menu, 18);
  } else if (row == 2) {
    Go(menu, 20);
    ButtonSelected(menu, Value(1), Value(0), Value(-1), false);
  } else if (row == 3) {
    Go(menu, 6);
    ButtonSelected(menu, Value(1), Value(0), Value(-1), false);
  }
}

void ExtrasRootPage(const Controller& menu, const Value& row) {
  struct Entry {
    int row, page, selectRow;
  };
  static const Entry kEntries[] = {{1, 31, 3}, {2, 41, 3}, {3, 46, 2}, {4, 45, 2}};
  for (const Entry& e : kEntries) {
    if (row == e.row) {
      Go(menu, e.page);
      ButtonSelected(menu, Value(e.selectRow), Value(-1), Value(0), false);
      return;
    }
  }
  if (row == 5) Go(menu, 0);
}

// A move of the Extras section: the page, then the selection there (row -1:
// none beyond the page's own).
struct Move {
  int page = -1, row = -1, column = -1, direction = 0;
};
void Apply(const Controller& menu, const Move& m) {
  if (m.page < 0) return;
  Go(menu, m.page);
  if (m.row >= 0) ButtonSelected(menu, Value(m.row), Value(m.column), Value(m.direction), false);
}
constexpr Move kToAchievements{30, 1, 0, -1}, kToSkins{31, 3, -1, 0}, kToIcons{41, 3, -1, 0},
    kToPets{46, 2, -1, 0}, kToTaunts{45, 2, -1, 0}, kToMain{0};

// The tab bar of a shop section (column 5), by row; Move{} where a row has none.
const Move* TabBar(int page) {
  static const Move skins[] = {{30, 0, -1, 0}, kToIcons, kToPets, kToTaunts, kToMain};
  static const Move icons[] = {kToAchievements, kToSkins, kToPets, kToTaunts, kToMain};
  static const Move pets[] = {kToAchievements, kToSkins, kToIcons, kToTaunts, kToMain};
  static const Move taunts[] = {{}, {}, {}, kToAchievements, kToSkins, kToIcons, kToPets, kToMain};
  if (page >= 31 && page <= 40) return skins;
  if (page >= 41 && page <= 43) return icons;
  return page == 46 ? pets : taunts;
}
int TabBarRows(int page) { return page == 45 ? 8 : 5; }

void ExtrasShopPage(const Controller& menu, const Value& row, const Value& column, int page) {
  if (page == 44) {
    // The Extras tab page: its buttons span their rows.
    const Move moves[] = {kToMain, kToSkins, kToIcons, kToPets, kToTaunts, kToAchievements};
    for (int r = 0; r < 6; ++r) {
      if (row == r) Apply(menu, moves[r]);
    }
    return;
  }
  if (column == 5) {
    const Move* bar = TabBar(page);
    for (int r = 0; r < TabBarRows(page); ++r) {
      if (row == r) Apply(menu, bar[r]);
    }
    return;
  }
  if (column != 4) return;
  if (page <= 40) {
    // The characters' palettes, paged in column 4.
    if (row == 1 && page == 40) {
      Apply(menu, {31, 0, -1, 0});
    } else {
      TurnPage(menu, row == 1, 31, 40, false);
    }
  } else if (page <= 43) {
    // The other two skin pages: row 4 the lower-numbered, any other row the higher.
    const int others[3][2] = {{42, 43}, {41, 43}, {41, 42}};
    Go(menu, others[page - 41][row == 4 ? 0 : 1]);
  }
}

void TouchLayoutPage(const Controller& menu, const Value& row) {
  if (row == 1) {
    RestoreTouchLayout();
  } else if (row == 2) {
    Go(menu, 2);
  }
}

}  // namespace

void ButtonPressed(const Controller& menu, const Value& row, const Value& column) {
  if (menu.buttonA || menu.bind) return;
  if (menu.bSelected.CompareWith(row) != 0) ButtonSelected(menu, row, column, Value(0), true);
  menu.buttonA = true;
  bool clicked = false;
  With(ObjectRef(obj_menu_button), [&](CInstance* i) {
    const Widget w(i);
    if (!InGrid(w)) return true;
    const Value bcolumn = w.bcolumn.value();
    if (w.submenu.CompareWith(menu.submenu.value()) != 0 ||
        (!Equal(bcolumn, column) && bcolumn != -1 && column != -1) || w.bid.CompareWith(row) != 0) {
      w.image_blend = kWhite;
      return true;
    }
    for (int32_t shop : {obj_menu_skin, obj_menu_icon, obj_menu_taunt, obj_menu_pet}) {
      if (w.object_index == shop) {
        CallMethodOn(i, w.click.value());
        clicked = true;
        return false;
      }
    }
    if (w.object_index == obj_menu_togglebutton) w.state = !w.state;
    return false;
  });
  if (clicked) return;
  audio_play_sound(SoundRef(snd_menu_confirm), 0, false);
  const Value page = menu.submenu.value();
  if (page == 0) {
    MainPage(menu, row);
  } else if (page == 1 || page == 47) {
    JoinPage(menu, row, column);
  } else if (page == 2) {
    GeneralOptionsPage(menu, row, column);
  } else if (page == 3) {
    ControlsPage(menu, row, column);
  } else if (page == 4) {
    OptionsTabPage(menu, row);
  } else if (page == 5) {
    TouchLayoutPage(menu, row);
  } else if (menu.submenu.num() >= 6 && menu.submenu.num() <= 16) {
    AboutSetPage(menu, row, column, true);
  } else if (menu.submenu.num() >= 20 && menu.submenu.num() <= 29) {
    AboutSetPage(menu, row, column, false);
  } else if (page == 18) {
    CreditsPage(menu, row);
  } else if (page == 19) {
    AboutRootPage(menu, row);
  } else if (page == 30) {
    ExtrasRootPage(menu, row);
  } else if (menu.submenu.num() >= 31 && menu.submenu.num() <= 46) {
    ExtrasShopPage(menu, row, column, Real_ToInt32(menu.submenu.num().real()));
  }
}

RValue* ButtonPressedMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  ButtonPressed(Controller(self), Arg(argc, args, 0), Arg(argc, args, 1));
  return result;
}

}  // namespace game::menu
