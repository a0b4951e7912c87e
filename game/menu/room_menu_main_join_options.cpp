// The menu room's per-instance blocks of the main page, the two join pages, the
// options pages and the key-binding panels: each widget's page, cell, key and
// data, set before its Create event runs.
#include "game/menu/menu.h"

using namespace kwl;

namespace {

struct Block : game::menu::Widget {
  using Widget::Widget;
  Field<"placeholder"> placeholder{*this};
  Field<"limit"> limit{*this};
  Field<"region"> region{*this};
};

}  // namespace

#define MENU_BLOCK(n, ...) GAME_MENU_BLOCK(Block, n, __VA_ARGS__)

// Page 0, the main page (its row-0 join button keeps every default).
MENU_BLOCK(0, w.bid = 1)
MENU_BLOCK(1, w.bid = 2)
MENU_BLOCK(3, w.bid = 3)
MENU_BLOCK(2, w.bid = 4)

// Page 1, the join page: the address box, the join button, the five region
// servers and the back button.
MENU_BLOCK(4, w.submenu = 1; w.tid = "ip"; w.placeholder = "enter ip..."; w.limit = 20)
MENU_BLOCK(5, w.submenu = 1; w.bid = 0)
MENU_BLOCK(10, w.submenu = 1; w.bid = 1; w.bcolumn = 0; w.region = "north america")
MENU_BLOCK(11, w.submenu = 1; w.bid = 1; w.bcolumn = 1; w.region = "south america")
MENU_BLOCK(13, w.submenu = 1; w.bid = 1; w.bcolumn = 2; w.region = "west europe")
MENU_BLOCK(14, w.submenu = 1; w.bid = 1; w.bcolumn = 3; w.region = "east europe")
MENU_BLOCK(12, w.submenu = 1; w.bid = 1; w.bcolumn = 4; w.region = "asia")
MENU_BLOCK(497, w.submenu = 1; w.bid = 2)

// Page 47, the join page of the touch layout.
MENU_BLOCK(499, w.submenu = 47; w.tid = "ip_mobile"; w.placeholder = "enter ip..."; w.limit = 20)
MENU_BLOCK(501, w.submenu = 47; w.bid = 0)
MENU_BLOCK(502, w.submenu = 47; w.bid = 1; w.bcolumn = 0; w.region = "north america")
MENU_BLOCK(503, w.submenu = 47; w.bid = 1; w.bcolumn = 1; w.region = "south america")
MENU_BLOCK(505, w.submenu = 47; w.bid = 1; w.bcolumn = 2; w.region = "west europe")
MENU_BLOCK(506, w.submenu = 47; w.bid = 1; w.bcolumn = 3; w.region = "east europe")
MENU_BLOCK(504, w.submenu = 47; w.bid = 1; w.bcolumn = 4; w.region = "asia")
MENU_BLOCK(500, w.submenu = 47; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(507, w.submenu = 47; w.bid = 2; w.bcolumn = 1)

// Page 2, the general options.
MENU_BLOCK(17, w.submenu = 2; w.tid = "nickname"; w.limit = 13)
MENU_BLOCK(16, w.submenu = 2)
MENU_BLOCK(19, w.submenu = 2; w.bid = 1)
MENU_BLOCK(23, w.submenu = 2; w.bid = 2; w.tid = "ping")
MENU_BLOCK(15, w.submenu = 2; w.bid = 3; w.tid = "fps")
MENU_BLOCK(431, w.submenu = 2; w.bid = 4)
MENU_BLOCK(20, w.submenu = 2; w.bid = 4; w.bcolumn = 1; w.tid = "tabOControls")
MENU_BLOCK(18, w.submenu = 2; w.bid = 5; w.bcolumn = 1)

// Page 3, the key bindings.
MENU_BLOCK(25, w.submenu = 3; w.bcolumn = 0)
MENU_BLOCK(28, w.submenu = 3; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(29, w.submenu = 3; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(30, w.submenu = 3; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(31, w.submenu = 3; w.bcolumn = 1)
MENU_BLOCK(32, w.submenu = 3; w.bid = 1; w.bcolumn = 1)
MENU_BLOCK(33, w.submenu = 3; w.bid = 2; w.bcolumn = 1)
MENU_BLOCK(37, w.submenu = 3; w.bid = 3; w.bcolumn = 1)
MENU_BLOCK(494, w.submenu = 3; w.bid = 4)
MENU_BLOCK(34, w.submenu = 3; w.bid = 5)
MENU_BLOCK(35, w.submenu = 3; w.bid = 6)
MENU_BLOCK(36, w.submenu = 3; w.bid = 7)
MENU_BLOCK(509, w.submenu = 3; w.bid = 8)
MENU_BLOCK(498, w.submenu = 3; w.bid = 9)
MENU_BLOCK(21, w.submenu = 3; w.bid = 10; w.bcolumn = 2)
MENU_BLOCK(22, w.submenu = 3; w.bid = 10; w.bcolumn = 2)
MENU_BLOCK(432, w.submenu = 3; w.bid = 10)

// The key-binding panels, shown with page 3.
MENU_BLOCK(38, w.tid = "up")
MENU_BLOCK(39, w.tid = "down")
MENU_BLOCK(40, w.tid = "left")
MENU_BLOCK(41, w.tid = "right")
MENU_BLOCK(42, w.tid = "jump")
MENU_BLOCK(43, w.tid = "special1")
MENU_BLOCK(44, w.tid = "special2")
MENU_BLOCK(48, w.tid = "hidegui")
MENU_BLOCK(495, w.tid = "playerlist")
MENU_BLOCK(45, w.tid = "emotion1")
MENU_BLOCK(46, w.tid = "emotion2")
MENU_BLOCK(47, w.tid = "emotion3")
MENU_BLOCK(510, w.tid = "emotion4")

// Page 4, the options tab page.
MENU_BLOCK(24, w.submenu = 4; w.bcolumn = 0)
MENU_BLOCK(26, w.submenu = 4; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(27, w.submenu = 4; w.bid = 2)

// Page 5, the touch-control layout, and its control elements.
MENU_BLOCK(55, w.submenu = 5)
MENU_BLOCK(56, w.submenu = 5; w.bid = 1)
MENU_BLOCK(57, w.submenu = 5; w.bid = 2)
MENU_BLOCK(49, w.bid = 1)
MENU_BLOCK(50, w.bid = 2)
MENU_BLOCK(51, w.bid = 3)
MENU_BLOCK(52, w.bid = 4)
MENU_BLOCK(53, w.bid = 5)
MENU_BLOCK(54, w.bid = 6)
MENU_BLOCK(496, w.bid = 7)
MENU_BLOCK(508, w.bid = 8)

#undef MENU_BLOCK
