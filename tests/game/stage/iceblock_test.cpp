// NastyParadise's ice blocks on the real data file: the server's break and
// form, the pieces a break throws and where they stop, and what the block
// reports of the local player (its own projectile, the breaking character's
// state), never of a broken block or a remote player's shot.
#include <algorithm>

#include "game/stage/iceblock.h"
#include "stage_fixture.h"

void kwl_Object_obj_nap_iceblock_Step_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::IceBlock;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int kIceBlock = 61;
constexpr int kBreakReport = 95;
constexpr int32_t kTailsProjectile = 270;
constexpr int32_t kFloorParent = 95;

struct Piece : kwl::View {
  using View::View;
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"dir"> dir{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
};

double IceblockNum(const kwl::Num& n) { return n.real(); }

class IceBlockTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
  }
  CInstance* PlaceBlock(int nid, double x, double y) {
    CInstance* block = Make(obj::obj_nap_iceblock, x, y);
    kwl::Frame frame("test", block, block);
    IceBlock(block).nid = nid;
    return block;
  }
  static void BlockStep(CInstance* block) { kwl_Object_obj_nap_iceblock_Step_0(block, block); }
};

TEST_F(IceBlockTest, TheServerBreaksAndFormsTheNumberedBlockOnly) {
  CInstance* three = PlaceBlock(3, 300, 200);
  CInstance* four = PlaceBlock(4, 400, 200);
  kwl::Frame frame("test", nullptr, nullptr);
  const IceBlock a(three), b(four);
  EXPECT_EQ(IceblockNum(a.depth), -2);
  EXPECT_FALSE(a.canStuck.value().truthy());

  Deliver({1, kIceBlock, 0, 3});  // relayed: ignored
  Deliver({0, kIceBlock, 7, 3});  // an unknown action
  Deliver({0, kIceBlock, 0, 9});  // no block has that number
  EXPECT_TRUE(a.visible.value().truthy());
  EXPECT_TRUE(All(obj::obj_nap_iceblock_part).empty());

  Deliver({0, kIceBlock, 0, 3});
  EXPECT_FALSE(a.visible.value().truthy());
  EXPECT_EQ(IceblockNum(a.sprite_index), 619);
  EXPECT_TRUE(b.visible.value().truthy());
  const auto pieces = All(obj::obj_nap_iceblock_part);
  ASSERT_EQ(pieces.size(), 4u);
  const struct {
    double x, y, xspd, dir;
  } thrown[] = {{320, 200, 1, -1}, {320, 220, 0, -1}, {320, 200, 1, 1}, {320, 220, 2, 1}};
  for (size_t k = 0; k < 4; ++k) {
    const Piece piece(pieces[k]);
    EXPECT_EQ(IceblockNum(piece.x), thrown[k].x) << k;
    EXPECT_EQ(IceblockNum(piece.y), thrown[k].y) << k;
    EXPECT_EQ(IceblockNum(piece.xspd), thrown[k].xspd) << k;
    EXPECT_EQ(IceblockNum(piece.yspd), -3) << k;
    EXPECT_EQ(IceblockNum(piece.dir), thrown[k].dir) << k;
    EXPECT_EQ(IceblockNum(piece.depth), -20) << k;
  }

  Deliver({0, kIceBlock, 1, 3});
  EXPECT_TRUE(a.visible.value().truthy());
  EXPECT_EQ(IceblockNum(a.sprite_index), 618);
  EXPECT_EQ(IceblockNum(a.image_index), 0);
  // The forming plays to its last frame, then the block stands.
  int steps = 0;
  while (IceblockNum(a.sprite_index) == 618 && steps < 200) {
    Step(1);
    ++steps;
  }
  EXPECT_EQ(IceblockNum(a.sprite_index), 617);
  EXPECT_GE(steps, 7);
}

TEST_F(IceBlockTest, PiecesFallPastInvisibleFloorsAndStopAtAVisibleOne) {
  Deliver({0, kIceBlock, 0, 0});  // nothing yet: no block
  PlaceBlock(5, 300, 100);
  Deliver({0, kIceBlock, 0, 5});
  ASSERT_EQ(All(obj::obj_nap_iceblock_part).size(), 4u);
  CInstance* hidden = Block(0, 300, 2048, 32);
  {
    kwl::Frame frame("test", hidden, hidden);
    kwl::Call(kwl::kFn<"variable_instance_set">, Value(double(hidden->i_id)), "visible", false);
  }
  Block(0, 500, 2048, 32);
  // Fall step by step: all four pass the hidden floor (300..332), and the
  // visible one (from 500) ends them before the room's bottom would.
  double lowest = 0;
  bool passedHidden = false;
  for (int steps = 0; steps < 300 && !All(obj::obj_nap_iceblock_part).empty(); ++steps) {
    const auto pieces = All(obj::obj_nap_iceblock_part);
    lowest = 0;
    for (CInstance* i : pieces) lowest = std::max(lowest, IceblockNum(Piece(i).y));
    if (pieces.size() == 4 && lowest > 340) passedHidden = true;
    Step(1);
  }
  EXPECT_TRUE(passedHidden) << "the hidden floor lets them through";
  EXPECT_TRUE(All(obj::obj_nap_iceblock_part).empty()) << "the visible floor stops them";
  EXPECT_LT(lowest, 520);
  EXPECT_LT(520, IceblockNum(kwl::builtin.room_height));
}

TEST_F(IceBlockTest, TheBlockReportsTheLocalPlayersBreaksOnly) {
  struct Case {
    const char* what;
    int character;
    double state;
    int projectile;  // 0 none, 1 the local player's, 2 a remote player's
    bool broken;
    size_t reports;
  };
  const Case cases[] = {
      {"the breaking character in its breaking state", 2, 16, 0, false, 1},
      {"the breaking character in another state", 2, 15, 0, false, 0},
      {"another character in that state", 4, 16, 0, false, 0},
      {"the local player's projectile", 4, 0, 1, false, 1},
      {"a remote player's projectile", 4, 0, 2, false, 0},
      {"both at once", 2, 16, 1, false, 2},
      {"a broken block", 2, 16, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    CInstance* block = PlaceBlock(7, 600, 300);
    CInstance* p = Make(kFloorParent, 600, 300);  // any instance the block overlaps stands in for the player
    {
      kwl::Frame frame("test", p, p);
      kwl::Call(kwl::kFn<"variable_instance_set">, Value(double(p->i_id)), "state", c.state);
    }
    game::global.player = Value(double(p->i_id));
    game::global.character = c.character;
    if (c.projectile != 0) {
      CInstance* shot = Make(kTailsProjectile, 600, 300);
      kwl::Frame frame("test", shot, shot);
      kwl::Call(kwl::kFn<"variable_instance_set">, Value(double(shot->i_id)), "isOwner", c.projectile == 1);
    }
    if (c.broken) Deliver({0, kIceBlock, 0, 7});
    Recorded().messages.clear();
    BlockStep(block);
    const auto sent = Sent(kBreakReport);
    ASSERT_EQ(sent.size(), c.reports);
    for (const auto& m : sent) EXPECT_EQ(m, (std::vector<int>{0, kBreakReport, 7}));
  }
}

}  // namespace
