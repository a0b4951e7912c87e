// The maps whose stage objects show only in a running match, on the live
// device: with the level controller there, the server's messages and the
// frames that bring each object into view, every object a row names draws in
// its own colours, in the room where it stands over the level pieces there or
// in the GUI pass over the view, and changes what the player sees at that
// point (smoke, translucent, by lightening what it covers). A frame here is the room's step, then the draw-begin and GUI passes of
// the named objects (where their fades count).
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "game/stage/lift.h"
#include "game/stage/majinforest.h"
#include "game/stage/map_picture_scene.h"
#include "game/stage/shard.h"
#include "game/stage/smoke.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "stage_fixture.h"

namespace {

using namespace gametest;
namespace obj = game::stage::object;

constexpr int32_t obj_dotdotdot_i = 61, obj_dotdotdot_floor2 = 70, obj_npring = 184, obj_np_white = 209,
                  obj_weed_convejor = 237, obj_weed_lantern = 238, obj_weed_selfinsert = 248, obj_spawnpoint = 259;
constexpr int32_t kDrawBegin = 72;
constexpr int kExitRing = 29, kShardEvent = 49, kMapTurn = 52, kSmoke = 54, kLiftMessage = 62;

double InMatchNum(const kwl::Value& v) { return v.num().real(); }

struct Fields : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"visible"> visible{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_top"> bbox_top{*this};
  Field<"bbox_right"> bbox_right{*this};
  Field<"bbox_bottom"> bbox_bottom{*this};
  Field<"state"> state{*this};
};

// kRoomThrough: a translucent object, lighter over what it covers.
enum class Pass { kRoom, kRoomThrough, kGui };
struct Probe {
  int32_t object;
  Pass pass;
};

class MapObjectsInMatch;
struct MatchMap {
  int32_t room;
  const char* name;
  void (MapObjectsInMatch::*setUp)();  // the match's state that shows them
  std::vector<Probe> probes;
};

class MapObjectsInMatch : public StageTest, public testing::WithParamInterface<MatchMap> {
 public:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    StageTest::SetUp();
    if (HasFatalFailure()) return;
    try {
      Room_Goto(GetParam().room);
      Run_ApplyRoomChange();
    } catch (QkKwLException&) {
      FAIL() << "script error entering the room";
    }
    ASSERT_EQ(g_CurrentRoomIndex, GetParam().room);
    // What the match start makes: the level controller and the view's camera.
    if (All(obj::obj_level).empty()) Make(obj::obj_level, 0, 0);
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    StageTest::TearDown();
  }

  // DotDotDot: the view on the second floor; the controller darkens the GUI
  // pass over the frames after.
  void DotDotDot() {
    double x = 0, y = 0;
    Centre(All(obj_dotdotdot_floor2).at(0), x, y);
    // The controller looks at the view's point (213.5, 120).
    const Fields camera(All(obj::obj_camera).at(0));
    camera.x = x - 213.5;
    camera.y = y - 120;
    Frames(60);
  }
  // MajinForest: the local player steps onto the trigger and is taken to the
  // marker; the controller flashes the view in that frame's GUI pass.
  void MajinForest() {
    double x = 0, y = 0;
    Centre(All(obj::obj_majong_trigger).at(0), x, y);
    Spawn(kTails, x, y);
    Step(1);
  }
  // RavineMist: the server lays a shard where a player spawns, and counts two
  // at the exit.
  void RavineMist() {
    const CInstance* spawn = All(obj_spawnpoint).at(0);
    std::vector<int> lay = {0, kShardEvent, 0};
    for (int v : {1, int(spawn->i_x), int(spawn->i_y)}) lay.insert(lay.end(), {v & 0xFF, v >> 8});
    Deliver(lay);
    Deliver({0, kShardEvent, 3, 2});
    Frames(1);
  }
  // NotPerfect: the exit opens (its ring fades in), then the server turns the
  // map to its second quadrant, with the flash.
  void NotPerfect() {
    Deliver({0, kExitRing, 0, 0});
    ASSERT_TRUE(Fields(All(obj_npring).at(0)).visible.value().truthy()) << "the exit opening shows the ring";
    FramesUntil([] { return !(Fields(All(obj_npring).at(0)).image_alpha < 1); }, 100);
    Deliver({0, kMapTurn, 1, 1, 0});
  }
  // PricelessFreedom: the lifts fade in over the match's first frames; the
  // server then gives the first one the local player as its rider.
  void PricelessFreedom() {
    FramesUntil(
        [] {
          for (CInstance* lift : All(obj::obj_pf_lift))
            if (Fields(lift).image_alpha < 1) return false;
          return true;
        },
        200);
    CInstance* lift = All(obj::obj_pf_lift).at(0);
    Spawn(kTails, lift->i_x, lift->i_y - 16);
    Deliver({0, kLiftMessage, 0, int(InMatchNum(game::stage::Lift(lift).nid.value())), kLocalNetId, 0});
    Frames(2);
    ASSERT_EQ(InMatchNum(Fields(player()).y.value()), InMatchNum(Fields(lift).y.value()) - 16) << "the lift holds its rider";
  }
  // YouCantRun: the server's smoke message lays puffs over an area; they fade in.
  void YouCantRun() {
    const int nid = int(InMatchNum(game::stage::SmokeArea(All(obj::obj_ycr_smokearea).at(0)).nid.value()));
    Deliver({0, kSmoke, 1, nid});
    ASSERT_FALSE(All(obj::obj_ycr_smoke).empty());
    FramesUntil(
        [] {
          for (CInstance* puff : All(obj::obj_ycr_smoke))
            if (Fields(puff).image_alpha < 1) return false;
          return true;
        },
        600);
  }
  // The weed zone: the exit opens, which sets the level's state that the
  // self-insert draws by.
  void WeedZone() {
    Deliver({0, kExitRing, 0, 0});
    ASSERT_EQ(InMatchNum(Fields(All(obj::obj_level).at(0)).state.value()), 1);
    Frames(1);
  }

 protected:
  static void Centre(CInstance* i, double& x, double& y) {
    const Fields box(i);
    x = (InMatchNum(box.bbox_left.value()) + InMatchNum(box.bbox_right.value())) / 2;
    y = (InMatchNum(box.bbox_top.value()) + InMatchNum(box.bbox_bottom.value())) / 2;
  }
  void Frames(int n) {
    for (int f = 0; f < n && !HasFailure(); ++f) {
      Step(1);
      for (const Probe& probe : GetParam().probes) {
        for (CInstance* i : All(probe.object)) {
          try {
            Instance_PerformEvent(i, i, kDrawEvent, kDrawBegin);
            Instance_PerformEvent(i, i, kDrawEvent, kGuiPass);
          } catch (QkKwLException&) {
            ADD_FAILURE() << "script error drawing object " << probe.object;
            return;
          }
        }
      }
    }
  }
  // Frames until `done` holds (a fade is full as the game's own comparison
  // sees it, which allows for the float's rounding).
  void FramesUntil(const std::function<bool()>& done, int most) {
    int frames = 0;
    while (!done() && frames < most && !HasFailure()) {
      Frames(1);
      ++frames;
    }
    ASSERT_TRUE(done()) << "not reached in " << most << " frames";
  }
};

void PrintTo(const MatchMap& map, std::ostream* os) { *os << map.name; }

const MatchMap kMatchMaps[] = {
    {5, "DotDotDot", &MapObjectsInMatch::DotDotDot, {{obj_dotdotdot_i, Pass::kGui}}},
    {14,
     "MajinForest",
     &MapObjectsInMatch::MajinForest,
     {{obj::obj_majong_trigger, Pass::kRoom}, {obj::obj_majong_controller, Pass::kGui}}},
    {19, "NotPerfect", &MapObjectsInMatch::NotPerfect, {{obj_npring, Pass::kRoom}, {obj_np_white, Pass::kGui}}},
    {20, "PricelessFreedom", &MapObjectsInMatch::PricelessFreedom, {{obj::obj_pf_lift, Pass::kRoom}}},
    {21,
     "RavineMist",
     &MapObjectsInMatch::RavineMist,
     {{obj::obj_ravintmist_shard, Pass::kRoom}, {obj::obj_ravinemist_controller, Pass::kGui}}},
    {27,
     "WeedZone",
     &MapObjectsInMatch::WeedZone,
     {{obj_weed_selfinsert, Pass::kRoom}, {obj_weed_convejor, Pass::kRoom}, {obj_weed_lantern, Pass::kRoom}}},
    {29, "YouCantRun", &MapObjectsInMatch::YouCantRun, {{obj::obj_ycr_smoke, Pass::kRoomThrough}}},
};

TEST_P(MapObjectsInMatch, ItsStageObjectsShowInThePlayersPicture) {
  kwl::Frame frame("test", nullptr, nullptr);
  (this->*GetParam().setUp)();
  if (HasFatalFailure()) return;
  const CInstance* camera = All(obj::obj_camera).at(0);
  for (const Probe& probe : GetParam().probes) {
    std::string tried;  // what each instance showed, for the failure's message
    bool shown = false;
    for (CInstance* i : All(probe.object)) {
      shown = probe.pass == Pass::kRoom          ? ShownInRoom(i, tried)
              : probe.pass == Pass::kRoomThrough ? ShownThroughInRoom(i, tried)
                                                 : ShownOnGui(i, camera->i_x, camera->i_y, tried);
      if (shown) break;
    }
    EXPECT_TRUE(shown) << "object " << probe.object << " does not show:\n" << tried;
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapObjectsInMatch, testing::ValuesIn(kMatchMaps),
                         [](const testing::TestParamInfo<MatchMap>& info) { return std::string(info.param.name); });

}  // namespace
