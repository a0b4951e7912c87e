// The menu room's per-instance blocks of the extras menu page, the three lobby
// icon pages and the taunt page of the shop: each button's page and cell, and
// the item each tile offers (an icon's price follows from the icon, in the
// tile's own Create; a taunt's is set here).
#include "game/menu/menu.h"

using namespace kwl;

namespace {

struct Block : game::menu::Widget {
  using Widget::Widget;
  Field<"index"> index{*this};
  Field<"price"> price{*this};
};

}  // namespace

#define MENU_BLOCK(n, ...) GAME_MENU_BLOCK(Block, n, __VA_ARGS__)

// Page 44: the extras menu (main page, skins, icons, pets, taunts, achievements).
MENU_BLOCK(410, w.submenu = 44)
MENU_BLOCK(408, w.submenu = 44; w.bid = 1)
MENU_BLOCK(407, w.submenu = 44; w.bid = 2)
MENU_BLOCK(411, w.submenu = 44; w.bid = 3)
MENU_BLOCK(409, w.submenu = 44; w.bid = 4)
MENU_BLOCK(406, w.submenu = 44; w.bid = 5)

// Page 41: icons 0 to 9. Column 5: the section tabs; column 4: the other pages.
MENU_BLOCK(412, w.submenu = 41; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(413, w.submenu = 41; w.bid = 3)
MENU_BLOCK(414, w.submenu = 41; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(415, w.submenu = 41; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(416, w.submenu = 41; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(417, w.submenu = 41; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(418, w.submenu = 41; w.bid = 4; w.bcolumn = 4)
MENU_BLOCK(419, w.submenu = 41; w.bid = 0)
MENU_BLOCK(420, w.submenu = 41; w.bid = 5; w.bcolumn = 4)
MENU_BLOCK(421, w.submenu = 41; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(422, w.submenu = 41; w.bid = 1; w.bcolumn = 1; w.index = 1)
MENU_BLOCK(423, w.submenu = 41; w.bid = 1; w.bcolumn = 2; w.index = 2)
MENU_BLOCK(424, w.submenu = 41; w.bid = 1; w.bcolumn = 3; w.index = 3)
MENU_BLOCK(425, w.submenu = 41; w.bid = 1; w.bcolumn = 4; w.index = 4)
MENU_BLOCK(426, w.submenu = 41; w.bid = 2; w.bcolumn = 0; w.index = 5)
MENU_BLOCK(427, w.submenu = 41; w.bid = 2; w.bcolumn = 1; w.index = 6)
MENU_BLOCK(428, w.submenu = 41; w.bid = 2; w.bcolumn = 2; w.index = 7)
MENU_BLOCK(429, w.submenu = 41; w.bid = 2; w.bcolumn = 3; w.index = 8)
MENU_BLOCK(430, w.submenu = 41; w.bid = 2; w.bcolumn = 4; w.index = 9)

// Page 42: icons 10 to 19.
MENU_BLOCK(433, w.submenu = 42; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(434, w.submenu = 42; w.bid = 3)
MENU_BLOCK(435, w.submenu = 42; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(436, w.submenu = 42; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(437, w.submenu = 42; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(438, w.submenu = 42; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(439, w.submenu = 42)
MENU_BLOCK(440, w.submenu = 42; w.bid = 4; w.bcolumn = 4)
MENU_BLOCK(441, w.submenu = 42; w.bid = 5; w.bcolumn = 4)
MENU_BLOCK(442, w.submenu = 42; w.bid = 1; w.bcolumn = 0; w.index = 10)
MENU_BLOCK(443, w.submenu = 42; w.bid = 1; w.bcolumn = 1; w.index = 11)
MENU_BLOCK(444, w.submenu = 42; w.bid = 1; w.bcolumn = 2; w.index = 12)
MENU_BLOCK(445, w.submenu = 42; w.bid = 1; w.bcolumn = 3; w.index = 13)
MENU_BLOCK(446, w.submenu = 42; w.bid = 1; w.bcolumn = 4; w.index = 14)
MENU_BLOCK(447, w.submenu = 42; w.bid = 2; w.bcolumn = 0; w.index = 15)
MENU_BLOCK(448, w.submenu = 42; w.bid = 2; w.bcolumn = 1; w.index = 16)
MENU_BLOCK(449, w.submenu = 42; w.bid = 2; w.bcolumn = 2; w.index = 17)
MENU_BLOCK(450, w.submenu = 42; w.bid = 2; w.bcolumn = 3; w.index = 18)
MENU_BLOCK(451, w.submenu = 42; w.bid = 2; w.bcolumn = 4; w.index = 19)

// Page 43: icons 20 to 24.
MENU_BLOCK(452, w.submenu = 43; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(453, w.submenu = 43; w.bid = 2)
MENU_BLOCK(454, w.submenu = 43; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(455, w.submenu = 43; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(456, w.submenu = 43; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(457, w.submenu = 43; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(458, w.submenu = 43; w.bid = 5; w.bcolumn = 4)
MENU_BLOCK(459, w.submenu = 43; w.bid = 4; w.bcolumn = 4)
MENU_BLOCK(460, w.submenu = 43)
MENU_BLOCK(461, w.submenu = 43; w.bid = 1; w.bcolumn = 0; w.index = 20)
MENU_BLOCK(462, w.submenu = 43; w.bid = 1; w.bcolumn = 1; w.index = 21)
MENU_BLOCK(463, w.submenu = 43; w.bid = 1; w.bcolumn = 2; w.index = 22)
MENU_BLOCK(464, w.submenu = 43; w.bid = 1; w.bcolumn = 3; w.index = 23)
MENU_BLOCK(465, w.submenu = 43; w.bid = 1; w.bcolumn = 4; w.index = 24)

// Page 45: the taunts. Column 5, rows 3 to 7: the section tabs; the tiles of
// rows 0 and 1 offer each killer's two taunts, the first for 175, the second
// for 150 (exe's first taunt is its variant 1).
MENU_BLOCK(472, w.submenu = 45; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(474, w.submenu = 45; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(473, w.submenu = 45; w.bid = 5; w.bcolumn = 5)
MENU_BLOCK(477, w.submenu = 45; w.bid = 6; w.bcolumn = 5)
MENU_BLOCK(476, w.submenu = 45; w.bid = 7; w.bcolumn = 5)
MENU_BLOCK(475, w.submenu = 45; w.bid = 2)
MENU_BLOCK(478, w.submenu = 45; w.bid = 0; w.bcolumn = 0; w.index = 1; w.price = 175)
MENU_BLOCK(479, w.submenu = 45; w.bid = 0; w.bcolumn = 1; w.price = 150)
MENU_BLOCK(480, w.submenu = 45; w.bid = 0; w.bcolumn = 2; w.index = 2; w.price = 175)
MENU_BLOCK(481, w.submenu = 45; w.bid = 0; w.bcolumn = 3; w.index = 3; w.price = 150)
MENU_BLOCK(482, w.submenu = 45; w.bid = 1; w.bcolumn = 0; w.index = 4; w.price = 175)
MENU_BLOCK(483, w.submenu = 45; w.bid = 1; w.bcolumn = 1; w.index = 5; w.price = 150)
MENU_BLOCK(484, w.submenu = 45; w.bid = 1; w.bcolumn = 2; w.index = 6; w.price = 175)
MENU_BLOCK(485, w.submenu = 45; w.bid = 1; w.bcolumn = 3; w.index = 7; w.price = 150)
