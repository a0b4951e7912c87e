// The menu room's per-instance blocks of the ten skin pages of the shop: six
// survivor pages (a row of the survivor's looks and a row of its demon form's)
// and four killer pages (one row). Each block gives its widget's page and cell;
// a skin tile also its character and the look it sells, with the price and the
// purchase key the unlockables file records (those keys must never change).
#include "game/menu/menu.h"

using namespace kwl;

namespace {

struct Block : game::menu::Widget {
  using Widget::Widget;
  Field<"character"> character{*this};
  Field<"palette"> palette{*this};
  Field<"price"> price{*this};
  Field<"tradeName"> tradeName{*this};
  Field<"demon"> demon{*this};
  Field<"exe"> exe{*this};
};

}  // namespace

#define MENU_BLOCK(n, ...) GAME_MENU_BLOCK(Block, n, __VA_ARGS__)

// A look for sale: its palette, price and purchase key.
#define FOR_SALE(p, cost, key) w.palette = p; w.price = cost; w.tradeName = key

// The nine tabs and arrows of a skin page, blocks a to i in the room's order:
// `extra` is the row of the widget without a column.
#define SKIN_PAGE_NAV(page, extra, a, b, c, d, e, f, g, h, i) \
  MENU_BLOCK(a, w.submenu = page; w.bid = 0; w.bcolumn = 5)   \
  MENU_BLOCK(b, w.submenu = page; w.bid = 1; w.bcolumn = 5)   \
  MENU_BLOCK(c, w.submenu = page; w.bid = extra)              \
  MENU_BLOCK(d, w.submenu = page; w.bid = 3; w.bcolumn = 5)   \
  MENU_BLOCK(e, w.submenu = page; w.bid = 4; w.bcolumn = 5)   \
  MENU_BLOCK(f, w.submenu = page; w.bid = 2; w.bcolumn = 5)   \
  MENU_BLOCK(g, w.submenu = page; w.bid = 0; w.bcolumn = 4)   \
  MENU_BLOCK(h, w.submenu = page)                             \
  MENU_BLOCK(i, w.submenu = page; w.bid = 1; w.bcolumn = 4)

// A row of a character's looks, blocks a to d in columns 0 to 3: its own
// colours, then palettes 0, 1 and 2 for sale at price pN with key kN. `form`
// marks the row's tiles (`w.demon = true`, `w.exe = true`) or is left empty.
#define SKIN_LOOKS(page, row, ch, form, a, b, c, d, p1, k1, p2, k2, p3, k3)                              \
  MENU_BLOCK(a, w.submenu = page; w.bid = row; w.bcolumn = 0; w.character = ch; form)                    \
  MENU_BLOCK(b, w.submenu = page; w.bid = row; w.bcolumn = 1; w.character = ch; form; FOR_SALE(0, p1, k1)) \
  MENU_BLOCK(c, w.submenu = page; w.bid = row; w.bcolumn = 2; w.character = ch; form; FOR_SALE(1, p2, k2)) \
  MENU_BLOCK(d, w.submenu = page; w.bid = row; w.bcolumn = 3; w.character = ch; form; FOR_SALE(2, p3, k3))

// Survivor pages 31 to 36. Column 5: the section tabs (achievements, icons,
// pets, taunts, main page); column 4: the previous and next skin page. Row 1:
// the survivor's looks (own colours free, two palettes for 100, the custom one
// for 150); row 2: the same for its demon form.

// Page 31: tails (character 1).
SKIN_PAGE_NAV(31, 3, 252, 253, 254, 255, 256, 257, 258, 259, 260)
SKIN_LOOKS(31, 1, 1, , 261, 262, 263, 264, 100, "t1", 100, "t2", 150, "tc1")
SKIN_LOOKS(31, 2, 1, w.demon = true, 265, 266, 267, 268, 100, "te1", 100, "te2", 150, "tec1")

// Page 32: knuckles (character 2).
SKIN_PAGE_NAV(32, 3, 269, 270, 271, 272, 273, 274, 275, 276, 277)
SKIN_LOOKS(32, 1, 2, , 278, 279, 280, 281, 100, "kt1", 100, "kt2", 150, "ktc")
SKIN_LOOKS(32, 2, 2, w.demon = true, 282, 283, 284, 285, 100, "ekt1", 100, "ekt2", 150, "ektc")

// Page 33: eggman (character 3).
SKIN_PAGE_NAV(33, 3, 286, 287, 288, 289, 290, 291, 292, 293, 294)
SKIN_LOOKS(33, 1, 3, , 295, 296, 297, 298, 100, "egg1", 100, "egg2", 150, "eggc")
SKIN_LOOKS(33, 2, 3, w.demon = true, 299, 300, 301, 302, 100, "eegg1", 100, "eegg2", 150, "eeggc")

// Page 34: amy (character 4).
SKIN_PAGE_NAV(34, 3, 303, 304, 305, 306, 307, 308, 309, 310, 311)
SKIN_LOOKS(34, 1, 4, , 312, 313, 314, 315, 100, "am1", 100, "am2", 150, "amc")
SKIN_LOOKS(34, 2, 4, w.demon = true, 316, 317, 318, 319, 100, "eam1", 100, "eam2", 150, "eamc")

// Page 35: cream (character 5).
SKIN_PAGE_NAV(35, 3, 320, 321, 322, 323, 324, 325, 326, 327, 328)
SKIN_LOOKS(35, 1, 5, , 329, 330, 331, 332, 100, "cr1", 100, "cr2", 150, "crc")
SKIN_LOOKS(35, 2, 5, w.demon = true, 333, 334, 335, 336, 100, "ecr1", 100, "ecr2", 150, "ecrc")

// Page 36: sally (character 6).
SKIN_PAGE_NAV(36, 3, 337, 338, 339, 340, 341, 342, 343, 344, 345)
SKIN_LOOKS(36, 1, 6, , 346, 347, 348, 349, 100, "sa1", 100, "sa2", 150, "sac")
SKIN_LOOKS(36, 2, 6, w.demon = true, 350, 351, 352, 353, 100, "esa1", 100, "esa2", 150, "esac")

// Killer pages 37 to 40: the same tabs and arrows (row 2 holds the pet tab and
// a widget without a column, where a survivor page has its row 3 widget) and
// one row of the killer's looks.

// Page 37: exe (character 0).
SKIN_PAGE_NAV(37, 2, 354, 355, 356, 357, 358, 359, 360, 361, 362)
SKIN_LOOKS(37, 1, 0, w.exe = true, 363, 364, 365, 366, 100, "exe1", 150, "exe2", 150, "exec")

// Page 38: chaos (character 1).
SKIN_PAGE_NAV(38, 2, 367, 368, 369, 370, 371, 372, 373, 374, 375)
SKIN_LOOKS(38, 1, 1, w.exe = true, 376, 377, 378, 379, 150, "chaos", 150, "chaos2", 150, "chaosc")

// Page 39: exetior (character 2).
SKIN_PAGE_NAV(39, 2, 380, 381, 382, 383, 384, 385, 386, 387, 388)
SKIN_LOOKS(39, 1, 2, w.exe = true, 389, 390, 391, 392, 100, "exetior", 150, "exetior2", 100, "exetiorc")

// Page 40: exeller (character 3).
SKIN_PAGE_NAV(40, 2, 393, 394, 395, 396, 397, 398, 399, 400, 401)
SKIN_LOOKS(40, 1, 3, w.exe = true, 402, 403, 404, 405, 100, "exeller", 150, "exeller2", 100, "exellerc")
