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

// The external links (their addresses: game/menu/links.h).
MENU_BLOCK(6, w.open_url = game::menu::kCommunityChatUrl)
MENU_BLOCK(7, w.open_url = game::menu::kGamePortalUrl)
MENU_BLOCK(8, w.open_url = game::menu::kDownloadUrl)
MENU_BLOCK(9, w.open_url = game::menu::kGameChatUrl)

// ---- The rules pages

// Page 6: spin attack. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(62, w.submenu = 6; w.bcolumn = 0)
MENU_BLOCK(58, w.submenu = 6; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(59, w.submenu = 6; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(60, w.submenu = 6; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(61, w.submenu = 6; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(148, w.submenu = 6; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(63, w.submenu = 6; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(64, kText64)

// Page 7: hits. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(158, w.submenu = 7; w.bcolumn = 0)
MENU_BLOCK(153, w.submenu = 7; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(154, w.submenu = 7; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(155, w.submenu = 7; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(156, w.submenu = 7; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(157, w.submenu = 7; w.bcolumn = 1)
MENU_BLOCK(159, w.submenu = 7; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(160, kText160)

// Page 8: parry. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(70, w.submenu = 8; w.bcolumn = 0)
MENU_BLOCK(65, w.submenu = 8; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(66, w.submenu = 8; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(67, w.submenu = 8; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(68, w.submenu = 8; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(69, w.submenu = 8; w.bcolumn = 1)
MENU_BLOCK(71, w.submenu = 8; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(72, kText72)

// Page 9: revival. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(78, w.submenu = 9; w.bcolumn = 0)
MENU_BLOCK(73, w.submenu = 9; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(74, w.submenu = 9; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(75, w.submenu = 9; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(76, w.submenu = 9; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(77, w.submenu = 9; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(79, w.submenu = 9; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(80, kText80)

// Page 10: hiding. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(86, w.submenu = 10; w.bcolumn = 0)
MENU_BLOCK(81, w.submenu = 10; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(82, w.submenu = 10; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(83, w.submenu = 10; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(84, w.submenu = 10; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(85, w.submenu = 10; w.bcolumn = 1)
MENU_BLOCK(87, w.submenu = 10; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(88, kText88)

// Page 11: rings. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(94, w.submenu = 11; w.bcolumn = 0)
MENU_BLOCK(89, w.submenu = 11; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(90, w.submenu = 11; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(91, w.submenu = 11; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(92, w.submenu = 11; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(93, w.submenu = 11; w.bcolumn = 1)
MENU_BLOCK(143, w.submenu = 11; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(95, kText95)

// Page 12: red rings. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(133, w.submenu = 12; w.bcolumn = 0)
MENU_BLOCK(101, w.submenu = 12; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(102, w.submenu = 12; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(103, w.submenu = 12; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(104, w.submenu = 12; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(145, w.submenu = 12; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(134, w.submenu = 12; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(105, kText105)

// Page 13: corruption. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(136, w.submenu = 13; w.bcolumn = 0)
MENU_BLOCK(107, w.submenu = 13; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(108, w.submenu = 13; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(109, w.submenu = 13; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(110, w.submenu = 13; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(135, w.submenu = 13; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(137, w.submenu = 13; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(111, kText111)

// Page 14: sudden death. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(138, w.submenu = 14; w.bcolumn = 0)
MENU_BLOCK(113, w.submenu = 14; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(114, w.submenu = 14; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(115, w.submenu = 14; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(116, w.submenu = 14; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(146, w.submenu = 14; w.bcolumn = 1)
MENU_BLOCK(139, w.submenu = 14; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(117, kText117)

// Page 15: escape. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(141, w.submenu = 15; w.bcolumn = 0)
MENU_BLOCK(119, w.submenu = 15; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(120, w.submenu = 15; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(121, w.submenu = 15; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(122, w.submenu = 15; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(140, w.submenu = 15; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(142, w.submenu = 15; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(123, kText123)

// Page 16: map difficulty. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(132, w.submenu = 16; w.bcolumn = 0)
MENU_BLOCK(125, w.submenu = 16; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(126, w.submenu = 16; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(127, w.submenu = 16; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(128, w.submenu = 16; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(131, w.submenu = 16; w.bcolumn = 1)
MENU_BLOCK(147, w.submenu = 16; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(129, kText129)

// The rules pages' animations (each page shows the one on its layer).
MENU_BLOCK(96, w.spr = SpriteRef(592))
MENU_BLOCK(97, w.spr = SpriteRef(581))
MENU_BLOCK(98, w.spr = SpriteRef(585))
MENU_BLOCK(99, w.spr = SpriteRef(593))
MENU_BLOCK(100, w.spr = SpriteRef(587))
MENU_BLOCK(106, w.spr = SpriteRef(586))
MENU_BLOCK(112, w.spr = SpriteRef(567))
MENU_BLOCK(118, w.spr = SpriteRef(594))
MENU_BLOCK(124, w.spr = SpriteRef(571))
MENU_BLOCK(130, w.spr = SpriteRef(568))
MENU_BLOCK(161, w.spr = SpriteRef(575))

// ---- The character pages

// Page 20: tails. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(242, w.submenu = 20; w.bcolumn = 0)
MENU_BLOCK(239, w.submenu = 20; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(238, w.submenu = 20; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(240, w.submenu = 20; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(241, w.submenu = 20; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(245, w.submenu = 20; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(243, w.submenu = 20; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(244, kText244)

// Page 21: knuckles. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(234, w.submenu = 21; w.bcolumn = 0)
MENU_BLOCK(231, w.submenu = 21; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(230, w.submenu = 21; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(232, w.submenu = 21; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(233, w.submenu = 21; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(237, w.submenu = 21; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(235, w.submenu = 21; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(236, kText236)

// Page 22: eggman. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(226, w.submenu = 22; w.bcolumn = 0)
MENU_BLOCK(223, w.submenu = 22; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(222, w.submenu = 22; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(224, w.submenu = 22; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(225, w.submenu = 22; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(229, w.submenu = 22; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(227, w.submenu = 22; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(228, kText228)

// Page 23: amy. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(218, w.submenu = 23; w.bcolumn = 0)
MENU_BLOCK(215, w.submenu = 23; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(214, w.submenu = 23; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(216, w.submenu = 23; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(217, w.submenu = 23; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(221, w.submenu = 23; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(219, w.submenu = 23; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(220, kText220)

// Page 24: cream. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(210, w.submenu = 24; w.bcolumn = 0)
MENU_BLOCK(207, w.submenu = 24; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(206, w.submenu = 24; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(208, w.submenu = 24; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(209, w.submenu = 24; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(213, w.submenu = 24; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(211, w.submenu = 24; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(212, kText212)

// Page 25: sally. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(202, w.submenu = 25; w.bcolumn = 0)
MENU_BLOCK(199, w.submenu = 25; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(198, w.submenu = 25; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(200, w.submenu = 25; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(201, w.submenu = 25; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(205, w.submenu = 25; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(203, w.submenu = 25; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(204, kText204)

// Page 26: vorpo.exe. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(194, w.submenu = 26; w.bcolumn = 0)
MENU_BLOCK(191, w.submenu = 26; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(190, w.submenu = 26; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(192, w.submenu = 26; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(193, w.submenu = 26; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(197, w.submenu = 26; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(195, w.submenu = 26; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(196, kText196)

// Page 27: chaos. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(186, w.submenu = 27; w.bcolumn = 0)
MENU_BLOCK(183, w.submenu = 27; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(182, w.submenu = 27; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(184, w.submenu = 27; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(185, w.submenu = 27; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(189, w.submenu = 27; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(187, w.submenu = 27; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(188, kText188)

// Page 28: exetior. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(178, w.submenu = 28; w.bcolumn = 0)
MENU_BLOCK(175, w.submenu = 28; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(174, w.submenu = 28; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(176, w.submenu = 28; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(177, w.submenu = 28; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(181, w.submenu = 28; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(179, w.submenu = 28; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(180, kText180)

// Page 29: exeller. Column 0: five buttons; column 1: previous and next.
MENU_BLOCK(170, w.submenu = 29; w.bcolumn = 0)
MENU_BLOCK(167, w.submenu = 29; w.bid = 1; w.bcolumn = 0)
MENU_BLOCK(166, w.submenu = 29; w.bid = 2; w.bcolumn = 0)
MENU_BLOCK(168, w.submenu = 29; w.bid = 3; w.bcolumn = 0)
MENU_BLOCK(169, w.submenu = 29; w.bid = 4; w.bcolumn = 0)
MENU_BLOCK(173, w.submenu = 29; w.bid = 0; w.bcolumn = 1)
MENU_BLOCK(171, w.submenu = 29; w.bid = 1; w.bcolumn = 1)
MENU_TEXT(172, kText172)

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

#undef MENU_TEXT
#undef MENU_BLOCK
