// Pits on the real data file: a local player touching one is put at the
// respawn point nearest to the pit, stopped and hurt, and stunned only where
// the pit says so and the player is the killer or demonised; a shard that
// falls in goes back to that respawn point. And the maps that place pits and
// acid: TortureCave's stunning pits and its six pairs of clouds, DesertTown's
// numbered pits and markers, none of them on a respawn point.
#include <map>
#include <set>

#include "game/globals/globals.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "stage_fixture.h"

// Drives the pit's step event directly in a small built scene, then checks pit placement in two
// real map rooms. In the first group a helper builds floor, player, two respawn points and one
// wide pit, the case writes the player's state through a view, and one call of the event is judged
// by the state it leaves and by a recorded hurt call. In the second group a session enters a room
// with no local player and the placed instances are listed and compared. Both groups read
// instances through the same named-field views.
void kwl_Object_obj_abyss_Step_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using kwl::Value;

constexpr int32_t obj_respawn = 3, obj_abyss = 4, obj_abyss_target = 7, obj_ravintmist_shard = 240;
constexpr int32_t obj_abadon_cloud = 0, obj_am_controller = 12, obj_abandon_mine = 2, obj_abandon_face = 1;
constexpr int32_t room_deserttown = 4, room_torturecave = 24;
// A string literal cannot be a template argument, so the prefix that the recorder logs has to be a
// named array.
inline constexpr char kHurt[] = "hurt";

double AbyssNum(const kwl::Num& n) { return n.real(); }

// Fields are bound by name to one live instance, so a write through a const view still changes the
// instance. The shard test uses this view on a shard as well, and there touches x and y only.
struct Faller : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"gspd"> gspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"isSliding"> isSliding{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"shockedTimer"> shockedTimer{*this};
};

// Also laid over respawn points, clouds, markers and the mine overlay, where just the fields
// needed for that object are read.
struct Pit : kwl::View {
  using View::View;
  Field<"shouldStun"> shouldStun{*this};
  Field<"target_id"> target_id{*this};
  Field<"tid"> tid{*this};
  Field<"nid"> nid{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"visible"> visible{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_right"> bbox_right{*this};
  Field<"bbox_top"> bbox_top{*this};
  Field<"bbox_bottom"> bbox_bottom{*this};
};

struct Item : kwl::View {
  using View::View;
  Field<"sprite_height"> sprite_height{*this};
};

// Takes the count once and then resolves each index to an id and the id to a pointer. The list is
// a snapshot: instances made or destroyed afterwards are not reflected in it.
std::vector<CInstance*> AllOf(int32_t object) {
  std::vector<CInstance*> out;
  kwl::Frame frame("test", nullptr, nullptr);
  const double n = kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(object)).num().real();
  for (int k = 0; k < int(n); ++k) {
    const Value id = kwl::Call(kwl::kFn<"instance_find">, kwl::ObjectRef(object), k);
    out.push_back(CInstance_Find(int32_t(id.num().real())));
  }
  return out;
}

class AbyssTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // The real hurt script is replaced, so its damage cannot disturb the speeds and timers the
    // cases check; the call's arguments land in the log instead.
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordCall<kHurt>));
  }
  // A pit 640 px wide from x = 1080, and respawn points at 800 (nearer to
  // the pit's own position) and 1900 (nearer to a player at 1600 in it).
  CInstance* Scene(Character who, double px) {
    Block(0, kFloor, 4096, 64);
    Spawn(who, px, kStanding);
    // This step runs before the pit exists, so the pit has not yet acted on the player when a test
    // calls its event.
    Step(1);
    Make(obj_respawn, 800, 300);
    Make(obj_respawn, 1900, 300);
    // From x = 1080 the respawn at 800 is 280 px away and the one at 1900 is 820; from a player at
    // 1600 they are 800 and 300. The two ways of measuring therefore pick different points.
    CInstance* pit = Make(obj_abyss, 1080, kStanding - 12);
    pit->SetImageXScale(10);
    return pit;
  }
  // Runs the pit's event alone, without a full game step, so no player movement comes between the
  // event and the checks.
  static void PitStep(CInstance* pit) { kwl_Object_obj_abyss_Step_0(pit, pit); }
};

TEST_F(AbyssTest, AFallerIsPutAtTheRespawnNearestThePitStoppedHurtAndStunnedWhereThePitSays) {
  const struct {
    const char* what;
    Character who;
    double revivals;
    bool shouldStun;
    bool stunned;
  } cases[] = {
      {"a survivor", kTails, 0, true, false},          {"a demonised survivor", kTails, 2, true, true},
      {"the killer", kExe, 0, true, true},             {"the killer, no stun", kExe, 0, false, false},
      {"a demonised survivor, no stun", kKnux, 3, false, false}, {"sally", kSally, 0, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ClearScene();
    // The log outlives a case, and the count of one hurt call at the end must belong to this case
    // alone.
    Recorded().calls.clear();
    CInstance* pit = Scene(k.who, 1600);
    kwl::Frame frame("test", nullptr, nullptr);
    const Faller p(player());
    EXPECT_FALSE(Pit(pit).shouldStun.value().truthy()) << "no stun unless the room says so";
    Pit(pit).shouldStun = k.shouldStun;
    p.revivalTimes = k.revivals;
    // The speeds start away from zero, so the zeros expected later can only come from the pit.
    p.xspd = 5;
    p.gspd = 5;
    p.yspd = 3;
    p.isSliding = true;
    p.shockedTimer = 4;
    PitStep(pit);
    EXPECT_EQ(AbyssNum(p.x), 800) << "the respawn nearest the pit, not the player";
    EXPECT_EQ(AbyssNum(p.y), 300);
    EXPECT_EQ(AbyssNum(p.xspd), 0);
    EXPECT_EQ(AbyssNum(p.gspd), 0);
    EXPECT_EQ(AbyssNum(p.yspd), 0);
    // The timer starts at 4 and a stun gives 34, which is 4 + 30; a stun that overwrote it with 30
    // would fail here.
    EXPECT_EQ(AbyssNum(p.shockedTimer), k.stunned ? 34 : 4);
    EXPECT_EQ(p.isSliding.value().truthy(), k.who != kSally) << "cleared for sally only";
    EXPECT_EQ(Calls("hurt 20 0 0 undefined"), 1);
  }
}

TEST_F(AbyssTest, APlayerOutsideIsLeftAloneAndAFallenShardGoesBack) {
  CInstance* pit = Scene(kTails, 400);
  kwl::Frame frame("test", nullptr, nullptr);
  const Faller p(player());
  CInstance* shard = Make(obj_ravintmist_shard, 1200, kStanding);
  const double h = AbyssNum(Item(shard).sprite_height);
  // With a height of zero the half-height offset below would vanish and the check would prove
  // nothing about it.
  ASSERT_GT(h, 0);
  PitStep(pit);
  EXPECT_EQ(AbyssNum(p.x), 400);
  EXPECT_EQ(Calls("hurt"), 0);
  const Faller moved(shard);
  // A height of 16, for example, would put the shard at 800 - 8 = 792 and 300 - 8 = 292.
  EXPECT_EQ(AbyssNum(moved.x), 800 - h / 2) << "both coordinates use the height";
  EXPECT_EQ(AbyssNum(moved.y), 300 - h / 2);

  // Without a local player nothing moves.
  moved.x = 1200;
  // The shard is put back into the pit, so that its staying there is due to the missing player and
  // not to its position.
  moved.y = kStanding;
  game::global.player = kwl::Noone();
  PitStep(pit);
  EXPECT_EQ(AbyssNum(moved.x), 1200);
}

// The map rooms as the runner enters them, nobody playing.
class PitMapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText();
    game::global.player = kwl::Noone();
  }
  void TearDown() override { m_session.End(); }
  void Enter(int32_t room) {
    Room_Goto(room);
    Run_ApplyRoomChange();
    ASSERT_EQ(g_CurrentRoomIndex, room);
  }
  // Tests a point against the pit's box grown by the margin on all four sides, edges included: a
  // box from 1080 to 1720 with a margin of 24 accepts x from 1056 to 1744.
  static bool Overlaps(const Pit& pit, double x, double y, double margin) {
    return x >= AbyssNum(pit.bbox_left) - margin && x <= AbyssNum(pit.bbox_right) + margin && y >= AbyssNum(pit.bbox_top) - margin &&
           y <= AbyssNum(pit.bbox_bottom) + margin;
  }
  GameSession m_session;
};

TEST_F(PitMapsTest, TortureCaveHasStunningPitsSixPairsOfHiddenCloudsItsControllerFaceAndOverlay) {
  Enter(room_torturecave);
  kwl::Frame frame("test", nullptr, nullptr);
  const auto pits = AllOf(obj_abyss);
  ASSERT_EQ(pits.size(), 4u);
  const auto respawns = AllOf(obj_respawn);
  // Without this an empty list would let the overlap loop below pass without checking anything.
  ASSERT_FALSE(respawns.empty());
  for (CInstance* i : pits) {
    EXPECT_TRUE(Pit(i).shouldStun.value().truthy());
    for (CInstance* r : respawns) EXPECT_FALSE(Overlaps(Pit(i), AbyssNum(Pit(r).x), AbyssNum(Pit(r).y), 24)) << "a pit on a respawn point";
  }
  std::map<int, int> groups;
  for (CInstance* i : AllOf(obj_abadon_cloud)) {
    ++groups[int(AbyssNum(Pit(i).nid))];
    EXPECT_FALSE(Pit(i).visible.value().truthy());
  }
  // Comparing the whole map fixes the numbers as well as the pairs: a seventh group, a missing one
  // or a third cloud in a group would all fail.
  EXPECT_EQ(groups, (std::map<int, int>{{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}));
  EXPECT_EQ(AllOf(obj_am_controller).size(), 1u);
  EXPECT_EQ(AllOf(obj_abandon_face).size(), 1u);
  const auto mine = AllOf(obj_abandon_mine);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(AbyssNum(Pit(mine[0]).x), 0) << "over the whole view";
  EXPECT_EQ(AbyssNum(Pit(mine[0]).y), 0);
}

TEST_F(PitMapsTest, DesertTownNumbersItsPitsAndMarkers) {
  Enter(room_deserttown);
  kwl::Frame frame("test", nullptr, nullptr);
  // Multisets keep duplicates, so two pits or two markers sharing a number would show up in the
  // comparison.
  std::multiset<double> ids, tids;
  const auto respawns = AllOf(obj_respawn);
  for (CInstance* i : AllOf(obj_abyss)) {
    ids.insert(AbyssNum(Pit(i).target_id));
    EXPECT_FALSE(Pit(i).shouldStun.value().truthy());
    for (CInstance* r : respawns) EXPECT_FALSE(Overlaps(Pit(i), AbyssNum(Pit(r).x), AbyssNum(Pit(r).y), 24)) << "a pit on a respawn point";
  }
  for (CInstance* i : AllOf(obj_abyss_target)) tids.insert(AbyssNum(Pit(i).tid));
  EXPECT_EQ(ids, (std::multiset<double>{0, 2, 4, 5}));
  // Each pit number 0, 2, 4 and 5 has a marker with the same number; markers 1 and 6 match no pit.
  EXPECT_EQ(tids, (std::multiset<double>{0, 1, 2, 4, 5, 6}));
}

}  // namespace
