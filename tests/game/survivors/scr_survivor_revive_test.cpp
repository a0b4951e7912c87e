// Revival: the prompt a puppet's indicator shows to the local survivor standing
// on a downed player, the request sent while holding down, and what the
// indicator draws from the prompt and the server's reports.
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/puppets/puppet.h"
#include "runtime/run/instance_create.h"

namespace {

using namespace gametest;

// Checks the two halves of revival, which meet in the fields of the indicator held by the puppet's
// reviveObj. The revive script compares a downed puppet with the local player, writes the outcome
// to over and sends a request when the conditions hold. The indicator's end step turns over, show
// and progress into a sprite, a frame and visibility. The tests set state by hand, call one half
// directly, then read back fields or recorded messages.
struct Indicator : kwl::View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"progress"> progress{*this};
  Field<"over"> over{*this};
  Field<"show"> show{*this};
  Field<"depth"> depth{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"visible"> visible{*this};
};

class RevivalTest : public SceneTest {
 protected:
  // A downed remote survivor (player 9) at x on the floor.
  CInstance* DownedPuppet(double x) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, x, kStanding);
    kwl::Frame frame("test", i, i);
    const game::Puppet p(i);
    p.character = 2;
    p.exeCharacter = -1;
    // Revival requests carry this number as their third value, which ties a message to its puppet.
    p.master_id = 9;
    p.hp = 0;
    // A body to stand on: the puppet's drawn sprite gives it its mask.
    p.sprite_index = kwl::SpriteRef(844);
    return i;
  }
  static void Revive(CInstance* puppet) {
    RValue result{};
    kwl_Script_scr_survivor_revive(puppet, puppet, &result, 0, nullptr);
  }
  static void EndStep(CInstance* indicator) { kwl_Object_obj_revival_puppet_Step_2(indicator, indicator); }
  static CInstance* IndicatorOf(CInstance* puppet) {
    kwl::Frame frame("test", puppet, puppet);
    const kwl::Value indicator = game::Puppet(puppet).reviveObj.value();
    return Instance_Resolve(RValue_ToInt32(&indicator));
  }
};

TEST_F(RevivalTest, ANewIndicatorShowsNothingAndBelongsToNoPlayer) {
  CInstance* i = Instance_CreateDepth(game::object::obj_revival_puppet, 0, nullptr, nullptr, 0, 0);
  const Indicator r(i);
  EXPECT_EQ(Num(r.master_id), -1);
  EXPECT_EQ(Num(r.progress), 0);
  EXPECT_EQ(Num(r.over), -1);
  EXPECT_FALSE(bool(r.show));
  EXPECT_EQ(Num(r.depth), -144);
  EndStep(i);
  EXPECT_FALSE(bool(r.visible));
}

TEST_F(RevivalTest, ThePromptAndTheRequestFollowWhoStandsOnWhomWithWhat) {
  // The defaults describe a row whose request goes out; a row names just the values that differ
  // from that, so it shows which condition withholds the prompt or the request.
  struct Case {
    const char* what;
    // The downed player.
    double hp = 0, revivalTimes = 0;
    bool demonized = false, showBefore = true;
    // The local player.
    int character = kKnux;
    double localRevivals = 0, localHp = 100, rings = 3, distance = 0;
    bool down = true, controls = true;
    // Expected.
    double over;
    bool show;
    std::vector<std::vector<int>> sent;
  };
  // The last value is the rings beyond the 3 needed: 10 rings give 10 - 3 = 7, exactly 3 give 0.
  const std::vector<int> request0 = {0, 110, 9, 0, 0}, request7 = {0, 110, 9, 0, 7};
  const Case cases[] = {
      {.what = "exactly 3 rings, holding down: ready, ring field 0", .over = 1, .show = true, .sent = {request0}},
      {.what = "10 rings: ring field 7", .rings = 10, .over = 1, .show = true, .sent = {request7}},
      {.what = "2 rings: too few, nothing sent", .rings = 2, .over = 0, .show = true, .sent = {}},
      {.what = "standing on the body without holding down", .down = false, .over = 1, .show = true, .sent = {}},
      {.what = "holding down with the controls off", .controls = false, .over = 1, .show = true, .sent = {}},
      {.what = "holding down beside the body", .distance = 300, .over = -1, .show = true, .sent = {}},
      {.what = "a living player", .hp = 40, .over = -1, .show = false, .sent = {}},
      {.what = "a player revived before", .revivalTimes = 1, .over = -1, .show = false, .sent = {}},
      {.what = "a demon", .demonized = true, .over = -1, .show = false, .sent = {}},
      {.what = "a living player away from the local one: show still cleared",
       .hp = 40, .distance = 300, .over = -1, .show = false, .sent = {}},
      {.what = "the local demon", .localRevivals = 2, .over = -1, .show = true, .sent = {}},
      {.what = "the local player down", .localHp = 0, .over = -1, .show = true, .sent = {}},
      {.what = "show stays as the server last set it", .showBefore = false, .over = 1, .show = false,
       .sent = {request0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const game::Survivor local(StandOnFloor(Character(c.character), 500));
    CInstance* puppet = DownedPuppet(500 + c.distance);
    const Indicator r(IndicatorOf(puppet));
    {
      kwl::Frame frame("test", puppet, puppet);
      const game::Puppet p(puppet);
      p.hp = c.hp;
      p.revivalTimes = c.revivalTimes;
      p.isDemonized = c.demonized;
      // Starting from true, a cleared show proves that the script wrote it; the last row starts
      // from false to prove that a ready prompt does not raise it.
      r.show = c.showBefore;
      local.revivalTimes = c.localRevivals;
      local.hp = c.localHp;
      local.rings = c.rings;
      local.isLookingDown = c.down;
      game::global.playerControls = c.controls;
    }
    Recorded().messages.clear();
    Revive(puppet);
    EXPECT_EQ(Num(r.over), c.over);
    EXPECT_EQ(bool(r.show), c.show);
    EXPECT_EQ(Recorded().messages, c.sent);
    // Without this, the survivor and the body of one row would still be there in the next.
    ClearScene();
  }
}

TEST_F(RevivalTest, TheKillerNeverGetsThePromptNorSendsTheRequest) {
  StandOnFloor(kExe, 500);
  const game::Player killer(player());
  // Rings, looking down and controls all meet what gives a survivor a ready prompt, which leaves
  // the role as the reason for the -1.
  killer.rings = 50;
  killer.isLookingDown = true;
  game::global.playerControls = true;
  CInstance* puppet = DownedPuppet(500);
  Recorded().messages.clear();
  Revive(puppet);
  EXPECT_EQ(Num(Indicator(IndicatorOf(puppet)).over), -1);
  EXPECT_TRUE(Recorded().messages.empty());
}

TEST_F(RevivalTest, TwoDownedPlayersInOneSpotGetOneRequestEach) {
  const game::Survivor local(StandOnFloor(kAmy, 500));
  local.rings = 5;
  local.isLookingDown = true;
  game::global.playerControls = true;
  CInstance* a = DownedPuppet(500);
  CInstance* b = DownedPuppet(500);
  game::Puppet(b).master_id = 11;
  Recorded().messages.clear();
  Revive(a);
  Revive(b);
  // Both requests end in 5 - 3 = 2: sending the first leaves the local ring count as it was for
  // the second.
  const std::vector<std::vector<int>> sent = {{0, 110, 9, 0, 2}, {0, 110, 11, 0, 2}};
  EXPECT_EQ(Recorded().messages, sent);
}

TEST_F(RevivalTest, TheIndicatorDrawsThePromptOrTheReportedProgress) {
  CInstance* i = Instance_CreateDepth(game::object::obj_revival_puppet, 0, nullptr, nullptr, 0, 0);
  const Indicator r(i);
  // The rows share one indicator and run in order: the third expects sprite 769 because hiding
  // leaves the second row's sprite in place.
  struct Case {
    const char* what;
    double over;
    bool show;
    // Picks the frame while show is set: 0.5 of 11 frames gives 5.5 and 0.2 gives 2.2. The second
    // row has 0.5 without show and stays at frame 0.
    double progress;
    double sprite, frame;  // -1: not changed from the previous case
    bool visible;
  };
  // Sprite 768 has 11 frames in the game's data.
  const Case cases[] = {
      {"ready prompt", 1, false, 0, 768, 0, true},
      {"too few rings", 0, false, 0.5, 769, 0, true},
      {"nothing to show", -1, false, 0, 769, 0, false},
      {"the server's report of a revival half done", -1, true, 0.5, 768, 5.5, true},
      {"a report over a prompt wins", 0, true, 0.2, 768, 2.2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r.over = c.over;
    r.show = c.show;
    r.progress = c.progress;
    EndStep(i);
    EXPECT_EQ(Num(r.sprite_index), c.sprite);
    EXPECT_NEAR(Num(r.image_index), c.frame, 1e-6);  // the frame is held in single precision
    EXPECT_EQ(bool(r.visible), c.visible);
  }
}

}  // namespace
