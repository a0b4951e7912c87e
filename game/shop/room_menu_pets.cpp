// The menu room's per-instance blocks of the pet page of the shop (page 46):
// the section tabs in column 5 and the eight tiles, no pet and the seven pets
// with their prices.
#include "game/menu/menu.h"
#include "game/shop/shop.h"

using namespace kwl;

#define MENU_BLOCK(n, ...) GAME_MENU_BLOCK(game::shop::Item, n, __VA_ARGS__)

// Column 5: achievements, skins, icons, taunts, main page.
MENU_BLOCK(466, w.submenu = 46; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(468, w.submenu = 46; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(467, w.submenu = 46; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(469, w.submenu = 46; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(470, w.submenu = 46; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(471, w.submenu = 46; w.bid = 2)
// The tiles: no pet, then pets 0 to 6.
MENU_BLOCK(486, w.submenu = 46; w.bid = 0; w.bcolumn = 0; w.index = -1; w.price = 0)
MENU_BLOCK(487, w.submenu = 46; w.bid = 0; w.bcolumn = 1; w.index = 0; w.price = 250)
MENU_BLOCK(488, w.submenu = 46; w.bid = 0; w.bcolumn = 2; w.index = 1; w.price = 275)
MENU_BLOCK(489, w.submenu = 46; w.bid = 0; w.bcolumn = 3; w.index = 2; w.price = 250)
MENU_BLOCK(490, w.submenu = 46; w.bid = 1; w.bcolumn = 0; w.index = 3; w.price = 300)
MENU_BLOCK(491, w.submenu = 46; w.bid = 1; w.bcolumn = 1; w.index = 4; w.price = 275)
MENU_BLOCK(492, w.submenu = 46; w.bid = 1; w.bcolumn = 2; w.index = 5; w.price = 250)
MENU_BLOCK(493, w.submenu = 46; w.bid = 1; w.bcolumn = 3; w.index = 6; w.price = 250)

#undef MENU_BLOCK
