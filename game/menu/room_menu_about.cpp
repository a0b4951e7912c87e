// The menu room's per-instance blocks of the About section (the rules pages,
// the character pages, the credits and the About root page), of the Extras
// root page and of the four external links: each button's page and cell, each
// help text, each rules page's animation.
#include "game/menu/about_texts.h"
#include "game/menu/links.h"
#include "game/menu/menu.h"

using namespace kwl;
using namespace game::menu::about;

namespace {

struct Block : game::menu::Widget {
  using Widget::Widget;
  Field<"spr"> spr{*this};
  Field<"open_url"> open_url{*this};
};

}  // namespace

#define MENU_BLOCK(n, ...) GAME_MENU_BLOCK(Block, n, __VA_ARGS__)

// Help texts replace the text the about-text widget's Create event gives it.
#define MENU_TEXT(n, literal)                                                   \
  void kwl_RoomCC_room_menu_##n##_Create(CInstance* self, CInstance* other) { \
    Frame frame(__func__, self, other);                                        \
    const Block w(self);                                                       \
    w.text = literal;                                                          \
  }

// A rules or character page, blocks a to g: five buttons down column 0, the
// previous and next arrows in column 1, and its help text (block t). On some
// pages the previous arrow's code also names its row (the trailing `w.bid = 0`).
#define HELP_PAGE(page, a, b, c, d, e, f, g, t, literal, ...) \
  MENU_BLOCK(a, w.submenu = page; w.bcolumn = 0)              \
  MENU_BLOCK(b, w.submenu = page; w.bid = 1; w.bcolumn = 0)   \
  MENU_BLOCK(c, w.submenu = page; w.bid = 2; w.bcolumn = 0)   \
  MENU_BLOCK(d, w.submenu = page; w.bid = 3; w.bcolumn = 0)   \
  MENU_BLOCK(e, w.submenu = page; w.bid = 4; w.bcolumn = 0)   \
  MENU_BLOCK(f, w.submenu = page; __VA_ARGS__; w.bcolumn = 1) \
  MENU_BLOCK(g, w.submenu = page; w.bid = 1; w.bcolumn = 1)   \
  MENU_TEXT(t, literal)

// The external links (their addresses: game/menu/links.h).
MENU_BLOCK(6, w.open_url = game::menu::kCommunityChatUrl)
MENU_BLOCK(7, w.open_url = game::menu::kGamePortalUrl)
MENU_BLOCK(8, w.open_url = game::menu::kDownloadUrl)
MENU_BLOCK(9, w.open_url = game::menu::kGameChatUrl)

// ---- The rules pages

// Page 6: spin attack.
HELP_PAGE(6, 62, 58, 59, 60, 61, 148, 63, 64, kText64, w.bid = 0)

// Page 7: hits.
HELP_PAGE(7, 158, 153, 154, 155, 156, 157, 159, 160, kText160)

// Page 8: parry.
HELP_PAGE(8, 70, 65, 66, 67, 68, 69, 71, 72, kText72)

// Page 9: revival.
HELP_PAGE(9, 78, 73, 74, 75, 76, 77, 79, 80, kText80, w.bid = 0)

// Page 10: hiding.
HELP_PAGE(10, 86, 81, 82, 83, 84, 85, 87, 88, kText88)

// Page 11: rings.
HELP_PAGE(11, 94, 89, 90, 91, 92, 93, 143, 95, kText95)

// Page 12: red rings.
HELP_PAGE(12, 133, 101, 102, 103, 104, 145, 134, 105, kText105, w.bid = 0)

// Page 13: corruption.
HELP_PAGE(13, 136, 107, 108, 109, 110, 135, 137, 111, kText111, w.bid = 0)

// Page 14: sudden death.
HELP_PAGE(14, 138, 113, 114, 115, 116, 146, 139, 117, kText117)

// Page 15: escape.
HELP_PAGE(15, 141, 119, 120, 121, 122, 140, 142, 123, kText123, w.bid = 0)

// Page 16: map difficulty.
HELP_PAGE(16, 132, 125, 126, 127, 128, 131, 147, 129, kText129)

// The rules pages' animations (each page shows the one on its layer).
MENU_BLOCK(96, w.spr = SpriteRef(game::sprite::spr_592))
MENU_BLOCK(97, w.spr = SpriteRef(game::sprite::spr_581))
MENU_BLOCK(98, w.spr = SpriteRef(game::sprite::spr_585))
MENU_BLOCK(99, w.spr = SpriteRef(game::sprite::spr_593))
MENU_BLOCK(100, w.spr = SpriteRef(game::sprite::spr_587))
MENU_BLOCK(106, w.spr = SpriteRef(game::sprite::spr_586))
MENU_BLOCK(112, w.spr = SpriteRef(game::sprite::spr_567))
MENU_BLOCK(118, w.spr = SpriteRef(game::sprite::spr_594))
MENU_BLOCK(124, w.spr = SpriteRef(game::sprite::spr_571))
MENU_BLOCK(130, w.spr = SpriteRef(game::sprite::spr_568))
MENU_BLOCK(161, w.spr = SpriteRef(game::sprite::spr_575))

// ---- The character pages

// Page 20: tails.
HELP_PAGE(20, 242, 239, 238, 240, 241, 245, 243, 244, kText244, w.bid = 0)

// Page 21: knuckles.
HELP_PAGE(21, 234, 231, 230, 232, 233, 237, 235, 236, kText236, w.bid = 0)

// Page 22: eggman.
HELP_PAGE(22, 226, 223, 222, 224, 225, 229, 227, 228, kText228, w.bid = 0)

// Page 23: amy.
HELP_PAGE(23, 218, 215, 214, 216, 217, 221, 219, 220, kText220, w.bid = 0)

// Page 24: cream.
HELP_PAGE(24, 210, 207, 206, 208, 209, 213, 211, 212, kText212, w.bid = 0)

// Page 25: sally.
HELP_PAGE(25, 202, 199, 198, 200, 201, 205, 203, 204, kText204, w.bid = 0)

// Page 26: vorpo.exe.
HELP_PAGE(26, 194, 191, 190, 192, 193, 197, 195, 196, kText196, w.bid = 0)

// Page 27: chaos.
HELP_PAGE(27, 186, 183, 182, 184, 185, 189, 187, 188, kText188, w.bid = 0)

// Page 28: exetior.
HELP_PAGE(28, 178, 175, 174, 176, 177, 181, 179, 180, kText180, w.bid = 0)

// Page 29: exeller.
HELP_PAGE(29, 170, 167, 166, 168, 169, 173, 171, 172, kText172, w.bid = 0)

// ---- Page 18, the credits: one column of four buttons and the credits text.
MENU_BLOCK(164, w.submenu = 18; w.bcolumn = 0)
MENU_BLOCK(165, w.submenu = 18; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(163, w.submenu = 18; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(162, w.submenu = 18; w.bid = 3; w.bcolumn = 0)
MENU_TEXT(144, kCredits)

// ---- Page 19, the About root page.
MENU_BLOCK(152, w.submenu = 19; w.bcolumn = 0)
MENU_BLOCK(151, w.submenu = 19; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(150, w.submenu = 19; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(149, w.submenu = 19; w.bid = 3; w.bcolumn = 0)

// ---- Page 30, the Extras root page: six buttons spanning their rows.
MENU_BLOCK(246, w.submenu = 30)
MENU_BLOCK(247, w.submenu = 30; w.bid = 1)
MENU_BLOCK(248, w.submenu = 30; w.bid = 2)
MENU_BLOCK(249, w.submenu = 30; w.bid = 3)
MENU_BLOCK(250, w.submenu = 30; w.bid = 4)
MENU_BLOCK(251, w.submenu = 30; w.bid = 5)

#undef HELP_PAGE
#undef MENU_TEXT
#undef MENU_BLOCK
