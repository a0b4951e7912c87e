// exetior's stomp balls: their tint and target by client, palette and room;
// their volume from the listening point; the chain that places the next ball
// 25 px out (two per side can hurt) and ends over a gap; a life as long as the
// explosion sound; the hit on the local survivor with its reports, and every
// case that hurts nobody.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "killer_fixture.h"

namespace {

using namespace killertest;
using kwl::Value;

constexpr int32_t kBall = 86, kStompPuppet = 223, kStompCamera = 34;
constexpr double kMenace = 16734126, kDarkGrey = 4210752, kWhite = 16777215;
constexpr int kKillerNid = 5;
// A case's target: the killer puppet that comes last in instance order.
constexpr int kLastKiller = 99;
// A ball's place on the floor: where the first of a stomp at (kStompX, kStanding) stands.
constexpr double kStompX = 1000, kBallY = 400 - 18 + 19;  // the floor of the scene, less a standing height, plus 19

struct Ball : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"dir"> dir{*this};
  Field<"cnt"> cnt{*this};
  Field<"target"> target{*this};
  Field<"emitter"> emitter{*this};
  Field<"expsid"> expsid{*this};
};

struct Remote : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"character"> character{*this};
  Field<"master_id"> master_id{*this};
  Field<"palleteName"> palleteName{*this};
};

struct Place : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// Where the balls were made (the x of each ball that played its sound).
std::vector<double> g_madeAt;

// The explosion as the positional sound script would play it, but looped: a
// ball lives until the test stops its voice, whatever the machine's speed.
RValue* PlayLooped(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame("test", self, other);
  g_madeAt.push_back(Place(self).x.num().real());
  Record("play3d", result, argc > 2 ? 2 : argc, args);
  const Value voice = kwl::Call(kwl::kFn<"audio_play_sound_on">, Value::Of(*args[0]), Value::Of(*args[1]), true, 0);
  RValue_Assign(result, &voice);
  return result;
}
// The hurt as the local survivor takes it: recorded, and the health lowered.
RValue* HurtLocal(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame("test", self, other);
  struct Local : kwl::View {
    using View::View;
    Field<"hp"> hp{*this};
  };
  const Local local(kwl::Place::Of(game::global.player.value()));
  local.hp -= RValue_ToReal(args[0]);
  return Record("hurt", result, argc, args);
}
RValue* RecordCheckwin(CInstance*, CInstance*, RValue* r, int, RValue**) { return Record("checkwin", r, 0, nullptr); }

class StompBallsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_play = std::make_unique<ScriptDouble>("kwl_Script_scr_audio_play_3d", &PlayLooped);
    m_hurt = std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &HurtLocal);
    m_checkwin = std::make_unique<ScriptDouble>("kwl_Script_scr_exe_checkwin", &RecordCheckwin);
    m_room = g_CurrentRoomIndex;
  }
  void TearDown() override {
    g_CurrentRoomIndex = m_room;
    kwl::Call(kwl::kFn<"audio_stop_all">);
    m_play.reset();
    m_hurt.reset();
    m_checkwin.reset();
    SceneTest::TearDown();
  }
  // A ball made as the stomp message makes it: created at depth -1, then its side.
  static CInstance* MakeBall(double x, double y, double dir) {
    CInstance* i = Instance_CreateDepth(kBall, -1, nullptr, nullptr, float(x), float(y));
    kwl::Frame frame("test", i, i);
    Ball(i).dir = dir;
    return i;
  }
  static CInstance* MakePuppet(double nid, int character, const char* palette, double x = 300, double y = 300) {
    CInstance* i = Instance_CreateDepth(kStompPuppet, 0, nullptr, nullptr, float(x), float(y));
    kwl::Frame frame("test", i, i);
    const Remote p(i);
    p.master_id = nid;
    p.character = character;
    p.palleteName = palette;
    return i;
  }
  static void StepBall(CInstance* ball) {
    kwl::Frame frame("test", ball, ball);
    kwl_Object_obj_exetior_stompballs_Step_0(ball, ball);
  }
  static bool Alive(CInstance* i) { return (i->i_flags & (INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYING)) == 0; }
  static std::vector<CInstance*> Balls() {
    std::vector<CInstance*> out;
    for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext)
      if (i->i_objindex == kBall && Alive(i)) out.push_back(i);
    return out;
  }
  static double Real(const Value& v) { return v.num().real(); }
  static bool EmitterExists(const Value& e) { return kwl::Call(kwl::kFn<"audio_emitter_exists">, e).truthy(); }
  static double Gain(const Value& e) { return kwl::Call(kwl::kFn<"audio_emitter_get_gain">, e).num().real(); }

  std::unique_ptr<ScriptDouble> m_play, m_hurt, m_checkwin;
  int32_t m_room = -1;
};

TEST_F(StompBallsTest, ABallIsTintedByTheKillersPaletteAndDarkGreyInTheFirstMap) {
  struct Case {
    const char* what;
    int local;                  // 0: the killer's own client, else a survivor's
    const char* localPalette;
    std::vector<std::pair<int, const char*>> puppets;  // character, palette
    int target;                 // index into puppets, -1: none
    bool firstMap;
    double blend;  // -1: menace or white by the target's palette
  };
  const Case cases[] = {
      {"the killer's client in menace", 0, "menace", {{3, "menace"}}, -1, false, kMenace},
      {"the killer's client in another palette", 0, "blue", {{0, "menace"}}, -1, false, kWhite},
      {"a survivor's client, the killer in menace", 1, "blue", {{3, "blue"}, {0, "menace"}}, 1, false, kMenace},
      {"a survivor's client, the killer in blue", 1, "menace", {{0, "blue"}}, 0, false, kWhite},
      {"the last killer puppet in instance order counts", 1, "blue", {{0, "menace"}, {0, "blue"}}, kLastKiller, false,
       -1},
      {"the last killer puppet in instance order counts (menace)", 1, "blue", {{0, "blue"}, {0, "menace"}},
       kLastKiller, false, -1},
      {"no killer puppet", 1, "menace", {{2, "menace"}}, -1, false, kWhite},
      {"first map, menace", 1, "blue", {{0, "menace"}}, 0, true, kDarkGrey},
      {"first map, killer's client", 0, "menace", {}, -1, true, kDarkGrey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Block(0, kFloor, 2048, 64);
    Spawn(c.local == 0 ? kExetior : kTails, 100, kStanding);
    game::global.palleteName = c.localPalette;
    std::vector<CInstance*> puppets;
    for (auto [character, palette] : c.puppets) puppets.push_back(MakePuppet(9, character, palette));
    // Instance order is the order in which the runtime visits an object's
    // instances.
    std::vector<CInstance*> killers;
    {
      kwl::Frame frame("test", nullptr, nullptr);
      kwl::With(kwl::ObjectRef(kStompPuppet), [&](CInstance* p) {
        if (Remote(p).character == 0) killers.push_back(p);
        return true;
      });
    }
    const int target = c.target == kLastKiller
                           ? int(std::find(puppets.begin(), puppets.end(), killers.back()) - puppets.begin())
                           : c.target;
    double blend = c.blend;
    if (c.target == kLastKiller) {
      // The other order: the tint follows the puppet that comes last.
      const bool menace = std::string(c.puppets[size_t(target)].second) == "menace";
      blend = menace ? kMenace : kWhite;
    }
    g_CurrentRoomIndex = c.firstMap ? 0 : m_room;
    CInstance* i = MakeBall(kStompX, kBallY, -1);
    g_CurrentRoomIndex = m_room;
    const Ball b(i);
    EXPECT_EQ(Real(b.image_blend.value()), blend);
    EXPECT_EQ(Real(b.target.value()), target < 0 ? -4.0 : double(puppets[size_t(target)]->i_id));
    EXPECT_EQ(Real(b.cnt.value()), 0);
    EXPECT_EQ(Real(b.image_index.value()), 0);
    // Its explosion plays on its own emitter.
    EXPECT_TRUE(EmitterExists(b.emitter.value()));
    EXPECT_TRUE(kwl::audio_is_playing(b.expsid.value()));
    const Value emitter = b.emitter.value();
    EXPECT_EQ(Recorded().calls.back(), "play3d " + Text(&emitter) + " 142");
    ClearScene();
    Recorded() = NetRecord();
  }
}

TEST_F(StompBallsTest, TheVolumeFallsFromFullAtTheListeningPointToNothingAt700Pixels) {
  Block(0, kFloor, 2048, 64);
  Spawn(kTails, 100, kStanding);
  MakePuppet(kKillerNid, 0, "blue");
  CInstance* camera = Instance_CreateDepth(kStompCamera, 0, nullptr, nullptr, 0, 0);
  const Place view(camera);
  CInstance* i = MakeBall(kStompX, kBallY, 1);
  const Ball b(i);
  // The right edge of the ball's box, measured from a point level with it.
  double edge;
  {
    kwl::Frame frame("test", i, i);
    edge = kStompX + 400 - kwl::Call(kwl::kFn<"distance_to_point">, kStompX + 400, kBallY).num().real();
  }
  struct Case {
    double listenX;
    double gain;
  };
  const Case cases[] = {{kStompX, 1}, {edge + 175, 0.75}, {edge + 350, 0.5}, {edge + 700, 0}, {edge + 1500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listenX - edge);
    // The listening point is (213, 120) into the view.
    view.x = c.listenX - 213;
    view.y = kBallY - 120;
    StepBall(i);
    EXPECT_NEAR(Gain(b.emitter.value()), c.gain, 1e-6);
    EXPECT_EQ(kwl::Call(kwl::kFn<"audio_emitter_get_x">, b.emitter.value()).num().real(), kStompX);
  }
  // A ball made far from the listener is silent from the start.
  view.x = kStompX - 213 - 700 - 1000;
  CInstance* far = MakeBall(kStompX, kBallY, 1);
  EXPECT_NEAR(Gain(Ball(far).emitter.value()), 0, 1e-6);
}

TEST_F(StompBallsTest, TheChainPlacesTwoBallsPerSideAndStopsAtAGap) {
  struct Case {
    const char* what;
    bool gap;  // no terrain under the second ball's place
    std::vector<double> made;  // where balls were made, sorted
  };
  const Case cases[] = {
      // The second ball 25 px out; the first one's second pass makes another
      // there (counter 2), the second one's pass one more 25 px out (counter 2):
      // those end in their first step, and so does every ball whose counter
      // reached 2.
      {"on the floor", false, {kStompX - 75, kStompX - 50, kStompX - 50, kStompX - 25}},
      // The second ball ends at once over the gap and spawns nothing.
      {"over a gap", true, {kStompX - 50, kStompX - 50, kStompX - 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.gap) {
      Block(0, kFloor, kStompX - 80, 64);
      Block(kStompX - 30, kFloor, 1000, 64);
    } else {
      Block(0, kFloor, 2048, 64);
    }
    Spawn(kExetior, 100, kStanding);
    g_madeAt.clear();
    CInstance* first = MakeBall(kStompX - 25, kBallY, -1);
    const double firstId = first->i_id;
    const double frames = Real(Ball(first).image_number.value());
    ASSERT_GT(frames, 1);
    bool firstHidden = false;
    for (int step = 1; step <= 4 * int(frames) + 4; ++step) {
      Step(1);
      for (CInstance* i : Balls()) {
        const Ball n(i);
        EXPECT_EQ(Real(n.dir.value()), -1);
        EXPECT_EQ(Real(n.depth.value()), -1);
        EXPECT_EQ(Real(n.y.value()), kBallY);
        // A visible ball faces away from the stomp.
        if (n.visible.value().truthy()) {
          EXPECT_EQ(Real(n.image_xscale.value()), 1);
        }
        if (i->i_id == firstId && !n.visible.value().truthy()) firstHidden = true;
        // Never a third ball out that lives through a step of its own.
        EXPECT_GE(Real(n.x.value()), kStompX - 75);
      }
      if (step == 1) {
        EXPECT_EQ(g_madeAt.size(), 1u) << "nothing before the last frame";
      }
    }
    EXPECT_TRUE(firstHidden);
    std::vector<double> made = g_madeAt;
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, c.made);
    EXPECT_TRUE(Balls().empty()) << "the chain is over, its sounds still looping";
    ClearScene();
  }
}

TEST_F(StompBallsTest, ABallLivesAsLongAsItsSoundAndOnlyOverTheTerrain) {
  Block(0, kFloor, 2048, 64);
  Spawn(kExetior, 100, kStanding);
  struct Case {
    const char* what;
    double y;
    bool stopSound;
    double cnt;
    bool lives;
  };
  const Case cases[] = {
      {"on the floor, sounding", kBallY, false, 0, true},
      {"its sound over", kBallY, true, 0, false},
      {"in the air", kBallY - 100, false, 0, false},
      {"counter past 1", kBallY, false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* i = MakeBall(kStompX, c.y, 1);
    const Ball b(i);
    b.cnt = c.cnt;
    const Value emitter = b.emitter.value();
    if (c.stopSound) kwl::audio_stop_sound(b.expsid.value());
    StepBall(i);
    EXPECT_EQ(Alive(i), c.lives);
    if (!c.lives) {
      EXPECT_FALSE(b.visible.value().truthy());
      g_RunRoom->RemoveDestroyedInstances(true);
      // The clean-up freed its emitter.
      EXPECT_FALSE(EmitterExists(emitter));
    } else {
      Instance_Destroy(i);
      g_RunRoom->RemoveDestroyedInstances(true);
      EXPECT_FALSE(EmitterExists(emitter));
    }
  }
}

TEST_F(StompBallsTest, AVisibleBallHurtsTheLocalSurvivorOnceAndReportsIt) {
  struct Case {
    const char* what;
    bool killerClient;
    bool killerPuppet;
    double hp, hurttime, revivalTimes;
    double dir;
    bool visible, lastFrame, touching;
    bool hurts;
  };
  const Case cases[] = {
      {"a survivor touching it", false, true, 100, 0, 0, -1, true, false, true, true},
      {"the other side", false, true, 60, 0, 1, 1, true, false, true, true},
      {"no killer puppet: hurt, nothing sent", false, false, 100, 0, 0, -1, true, false, true, true},
      {"still protected", false, true, 100, 1, 0, -1, true, false, true, false},
      {"down", false, true, 0, 0, 0, -1, true, false, true, false},
      {"a demon", false, true, 100, 0, 2, -1, true, false, true, false},
      {"hidden", false, true, 100, 0, 0, -1, false, false, true, false},
      {"at its last frame", false, true, 100, 0, 0, -1, true, true, true, false},
      {"not touching", false, true, 100, 0, 0, -1, true, false, false, false},
      {"the killer's own client", true, true, 100, 0, 0, -1, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Block(0, kFloor, 2048, 64);
    // A survivor puppet first: the killer's puppet is found among the others.
    MakePuppet(8, 4, "blue", 200, 200);
    if (c.killerPuppet) MakePuppet(kKillerNid, 0, "blue", 321, 345);
    CInstance* local = Spawn(c.killerClient ? kExetior : kTails, c.touching ? kStompX : kStompX + 300, kStanding);
    game::Player p(local);
    kwl::Frame frame("test", local, local);
    kwl::Call(kwl::kFn<"variable_instance_set">, Value(double(local->i_id)), "hp", c.hp);
    kwl::Call(kwl::kFn<"variable_instance_set">, Value(double(local->i_id)), "hurttime", c.hurttime);
    p.revivalTimes = c.revivalTimes;
    CInstance* i = MakeBall(kStompX, kBallY, c.dir);
    const Ball b(i);
    b.visible = c.visible;
    if (c.lastFrame) b.image_index = Real(b.image_number.value()) - 1;
    Recorded() = NetRecord();
    StepBall(i);
    std::vector<std::string> expected;
    if (c.hurts) {
      expected = {"hurt 20 " + std::to_string(int(c.dir * 3)) + " undefined undefined undefined undefined",
                  "checkwin"};
      if (c.killerPuppet) {
        expected.insert(expected.end(), {"message 88", "message 136", "message 107"});
        const std::vector<std::vector<int>>& m = Recorded().messages;
        ASSERT_EQ(m.size(), 3u);
        auto join = [](std::initializer_list<std::vector<int>> parts) {
          std::vector<int> out;
          for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
          return out;
        };
        EXPECT_EQ(m[0], join({{1, 88}, U16(kKillerNid), {7}}));
        EXPECT_EQ(m[1], join({{0, 136, 2}, U16(kKillerNid), U16(20), U16(int(c.hp) - 20)}));
        EXPECT_EQ(m[2], join({{1, 107}, U16(kKillerNid), U16(321), U16(345), U16(0)}));
      }
    }
    // What the hit did (a ball at its last frame makes the next one: its sound).
    std::vector<std::string> calls;
    for (const std::string& call : Recorded().calls)
      if (call.rfind("play3d", 0) != 0) calls.push_back(call);
    EXPECT_EQ(calls, expected);
    if (!c.lastFrame) {
      EXPECT_EQ(Real(b.image_xscale.value()), c.visible ? -c.dir : 1);
    }
    ClearScene();
  }
}

TEST_F(StompBallsTest, OnASurvivorsClientThatShowsNoOtherPlayerABallGoesAtOnce) {
  Block(0, kFloor, 2048, 64);
  Spawn(kTails, kStompX, kStanding);
  CInstance* i = MakeBall(kStompX, kBallY, 1);
  EXPECT_TRUE(Recorded().calls.empty()) << "no sound";
  StepBall(i);
  EXPECT_FALSE(Alive(i));
  EXPECT_TRUE(Recorded().calls.empty()) << "no hurt";
  g_RunRoom->RemoveDestroyedInstances(true);
}

}  // namespace
