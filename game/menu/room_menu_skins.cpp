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

// Survivor pages 31 to 36. Column 5: the section tabs (achievements, icons,
// pets, taunts, main page); column 4: the previous and next skin page. Row 1:
// the survivor's looks (own colours free, two palettes for 100, the custom one
// for 150); row 2: the same for its demon form.

// Page 31: tails (character 1).
MENU_BLOCK(252, w.submenu = 31; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(253, w.submenu = 31; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(254, w.submenu = 31; w.bid = 3)
MENU_BLOCK(255, w.submenu = 31; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(256, w.submenu = 31; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(257, w.submenu = 31; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(258, w.submenu = 31; w.bid = 0; w.bcolumn = 4)
MENU_BLOCK(259, w.submenu = 31)
MENU_BLOCK(260, w.submenu = 31; w.bid = 1; w.bcolumn = 4)
MENU_BLOCK(261, w.submenu = 31; w.bid = 1; w.bcolumn = 0; w.character = 1)
MENU_BLOCK(262, w.submenu = 31; w.bid = 1; w.bcolumn = 1; w.character = 1; FOR_SALE(0, 100, "t1"))
MENU_BLOCK(263, w.submenu = 31; w.bid = 1; w.bcolumn = 2; w.character = 1; FOR_SALE(1, 100, "t2"))
MENU_BLOCK(264, w.submenu = 31; w.bid = 1; w.bcolumn = 3; w.character = 1; FOR_SALE(2, 150, "tc1"))
MENU_BLOCK(265, w.submenu = 31; w.bid = 2; w.bcolumn = 0; w.character = 1; w.demon = true)
MENU_BLOCK(266, w.submenu = 31; w.bid = 2; w.bcolumn = 1; w.character = 1; w.demon = true; FOR_SALE(0, 100, "te1"))
MENU_BLOCK(267, w.submenu = 31; w.bid = 2; w.bcolumn = 2; w.character = 1; w.demon = true; FOR_SALE(1, 100, "te2"))
MENU_BLOCK(268, w.submenu = 31; w.bid = 2; w.bcolumn = 3; w.character = 1; w.demon = true; FOR_SALE(2, 150, "tec1"))

// Page 32: knuckles (character 2).
MENU_BLOCK(269, w.submenu = 32; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(270, w.submenu = 32; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(271, w.submenu = 32; w.bid = 3)
MENU_BLOCK(272, w.submenu = 32; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(273, w.submenu = 32; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(274, w.submenu = 32; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(275, w.submenu = 32; w.bid = 0; w.bcolumn = 4)
MENU_BLOCK(276, w.submenu = 32)
MENU_BLOCK(277, w.submenu = 32; w.bid = 1; w.bcolumn = 4)
MENU_BLOCK(278, w.submenu = 32; w.bid = 1; w.bcolumn = 0; w.character = 2)
MENU_BLOCK(279, w.submenu = 32; w.bid = 1; w.bcolumn = 1; w.character = 2; FOR_SALE(0, 100, "kt1"))
MENU_BLOCK(280, w.submenu = 32; w.bid = 1; w.bcolumn = 2; w.character = 2; FOR_SALE(1, 100, "kt2"))
MENU_BLOCK(281, w.submenu = 32; w.bid = 1; w.bcolumn = 3; w.character = 2; FOR_SALE(2, 150, "ktc"))
MENU_BLOCK(282, w.submenu = 32; w.bid = 2; w.bcolumn = 0; w.character = 2; w.demon = true)
MENU_BLOCK(283, w.submenu = 32; w.bid = 2; w.bcolumn = 1; w.character = 2; w.demon = true; FOR_SALE(0, 100, "ekt1"))
MENU_BLOCK(284, w.submenu = 32; w.bid = 2; w.bcolumn = 2; w.character = 2; w.demon = true; FOR_SALE(1, 100, "ekt2"))
MENU_BLOCK(285, w.submenu = 32; w.bid = 2; w.bcolumn = 3; w.character = 2; w.demon = true; FOR_SALE(2, 150, "ektc"))

// Page 33: eggman (character 3).
MENU_BLOCK(286, w.submenu = 33; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(287, w.submenu = 33; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(288, w.submenu = 33; w.bid = 3)
MENU_BLOCK(289, w.submenu = 33; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(290, w.submenu = 33; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(291, w.submenu = 33; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(292, w.submenu = 33; w.bid = 0; w.bcolumn = 4)
MENU_BLOCK(293, w.submenu = 33)
MENU_BLOCK(294, w.submenu = 33; w.bid = 1; w.bcolumn = 4)
MENU_BLOCK(295, w.submenu = 33; w.bid = 1; w.bcolumn = 0; w.character = 3)
MENU_BLOCK(296, w.submenu = 33; w.bid = 1; w.bcolumn = 1; w.character = 3; FOR_SALE(0, 100, "egg1"))
MENU_BLOCK(297, w.submenu = 33; w.bid = 1; w.bcolumn = 2; w.character = 3; FOR_SALE(1, 100, "egg2"))
MENU_BLOCK(298, w.submenu = 33; w.bid = 1; w.bcolumn = 3; w.character = 3; FOR_SALE(2, 150, "eggc"))
MENU_BLOCK(299, w.submenu = 33; w.bid = 2; w.bcolumn = 0; w.character = 3; w.demon = true)
MENU_BLOCK(300, w.submenu = 33; w.bid = 2; w.bcolumn = 1; w.character = 3; w.demon = true; FOR_SALE(0, 100, "eegg1"))
MENU_BLOCK(301, w.submenu = 33; w.bid = 2; w.bcolumn = 2; w.character = 3; w.demon = true; FOR_SALE(1, 100, "eegg2"))
MENU_BLOCK(302, w.submenu = 33; w.bid = 2; w.bcolumn = 3; w.character = 3; w.demon = true; FOR_SALE(2, 150, "eeggc"))

// Page 34: amy (character 4).
MENU_BLOCK(303, w.submenu = 34; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(304, w.submenu = 34; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(305, w.submenu = 34; w.bid = 3)
MENU_BLOCK(306, w.submenu = 34; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(307, w.submenu = 34; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(308, w.submenu = 34; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(309, w.submenu = 34; w.bid = 0; w.bcolumn = 4)
MENU_BLOCK(310, w.submenu = 34)
MENU_BLOCK(311, w.submenu = 34; w.bid = 1; w.bcolumn = 4)
MENU_BLOCK(312, w.submenu = 34; w.bid = 1; w.bcolumn = 0; w.character = 4)
MENU_BLOCK(313, w.submenu = 34; w.bid = 1; w.bcolumn = 1; w.character = 4; FOR_SALE(0, 100, "am1"))
MENU_BLOCK(314, w.submenu = 34; w.bid = 1; w.bcolumn = 2; w.character = 4; FOR_SALE(1, 100, "am2"))
MENU_BLOCK(315, w.submenu = 34; w.bid = 1; w.bcolumn = 3; w.character = 4; FOR_SALE(2, 150, "amc"))
MENU_BLOCK(316, w.submenu = 34; w.bid = 2; w.bcolumn = 0; w.character = 4; w.demon = true)
MENU_BLOCK(317, w.submenu = 34; w.bid = 2; w.bcolumn = 1; w.character = 4; w.demon = true; FOR_SALE(0, 100, "eam1"))
MENU_BLOCK(318, w.submenu = 34; w.bid = 2; w.bcolumn = 2; w.character = 4; w.demon = true; FOR_SALE(1, 100, "eam2"))
MENU_BLOCK(319, w.submenu = 34; w.bid = 2; w.bcolumn = 3; w.character = 4; w.demon = true; FOR_SALE(2, 150, "eamc"))

// Page 35: cream (character 5).
MENU_BLOCK(320, w.submenu = 35; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(321, w.submenu = 35; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(322, w.submenu = 35; w.bid = 3)
MENU_BLOCK(323, w.submenu = 35; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(324, w.submenu = 35; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(325, w.submenu = 35; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(326, w.submenu = 35; w.bid = 0; w.bcolumn = 4)
MENU_BLOCK(327, w.submenu = 35)
MENU_BLOCK(328, w.submenu = 35; w.bid = 1; w.bcolumn = 4)
MENU_BLOCK(329, w.submenu = 35; w.bid = 1; w.bcolumn = 0; w.character = 5)
MENU_BLOCK(330, w.submenu = 35; w.bid = 1; w.bcolumn = 1; w.character = 5; FOR_SALE(0, 100, "cr1"))
MENU_BLOCK(331, w.submenu = 35; w.bid = 1; w.bcolumn = 2; w.character = 5; FOR_SALE(1, 100, "cr2"))
MENU_BLOCK(332, w.submenu = 35; w.bid = 1; w.bcolumn = 3; w.character = 5; FOR_SALE(2, 150, "crc"))
MENU_BLOCK(333, w.submenu = 35; w.bid = 2; w.bcolumn = 0; w.character = 5; w.demon = true)
MENU_BLOCK(334, w.submenu = 35; w.bid = 2; w.bcolumn = 1; w.character = 5; w.demon = true; FOR_SALE(0, 100, "ecr1"))
MENU_BLOCK(335, w.submenu = 35; w.bid = 2; w.bcolumn = 2; w.character = 5; w.demon = true; FOR_SALE(1, 100, "ecr2"))
MENU_BLOCK(336, w.submenu = 35; w.bid = 2; w.bcolumn = 3; w.character = 5; w.demon = true; FOR_SALE(2, 150, "ecrc"))

// Page 36: sally (character 6).
MENU_BLOCK(337, w.submenu = 36; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(338, w.submenu = 36; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(339, w.submenu = 36; w.bid = 3)
MENU_BLOCK(340, w.submenu = 36; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(341, w.submenu = 36; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(342, w.submenu = 36; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(343, w.submenu = 36; w.bid = 0; w.bcolumn = 4)
MENU_BLOCK(344, w.submenu = 36)
MENU_BLOCK(345, w.submenu = 36; w.bid = 1; w.bcolumn = 4)
MENU_BLOCK(346, w.submenu = 36; w.bid = 1; w.bcolumn = 0; w.character = 6)
MENU_BLOCK(347, w.submenu = 36; w.bid = 1; w.bcolumn = 1; w.character = 6; FOR_SALE(0, 100, "sa1"))
MENU_BLOCK(348, w.submenu = 36; w.bid = 1; w.bcolumn = 2; w.character = 6; FOR_SALE(1, 100, "sa2"))
MENU_BLOCK(349, w.submenu = 36; w.bid = 1; w.bcolumn = 3; w.character = 6; FOR_SALE(2, 150, "sac"))
MENU_BLOCK(350, w.submenu = 36; w.bid = 2; w.bcolumn = 0; w.character = 6; w.demon = true)
MENU_BLOCK(351, w.submenu = 36; w.bid = 2; w.bcolumn = 1; w.character = 6; w.demon = true; FOR_SALE(0, 100, "esa1"))
MENU_BLOCK(352, w.submenu = 36; w.bid = 2; w.bcolumn = 2; w.character = 6; w.demon = true; FOR_SALE(1, 100, "esa2"))
MENU_BLOCK(353, w.submenu = 36; w.bid = 2; w.bcolumn = 3; w.character = 6; w.demon = true; FOR_SALE(2, 150, "esac"))

// Killer pages 37 to 40: the same tabs and arrows (row 2 holds the pet tab and
// a widget without a column, where a survivor page has its row 3 widget) and
// one row of the killer's looks.

// Page 37: exe (character 0).
MENU_BLOCK(354, w.submenu = 37; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(355, w.submenu = 37; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(356, w.submenu = 37; w.bid = 2)
MENU_BLOCK(357, w.submenu = 37; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(358, w.submenu = 37; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(359, w.submenu = 37; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(360, w.submenu = 37; w.bid = 0; w.bcolumn = 4)
MENU_BLOCK(361, w.submenu = 37)
MENU_BLOCK(362, w.submenu = 37; w.bid = 1; w.bcolumn = 4)
MENU_BLOCK(363, w.submenu = 37; w.bid = 1; w.bcolumn = 0; w.character = 0; w.exe = true)
MENU_BLOCK(364, w.submenu = 37; w.bid = 1; w.bcolumn = 1; w.character = 0; w.exe = true; FOR_SALE(0, 100, "exe1"))
MENU_BLOCK(365, w.submenu = 37; w.bid = 1; w.bcolumn = 2; w.character = 0; w.exe = true; FOR_SALE(1, 150, "exe2"))
MENU_BLOCK(366, w.submenu = 37; w.bid = 1; w.bcolumn = 3; w.character = 0; w.exe = true; FOR_SALE(2, 150, "exec"))

// Page 38: chaos (character 1).
MENU_BLOCK(367, w.submenu = 38; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(368, w.submenu = 38; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(369, w.submenu = 38; w.bid = 2)
MENU_BLOCK(370, w.submenu = 38; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(371, w.submenu = 38; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(372, w.submenu = 38; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(373, w.submenu = 38; w.bid = 0; w.bcolumn = 4)
MENU_BLOCK(374, w.submenu = 38)
MENU_BLOCK(375, w.submenu = 38; w.bid = 1; w.bcolumn = 4)
MENU_BLOCK(376, w.submenu = 38; w.bid = 1; w.bcolumn = 0; w.character = 1; w.exe = true)
MENU_BLOCK(377, w.submenu = 38; w.bid = 1; w.bcolumn = 1; w.character = 1; w.exe = true; FOR_SALE(0, 150, "chaos"))
MENU_BLOCK(378, w.submenu = 38; w.bid = 1; w.bcolumn = 2; w.character = 1; w.exe = true; FOR_SALE(1, 150, "chaos2"))
MENU_BLOCK(379, w.submenu = 38; w.bid = 1; w.bcolumn = 3; w.character = 1; w.exe = true; FOR_SALE(2, 150, "chaosc"))

// Page 39: exetior (character 2).
MENU_BLOCK(380, w.submenu = 39; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(381, w.submenu = 39; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(382, w.submenu = 39; w.bid = 2)
MENU_BLOCK(383, w.submenu = 39; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(384, w.submenu = 39; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(385, w.submenu = 39; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(386, w.submenu = 39; w.bid = 0; w.bcolumn = 4)
MENU_BLOCK(387, w.submenu = 39)
MENU_BLOCK(388, w.submenu = 39; w.bid = 1; w.bcolumn = 4)
MENU_BLOCK(389, w.submenu = 39; w.bid = 1; w.bcolumn = 0; w.character = 2; w.exe = true)
MENU_BLOCK(390, w.submenu = 39; w.bid = 1; w.bcolumn = 1; w.character = 2; w.exe = true; FOR_SALE(0, 100, "exetior"))
MENU_BLOCK(391, w.submenu = 39; w.bid = 1; w.bcolumn = 2; w.character = 2; w.exe = true; FOR_SALE(1, 150, "exetior2"))
MENU_BLOCK(392, w.submenu = 39; w.bid = 1; w.bcolumn = 3; w.character = 2; w.exe = true; FOR_SALE(2, 100, "exetiorc"))

// Page 40: exeller (character 3).
MENU_BLOCK(393, w.submenu = 40; w.bid = 0; w.bcolumn = 5)
MENU_BLOCK(394, w.submenu = 40; w.bid = 1; w.bcolumn = 5)
MENU_BLOCK(395, w.submenu = 40; w.bid = 2)
MENU_BLOCK(396, w.submenu = 40; w.bid = 3; w.bcolumn = 5)
MENU_BLOCK(397, w.submenu = 40; w.bid = 4; w.bcolumn = 5)
MENU_BLOCK(398, w.submenu = 40; w.bid = 2; w.bcolumn = 5)
MENU_BLOCK(399, w.submenu = 40; w.bid = 0; w.bcolumn = 4)
MENU_BLOCK(400, w.submenu = 40)
MENU_BLOCK(401, w.submenu = 40; w.bid = 1; w.bcolumn = 4)
MENU_BLOCK(402, w.submenu = 40; w.bid = 1; w.bcolumn = 0; w.character = 3; w.exe = true)
MENU_BLOCK(403, w.submenu = 40; w.bid = 1; w.bcolumn = 1; w.character = 3; w.exe = true; FOR_SALE(0, 100, "exeller"))
MENU_BLOCK(404, w.submenu = 40; w.bid = 1; w.bcolumn = 2; w.character = 3; w.exe = true; FOR_SALE(1, 150, "exeller2"))
MENU_BLOCK(405, w.submenu = 40; w.bid = 1; w.bcolumn = 3; w.character = 3; w.exe = true; FOR_SALE(2, 100, "exellerc"))
