// Egg tracks on the real data file: who a track catches by side and revival
// count, the slow each killer gets, the one trigger report, the closing that
// the server orders on every copy, the egg character's counts and the
// survivor indicator, and the statue that keeps its frame.
#include "stage_fixture.h"

namespace {

using namespace gametest;
using game::stage::EggTrack;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int kEggTrack = 45;

struct EggTrackRecords : kwl::View {
  EggTrackRecords() : View(kwl::Place::Target(obj::obj_achivements)) {}
  Field<"rEggTrack"> rEggTrack{*this};
  Field<"rExeEggTrack"> rExeEggTrack{*this};
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
};
struct Indicator : kwl::View {
  using View::View;
  Field<"target"> target{*this};
  Field<"alarm"> alarm{*this};
};

double EggtrackNum(const kwl::Num& n) { return n.real(); }

class EggTrackTest : public StageTest {
 protected:
  // A track placed by the server at (x, y).
  void PlaceTrack(int nid, int x, int y) {
    Deliver({0, kEggTrack, 0, nid & 0xFF, nid >> 8, x & 0xFF, x >> 8, y & 0xFF, y >> 8});
  }
};

TEST_F(EggTrackTest, ATrackCatchesTheOpposingSideOnceAndSlowsByCharacter) {
  enum Owner { kNoOwner, kPlainOwner, kDemonOwner };
  struct Case {
    const char* what;
    Character who;
    double revivalTimes;
    Owner owner;
    bool dead;
    bool caught;
    double acc, maxHSpeed;  // a killer's slow; 0 for a survivor
  };
  const Case cases[] = {
      {"killer 2, plain owner", kExetior, 0, kPlainOwner, false, true, 0.0363125, 7.7},
      {"killer 0, plain owner", kExe, 0, kPlainOwner, false, true, 0.0398125, 8.4},
      {"killer 3, the owner left", kExeller, 0, kNoOwner, false, true, 0.0398125, 8.4},
      {"killer, demon owner", kExe, 0, kDemonOwner, false, false, 0, 0},
      {"survivor revived once, plain owner", kTails, 1, kPlainOwner, false, false, 0, 0},
      {"demon survivor, plain owner", kTails, 2, kPlainOwner, false, true, 0, 0},
      {"survivor, demon owner", kAmy, 0, kDemonOwner, false, true, 0, 0},
      {"demon survivor, demon owner", kAmy, 2, kDemonOwner, false, false, 0, 0},
      {"the owner's own character", kEgg, 2, kPlainOwner, false, false, 0, 0},
      {"the owner's own character, demonized", kEgg, 0, kDemonOwner, false, false, 0, 0},
      {"a dead killer", kExe, 0, kPlainOwner, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    Block(0, kFloor, 2048, 64);
    CInstance* p = Spawn(c.who, 600, kStanding);
    Step(1);
    const game::stage::LocalPlayer local(p);
    local.revivalTimes = c.revivalTimes;
    local.isDead = c.dead;
    local.isSlow = false;
    const double acc = EggtrackNum(local.acc), top = EggtrackNum(local.maxHSpeed);
    if (c.owner != kNoOwner) MakePuppet(6, 3, "", c.owner == kDemonOwner);
    PlaceTrack(9, 600, int(kStanding));
    Recorded().messages.clear();
    Recorded().calls.clear();
    Step(3);
    const EggTrack track(All(obj::obj_eggtrack).at(0));
    EXPECT_EQ(EggtrackNum(track.depth), EggtrackNum(local.depth) - 2);
    EXPECT_EQ(track.activated.value().truthy(), c.caught);
    ASSERT_EQ(Sent(80).size(), c.caught ? 1u : 0u);
    if (c.caught) { EXPECT_EQ(Sent(80)[0], (std::vector<int>{0, 80, 9, 0})); }
    EXPECT_EQ(Sent(108).size(), c.caught ? 1u : 0u);
    const bool killer = c.who >= kExe;
    EXPECT_EQ(Calls("slow 3"), c.caught && !killer ? 1 : 0);
    if (c.caught && killer) {
      EXPECT_TRUE(local.isSlow.value().truthy());
      EXPECT_DOUBLE_EQ(EggtrackNum(local.acc), c.acc);
      EXPECT_DOUBLE_EQ(EggtrackNum(local.maxHSpeed), c.maxHSpeed);
      // Set to 180 on the first of the three steps, counted down since.
      const double alarm = local.alarm[4].value().num().real();
      EXPECT_GE(alarm, 177);
      EXPECT_LE(alarm, 180);
    } else {
      EXPECT_FALSE(local.isSlow.value().truthy());
      EXPECT_EQ(EggtrackNum(local.acc), acc);
      EXPECT_EQ(EggtrackNum(local.maxHSpeed), top);
    }
  }
}

TEST_F(EggTrackTest, TheServersWordClosesOnlyThatTrackWhichThenRemovesItself) {
  PlaceTrack(9, 100, 100);
  PlaceTrack(10, 200, 100);
  const auto tracks = All(obj::obj_eggtrack);
  ASSERT_EQ(tracks.size(), 2u);
  const EggTrack nine(tracks[0]), ten(tracks[1]);
  EXPECT_EQ(EggtrackNum(nine.x), 100);
  EXPECT_EQ(EggtrackNum(nine.nid), 9);
  EXPECT_FALSE(nine.activated.value().truthy());
  EXPECT_EQ(EggtrackNum(nine.sprite_index), 293);
  game::global.player = kwl::Noone();  // a spectator: the tracks still close
  Deliver({1, kEggTrack, 1, 9, 0, 5, 0});  // relayed: ignored
  EXPECT_FALSE(nine.activated.value().truthy());
  Deliver({0, kEggTrack, 1, 9, 0, 5, 0});
  EXPECT_TRUE(nine.activated.value().truthy());
  EXPECT_EQ(EggtrackNum(nine.sprite_index), 292);
  EXPECT_EQ(EggtrackNum(nine.image_index), 0);
  EXPECT_FALSE(ten.activated.value().truthy());
  // The closing animation (eight frames at the sprite's own speed) plays to
  // its last frame, then the track is gone.
  int steps = 0;
  while (All(obj::obj_eggtrack).size() == 2 && steps < 2000) {
    Step(1);
    ++steps;
  }
  EXPECT_GE(steps, 7);
  const auto left = All(obj::obj_eggtrack);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(EggtrackNum(EggTrack(left[0]).nid), 10);
}

TEST_F(EggTrackTest, AStartWithNoTrackReadsNothingFurther) {
  EXPECT_FALSE(Deliver({0, kEggTrack, 1, 9, 0, 5, 0}));
  EXPECT_EQ(ReadPosition(), 3);
  EXPECT_TRUE(All(obj::obj_eggtrack).empty());
}

TEST_F(EggTrackTest, TheEggCharacterCountsStartsAndTheIndicatorPointsAtTheStarter) {
  Spawn(kEgg, 1000, 100);
  CInstance* killer = MakePuppet(5, 0);
  CInstance* other = MakePuppet(8, 2);
  CInstance* indicator = Make(obj::obj_surv_indicator, 0, 0);
  const EggTrackRecords records;
  // Four starts by the killer (exeId 5), then three by someone else.
  for (int k = 0; k < 4; ++k) {
    PlaceTrack(20 + k, 100, 100);
    Deliver({0, kEggTrack, 1, 20 + k, 0, 5, 0});
  }
  EXPECT_EQ(EggtrackNum(records.rEggTrack), 4);
  EXPECT_TRUE(kwl::array_get(records.achivements.value(), 26).truthy());
  EXPECT_EQ(EggtrackNum(records.pelcoins), 100);
  EXPECT_EQ(EggtrackNum(Indicator(indicator).target), double(killer->i_id));
  EXPECT_EQ(Indicator(indicator).alarm[0].value().num().real(), 180);
  for (int k = 0; k < 3; ++k) Deliver({0, kEggTrack, 1, 20, 0, 8, 0});
  EXPECT_EQ(EggtrackNum(records.rExeEggTrack), 3);
  EXPECT_TRUE(kwl::array_get(records.achivements.value(), 27).truthy());
  EXPECT_EQ(EggtrackNum(records.pelcoins), 175);
  EXPECT_EQ(EggtrackNum(Indicator(indicator).target), double(other->i_id));
  // Each grant once: saved and shown once each.
  EXPECT_EQ(Calls("show"), 2);
  EXPECT_EQ(Calls("save"), 2);
}

TEST_F(EggTrackTest, TheIndicatorPointsOnlyWhenTheLocalPlayerSidesWithTheOwner) {
  // The owner's side against the local player's: a living survivor beside a
  // plain owner, or the killer's side beside a demonized one, is shown the
  // starter; a player of the other side is not.
  struct Case {
    const char* what;
    Character who;
    double revivalTimes;
    bool ownerDemonized;
    bool pointed;
  };
  const Case cases[] = {
      {"living survivor, plain owner", kTails, 0, false, true},
      {"living survivor, demonized owner", kTails, 0, true, false},
      {"demon survivor, demonized owner", kTails, 2, true, true},
      {"killer, plain owner", kExe, 0, false, false},
      {"killer, demonized owner", kExe, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    CInstance* p = Spawn(c.who, 1000, 100);
    game::stage::LocalPlayer(p).revivalTimes = c.revivalTimes;
    CInstance* owner = MakePuppet(6, 3, "", c.ownerDemonized);
    CInstance* indicator = Make(obj::obj_surv_indicator, 0, 0);
    Indicator(indicator).target = -4;
    PlaceTrack(9, 100, 100);
    Deliver({0, kEggTrack, 1, 9, 0, 6, 0});
    EXPECT_EQ(EggtrackNum(Indicator(indicator).target), c.pointed ? double(owner->i_id) : -4);
    // Only the egg character counts starts.
    EXPECT_EQ(EggtrackNum(EggTrackRecords().rEggTrack), 0);
    EXPECT_EQ(EggtrackNum(EggTrackRecords().rExeEggTrack), 0);
  }
}

TEST_F(EggTrackTest, AnAct9TrackIsDarkAndTheStatueKeepsItsFrame) {
  const int32_t room = g_CurrentRoomIndex;
  g_CurrentRoomIndex = game::stage::room::room_act9;
  CInstance* dark = Make(obj::obj_eggtrack, 100, 100);
  g_CurrentRoomIndex = room;
  CInstance* plain = Make(obj::obj_eggtrack, 200, 100);
  EXPECT_EQ(EggtrackNum(EggTrack(dark).image_blend), game::stage::kAct9Tint);
  EXPECT_EQ(EggtrackNum(EggTrack(plain).image_blend), 16777215);
  CInstance* statue = Make(obj::obj_eggstatue, 300, 100);
  struct Statue : kwl::View {
    using View::View;
    Field<"image_speed"> image_speed{*this};
  };
  Statue(statue).image_speed = 1;
  Step(1);
  EXPECT_EQ(EggtrackNum(Statue(statue).image_speed), 0);
}

}  // namespace
