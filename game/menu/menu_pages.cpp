// changeSubmenu: a page of the menu is a group of room layers; switching hides
// every page layer, shows the page's, sets the page's grid and background and
// puts the selection back on the first row.
#include <initializer_list>

#include "game/menu/menu.h"

using namespace kwl;

namespace game::menu {

namespace {

// Every page layer, in the order a switch hides them.
const char* const kPageLayers[] = {
    "Main", "Main2", "Main3", "JoinGame", "JoinGameMobile", "OptionsGeneral", "OptionsControls",
    "OptionsControlsMobile", "OptionsBack", "AboutSpin", "AboutHit", "AboutPar", "AboutReb", "AboutSteal",
    "AboutRings", "AboutRedRings", "AboutDemon", "AboutSudden", "AboutEscape", "AboutDiff", "AboutCredits",
    "AboutCreditsText", "AboutBack", "AboutTails", "AboutKnux", "AboutEgg", "AboutAmy", "AboutCream", "AboutSally",
    "AboutExe", "AboutChaos", "AboutExetior", "AboutExeller", "AboutCharacter", "ExtraAchivements",
    "ExtraAchivementsList", "Achivements", "ExtraTails", "ExtraKnux", "ExtraEgg", "ExtraAmy", "ExtraCream",
    "ExtraSally", "ExtraExe", "ExtraChaos", "ExtraExetior", "ExtraExeller", "ExtraBack", "ExtraSkins1",
    "ExtraSkins2", "ExtraSkins3", "ExtraMoney", "ExtraPenis", "ExtraTaunts",
};

// What a page needs beyond its layers. Credits and AboutBack both put the credits picture back to
// y 196, and Credits also resets the typed text; Portrait hands the page's sprite to the shared
// character picture.
enum class Effect { None, Credits, AboutBack, Portrait };

// A page with fewer than four layers leaves the remaining entries null, and ChangeSubmenu skips
// those.
struct Page {
  int id;
  const char* layers[4];
  // rows and columns say where the keys wrap, not which cells a page has: pages 31 to 40 give 4
  // columns, yet ButtonPressed also acts on columns 4 and 5 there.
  int barsFrame, rows, columns;
  // True steers the page with GridKeys, false with LineKeys.
  bool scheme;
  Effect effect = Effect::None;
  int portrait = -1;  // the character picture of the character About pages
};

// Pages are found by id, not by position, so the ids may have gaps: there is no 17. A layer named
// here must also stand in kPageLayers, or it would stay visible after the next switch.
const Page kPages[] = {
    {0, {"Main", "Main2", "Main3"}, 0, 5, 0, false},
    {1, {"JoinGame"}, 1, 3, 5, true},
    {2, {"OptionsGeneral"}, 2, 5, 0, true},
    {3, {"OptionsControls"}, 2, 11, 2, true},
    {4, {"OptionsBack"}, 2, 1, 0, true},
    {5, {"OptionsControlsMobile"}, 3, 3, 0, false},
    {6, {"AboutSpin"}, 4, 2, 0, true},
    {7, {"AboutHit"}, 4, 2, 0, true},
    {8, {"AboutPar"}, 4, 2, 0, true},
    {9, {"AboutReb"}, 4, 2, 0, true},
    {10, {"AboutSteal"}, 4, 2, 0, true},
    {11, {"AboutRings"}, 4, 2, 0, true},
    {12, {"AboutRedRings"}, 4, 2, 0, true},
    {13, {"AboutDemon"}, 4, 2, 0, true},
    {14, {"AboutSudden"}, 4, 2, 0, true},
    {15, {"AboutEscape"}, 4, 2, 0, true},
    {16, {"AboutDiff"}, 4, 2, 0, true},
    {18, {"AboutCredits", "AboutCreditsText"}, 5, 1, 0, true, Effect::Credits},
    {19, {"AboutBack"}, 0, 1, 0, true, Effect::AboutBack},
    {20, {"AboutTails", "AboutCharacter"}, 4, 2, 0, true, Effect::Portrait, sprite::spr_595},
    {21, {"AboutKnux", "AboutCharacter"}, 4, 2, 0, true, Effect::Portrait, sprite::spr_577},
    {22, {"AboutEgg", "AboutCharacter"}, 4, 2, 0, true, Effect::Portrait, sprite::spr_569},
    {23, {"AboutAmy", "AboutCharacter"}, 4, 2, 0, true, Effect::Portrait, sprite::spr_558},
    {24, {"AboutCream", "AboutCharacter"}, 4, 2, 0, true, Effect::Portrait, sprite::spr_565},
    {25, {"AboutSally", "AboutCharacter"}, 4, 2, 0, true, Effect::Portrait, sprite::spr_588},
    {26, {"AboutExe", "AboutCharacter"}, 4, 2, 0, true, Effect::Portrait, sprite::spr_572},
    {27, {"AboutChaos", "AboutCharacter"}, 4, 2, 0, true, Effect::Portrait, sprite::spr_561},
    {28, {"AboutExetior", "AboutCharacter"}, 4, 2, 0, true, Effect::Portrait, sprite::spr_574},
    {29, {"AboutExeller", "AboutCharacter"}, 4, 2, 0, true, Effect::Portrait, sprite::spr_573},
    {30, {"Achivements", "ExtraMoney", "ExtraAchivements", "ExtraAchivementsList"}, 7, 1, 0, true},
    {31, {"Achivements", "ExtraMoney", "ExtraTails"}, 6, 4, 4, true},
    {32, {"Achivements", "ExtraMoney", "ExtraKnux"}, 6, 4, 4, true},
    {33, {"Achivements", "ExtraMoney", "ExtraEgg"}, 6, 4, 4, true},
    {34, {"Achivements", "ExtraMoney", "ExtraAmy"}, 6, 4, 4, true},
    {35, {"Achivements", "ExtraMoney", "ExtraCream"}, 6, 4, 4, true},
    {36, {"Achivements", "ExtraMoney", "ExtraSally"}, 6, 4, 4, true},
    {37, {"Achivements", "ExtraMoney", "ExtraExe"}, 6, 4, 4, true},
    {38, {"Achivements", "ExtraMoney", "ExtraChaos"}, 6, 4, 4, true},
    {39, {"Achivements", "ExtraMoney", "ExtraExetior"}, 6, 4, 4, true},
    {40, {"Achivements", "ExtraMoney", "ExtraExeller"}, 6, 4, 4, true},
    {41, {"Achivements", "ExtraMoney", "ExtraSkins1"}, 6, 4, 5, true},
    {42, {"Achivements", "ExtraMoney", "ExtraSkins2"}, 6, 4, 5, true},
    {43, {"Achivements", "ExtraMoney", "ExtraSkins3"}, 6, 3, 5, true},
    {44, {"Achivements", "ExtraMoney", "ExtraBack"}, 6, 1, 0, true},
    {45, {"Achivements", "ExtraMoney", "ExtraTaunts"}, 7, 3, 4, true},
    {46, {"Achivements", "ExtraMoney", "ExtraPenis"}, 7, 3, 4, true},
    {47, {"JoinGameMobile"}, 1, 3, 5, true},
};

void SetLayerVisible(const char* name, bool visible) {
  Call(kFn<"layer_set_visible">, Call(kFn<"layer_get_id">, name), visible);
}

}  // namespace

void ChangeSubmenu(const Controller& menu, const Value& page) {
  // Set first because ButtonSelected, at the end, picks widgets by comparing their submenu with
  // this one. For an id the table does not list, every page layer ends up hidden and the grid and
  // background keep their previous values.
  menu.submenu = page;
  // Hiding comes before showing because pages share layers: going from 20 to 21 hides
  // AboutCharacter and then shows it again.
  for (const char* layer : kPageLayers) SetLayerVisible(layer, false);
  for (const Page& p : kPages) {
    if (page != p.id) continue;
    const Value bars = menu.bars.value();
    Call(kFn<"layer_background_sprite">, bars, SpriteRef(sprite::spr_559));
    Call(kFn<"layer_background_index">, bars, p.barsFrame);
    menu.bCount = p.rows;
    menu.bColumnCount = p.columns;
    menu.scheme = p.scheme;
    for (const char* layer : p.layers) {
      if (layer != nullptr) SetLayerVisible(layer, true);
    }
    switch (p.effect) {
      case Effect::Credits:
      case Effect::AboutBack:
        // The picture's draw event keeps moving it, so without this reset a reopened page would
        // show it wherever it had drifted to. Returning true lets With go on to the next instance.
        With(ObjectRef(obj_menu_credits), [](CInstance* i) {
          Widget(i).y = 196;
          return true;
        });
        if (p.effect == Effect::Credits) {
          Value empty("");
          Place::Builtins().Set(kVar<"keyboard_string">, &empty);
        }
        break;
      case Effect::Portrait:
        // The ten character pages share this picture, so its sprite must change with the page: 20
        // gives spr_595, 21 gives spr_577.
        With(ObjectRef(obj_menu_portrait), [&](CInstance* i) {
          Value sprite = SpriteRef(p.portrait);
          Place::Self(i).Set(kVar<"sprite_index">, &sprite);
          return true;
        });
        break;
      case Effect::None:
        break;
    }
    break;
  }
  // Row 0 with column -1 takes the first widget of that row whose column is 0 or -1, without a
  // pop. Callers that want another row select it after this returns, as Go(menu, 2) followed by
  // Select(menu, 4) does.
  ButtonSelected(menu, Value(0), Value(-1), Value(0), false);
}

// The form bound to the controller's changeSubmenu; argument 0 is the page. The switch yields no
// value, so result goes back as it came.
RValue* ChangeSubmenuMethod(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  ChangeSubmenu(Controller(self), Arg(argc, args, 0));
  return result;
}

}  // namespace game::menu
