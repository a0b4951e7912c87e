// The server's timed stage hazards: stalactites made by id, the doll's scare
// only for a living local player, crystal passages only with all their
// objects, lanterns lit with a lamp indicator for a living survivor, acid
// clouds switched by group, the water electrified or calmed, the moving
// spikes' frame and the roaming enemy placed and removed.
#include <string>
#include <vector>

#include "game/net/net_fixture.h"
#include "game/script_double.h"
#include "runtime/run/instance_create.h"

namespace {

using gametest::NetTest;
using kwl::Value;

// kSpikeSound is a sound index, compared with the second argument of the play script; the other
// three are object indices.
constexpr int32_t kSpike = 195, kSoundEmitter = 258, kRmzEnemy = 252, kSpikeSound = 172;
constexpr int32_t kCloud = 0, kScare = 52, kStalactite = 54, kGhzWater = 103, kCrystal = 107, kDoor = 108,
                  kDoor2 = 109, kLantern = 238, kLanternParent = 286, kLampIndicator = 268, kWeed = 294, kHazardSurvivor = 272;

// One view serves several kinds of object: hp, revivalTimes and isDead are set on the survivor,
// electro is read from the water, stype and emitter belong to the sound sources, and destroy holds
// the enemy's removal method.
struct Hazard : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"visible"> visible{*this};
  Field<"alarm"> alarm{*this};
  Field<"state"> state{*this};
  Field<"active"> active{*this};
  Field<"targetX"> targetX{*this};
  Field<"targetY"> targetY{*this};
  Field<"damage"> damage{*this};
  Field<"image_index"> image_index{*this};
  Field<"electro"> electro{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"isDead"> isDead{*this};
  Field<"stype"> stype{*this};
  Field<"emitter"> emitter{*this};
  Field<"destroy"> destroy{*this};
};

// The double is a plain function, so its count lives at file scope and the test that uses it has
// to reset it first.
int s_slows = 0;
RValue* CountSlow(CInstance*, CInstance*, RValue* result, int, RValue**) {
  ++s_slows;
  return result;
}
RValue* Nothing(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

// The emitters a sound was played on, with the sound.
std::vector<std::pair<double, double>> s_played;
RValue* RecordPlay3d(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  // A call with fewer than two arguments is not recorded, which keeps args[1] from being read past
  // the end.
  if (argc >= 2) s_played.emplace_back(Value::Of(*args[0]).num().real(), Value::Of(*args[1]).num().real());
  return result;
}

// The enemy's own removal, as its Create event would give it.
std::vector<CInstance*> s_removed;
// MethodOf binds this function to one enemy, so self tells which enemy was asked to go. The
// instance is only noted and not destroyed.
RValue* RecordRemoval(CInstance* self, CInstance*, RValue* result, int, RValue**) {
  s_removed.push_back(self);
  return result;
}

double Count(int32_t object) { return kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(object)).num().real(); }

class HazardTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().nid = 4;
    game::global.player = kwl::Noone();
  }
  static CInstance* Make(int32_t object, double x = 0, double y = 0) {
    return Instance_CreateDepth(object, 0, nullptr, nullptr, x, y);
  }
  // Makes the survivor the local player by storing its instance id in global.player. Character
  // becomes 1 here, so a test that wants the killer has to overwrite it after this call.
  static CInstance* Local(double hp) {
    CInstance* local = Make(kHazardSurvivor, 50, 60);
    Hazard(local).hp = hp;
    Hazard(local).revivalTimes = 0;
    Hazard(local).isDead = false;
    game::global.player = Value(double(local->i_id));
    game::global.character = 1;
    return local;
  }
};

TEST_F(HazardTest, AStalactiteIsMadeByIdAndAFlaggedMessageChangesNothing) {
  // After the flag and the id come a zero byte and 5, which returns as nid below, then x and y as
  // 16-bit values. Only the flag differs from the second delivery.
  EXPECT_FALSE(Deliver(Join({{1, 72}, {0, 5}, U16(300), U16(40)})));
  EXPECT_EQ(Count(kStalactite), 0);
  EXPECT_FALSE(Deliver(Join({{0, 72}, {0, 5}, U16(300), U16(40)})));
  CInstance* made = Instance_Resolve(kStalactite);
  // The checks below read through this pointer, so a missing stalactite has to end the test here.
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Hazard(made).nid.num().real(), 5);
  EXPECT_EQ(Hazard(made).x.num().real(), 300);
  EXPECT_TRUE(Hazard(made).visible.value().truthy());
}

TEST_F(HazardTest, TheDollScaresOnlyALivingLocalPlayer) {
  gametest::ScriptDouble slow("kwl_Script_scr_player_slow", CountSlow);
  gametest::ScriptDouble emit("kwl_Script_net_sound_emit", Nothing);
  CInstance* scare = Make(kScare);
  Hazard(scare).visible = false;
  s_slows = 0;
  // Zero hp alone has to stop the scare, since Local leaves isDead false and revivalTimes at 0.
  // Raising hp to 40 is the only change before the same message is sent again.
  CInstance* local = Local(0);
  Deliver({0, 70, 1});
  EXPECT_EQ(s_slows, 0);
  EXPECT_FALSE(Hazard(scare).visible.value().truthy());
  Hazard(local).hp = 40;
  Deliver({0, 70, 1});
  EXPECT_EQ(s_slows, 1);
  EXPECT_TRUE(Hazard(scare).visible.value().truthy());
  EXPECT_EQ(Value(Hazard(scare).alarm[0].value()).num().real(), 60);
  // The doll: made once, then moved.
  Deliver(Join({{0, 70, 0}, U16(10), U16(20), {3}}));
  Deliver(Join({{0, 70, 0}, U16(30), U16(40), {4}}));
  EXPECT_EQ(Count(56), 1);
  // Both values come from the second message: x went from 10 to 30 and the last byte, 4, became
  // the frame.
  EXPECT_EQ(Hazard(Instance_Resolve(56)).x.num().real(), 30);
  EXPECT_EQ(Hazard(Instance_Resolve(56)).image_index.num().real(), 4);
}

TEST_F(HazardTest, PassagesOpenOnlyWithAllTheirObjects) {
  CInstance* crystal = Make(kCrystal);
  CInstance* door = Make(kDoor);
  Hazard(crystal).state = false;
  Hazard(door).state = false;
  // The second door does not exist yet, so the crystal and the first door must both stay shut: the
  // passage opens as a whole or not at all.
  Deliver({0, 73, 0, 1});
  EXPECT_FALSE(Hazard(crystal).state.value().truthy());
  EXPECT_FALSE(Hazard(door).state.value().truthy());
  // The message sent next is the same, so this third object is the only thing that can make the
  // difference.
  CInstance* door2 = Make(kDoor2);
  Deliver({0, 73, 0, 1});
  EXPECT_TRUE(Hazard(crystal).state.value().truthy());
  EXPECT_TRUE(Hazard(door).state.value().truthy());
  EXPECT_TRUE(Hazard(door2).state.value().truthy());
}

TEST_F(HazardTest, ALitLanternLeadsALivingSurvivorAndStopsForTheKiller) {
  struct Case {
    const char* what;
    bool killer, lit;
    double indicators;
  };
  const Case cases[] = {
      {"a survivor", false, true, 1},
      {"the killer: lanterns visited after the lit one keep theirs", true, true, 0},
      {"put out: every lantern goes out", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(kWeed);
    Local(100);
    // This must follow Local, which sets the character to 1.
    if (c.killer) game::global.character = 0;
    for (int n = 1; n <= 3; ++n) {
      CInstance* l = Make(kLantern);
      Hazard(l).nid = n;
      // All three start lit, so a lantern that the handler never reaches can be told from one it
      // put out.
      Hazard(l).active = true;
      // The targets are 100, 200 and 300, so an indicator with targetX 200 can only have been led
      // to lantern 2.
      Hazard(l).targetX = 100 * n;
      Hazard(l).targetY = 7;
    }
    // The lanterns in the order the message visits them (the instance order).
    std::vector<CInstance*> visited;
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(kLanternParent), [&](CInstance* i) {
      visited.push_back(i);
      return true;
    });
    // The lanterns are made as kLantern but visited through their parent object; this makes sure
    // the parent finds all three before the order is relied on.
    ASSERT_EQ(visited.size(), 3u);
    Deliver({1, 74, uint8_t(c.lit), 2});  // the flag is not looked at
    bool after = false;
    for (CInstance* l : visited) {
      const Hazard h(l);
      const bool lit = h.nid.num().real() == 2;
      // For the killer the visit ends at the lit lantern. If the order is 1, 2, 3, lantern 1 goes
      // out, 2 is lit and 3 keeps its light; in the order 3, 2, 1 it is lantern 1 that keeps it.
      // For a survivor only lantern 2 stays lit.
      const bool expected = lit ? c.lit : (after && c.killer);
      EXPECT_EQ(h.active.value().truthy(), expected) << h.nid.num().real();
      after = after || lit;
    }
    EXPECT_EQ(Count(kLampIndicator), c.indicators);
    if (c.indicators > 0) { EXPECT_EQ(Hazard(Instance_Resolve(kLampIndicator)).targetX.num().real(), 200); }
    // The next row counts indicators and lanterns again, so nothing of this row may remain.
    for (int32_t object : {kWeed, kLantern, kLampIndicator, kHazardSurvivor}) {
      kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(object));
    }
  }
}

TEST_F(HazardTest, AcidCloudsAndTheWaterSwitchByGroup) {
  CInstance* mine = Make(kCloud);
  CInstance* other = Make(kCloud);
  Hazard(mine).nid = 2;
  Hazard(other).nid = 3;
  // Each field starts at a value that switching on must change: hidden, frame 5, harmless. The
  // cloud of group 3 gets the same start, to show that it is left alone.
  for (CInstance* c : {mine, other}) {
    Hazard(c).visible = false;
    Hazard(c).image_index = 5;
    Hazard(c).damage = false;
  }
  Deliver({0, 68, 2, 1});
  EXPECT_TRUE(Hazard(mine).damage.value().truthy());
  EXPECT_TRUE(Hazard(mine).visible.value().truthy());
  EXPECT_EQ(Hazard(mine).image_index.num().real(), 0);
  EXPECT_FALSE(Hazard(other).damage.value().truthy());
  // Off: no more damage, the look stays.
  Deliver({0, 68, 2, 0});
  EXPECT_FALSE(Hazard(mine).damage.value().truthy());
  EXPECT_TRUE(Hazard(mine).visible.value().truthy());
  CInstance* water = Make(kGhzWater);
  // The values run against intuition: 0 electrifies the water and 1 calms it.
  Deliver({0, 67, 0});
  EXPECT_TRUE(Hazard(water).electro.value().truthy());
  EXPECT_EQ(Count(94), 1);  // the flash
  // A value that is neither 0 nor 1 must leave the water as it is, here still electrified.
  Deliver({0, 67, 7});
  EXPECT_TRUE(Hazard(water).electro.value().truthy());
  Deliver({0, 67, 1});
  EXPECT_FALSE(Hazard(water).electro.value().truthy());
}

TEST_F(HazardTest, TheSpikesTakeTheServersFrameAndSoundOnTheirOwnEmitters) {
  gametest::ScriptDouble play("kwl_Script_scr_audio_play_3d", RecordPlay3d);
  std::vector<CInstance*> spikes = {Make(kSpike), Make(kSpike)};
  // Without a sound emitter in the room the spikes keep their frame.
  Deliver({0, 56, 3});
  for (CInstance* s : spikes) EXPECT_EQ(Hazard(s).image_index.num().real(), 0);
  // Two sources, told apart by stype: the sound is expected on the one with stype 0. The other has
  // a real emitter as well, so a sound on the wrong source would show up in s_played.
  CInstance* ours = Make(kSoundEmitter);
  CInstance* chains = Make(kSoundEmitter);
  // Emitters of their own, which the sources free at their end.
  const double ourEmitter = [] {
    kwl::Frame frame("test", nullptr, nullptr);
    return kwl::Call(kwl::kFn<"audio_emitter_create">).num().real();
  }();
  Hazard(ours).stype = 0;
  Hazard(ours).emitter = ourEmitter;
  Hazard(chains).stype = 1;
  Hazard(chains).emitter = [] {
    kwl::Frame frame("test", nullptr, nullptr);
    return kwl::Call(kwl::kFn<"audio_emitter_create">);
  }();
  struct Case {
    uint8_t flag, frame;
    double shown;
    bool heard;
  };
  // The rows build on each other: the flagged message with frame 4 still shows 1, the frame of the
  // row before it. Frames 3 and 1 are heard, while 2 and 0 are silent.
  const Case cases[] = {{0, 2, 2, false}, {0, 3, 3, true}, {0, 1, 1, true}, {1, 4, 1, false}, {0, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << int(c.flag) << ", frame " << int(c.frame));
    s_played.clear();
    Deliver({c.flag, 56, c.frame});
    for (CInstance* s : spikes) EXPECT_EQ(Hazard(s).image_index.num().real(), c.shown);
    using Played = std::vector<std::pair<double, double>>;
    // There are two spikes but one expected entry, so the sound is played once for a message and
    // not once for each spike.
    const Played heard = c.heard ? Played{{ourEmitter, kSpikeSound}} : Played{};
    EXPECT_EQ(s_played, heard);
  }
}

TEST_F(HazardTest, TheRoamingEnemyIsPlacedAndRemovedByAOneByteId) {
  // Looks an enemy up by its nid and gives null when there is none. Returning true keeps the visit
  // going, so with equal ids the last one visited would win.
  const auto placed = [](double id) {
    CInstance* found = nullptr;
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(kRmzEnemy), [&](CInstance* i) {
      if (Hazard(i).nid.num().real() == id) found = i;
      return true;
    });
    return found;
  };
  Deliver(Join({{1, 47, 0}, U16(5), U16(100), U16(200), {3}}));
  EXPECT_EQ(Count(kRmzEnemy), 0) << "a relayed message places nothing";
  Deliver(Join({{0, 47, 0}, U16(5), U16(100), U16(200), {3}}));
  // Placing carries the id in two bytes, so 300 arrives whole, unlike in the removal further down.
  Deliver(Join({{0, 47, 0}, U16(300), U16(10), U16(20), {1}}));
  CInstance* five = placed(5);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(Hazard(five).x.num().real(), 100);
  EXPECT_EQ(Hazard(five).y.num().real(), 200);
  EXPECT_EQ(Hazard(five).state.num().real(), 3);
  ASSERT_NE(placed(300), nullptr);
  for (double id : {5.0, 300.0}) {
    CInstance* i = placed(id);
    // The enemy's removal is replaced by the recorder, so the test sees which instance the handler
    // calls it on while both enemies stay in place.
    Hazard(i).destroy = kwl::MethodOf(RecordRemoval, i);
  }
  s_removed.clear();
  // Kind 1 reads nothing more; kind 2 names the enemy by one byte: 300 reads as 44.
  Deliver(Join({{0, 47, 1}, U16(5)}));
  Deliver(Join({{0, 47, 2}, U16(300)}));
  EXPECT_TRUE(s_removed.empty());
  const double read = kwl::Call(kwl::kFn<"buffer_tell">, Client().buffer.value()).num().real();
  // Flag, id, kind and one byte of the enemy's id make 4; the second byte of the 16-bit 300 stays
  // unread.
  EXPECT_EQ(read, 4);
  Deliver({0, 47, 2, 5});
  // Exactly one removal, and on the instance found earlier under id 5; the enemy with id 300 is
  // not touched.
  EXPECT_EQ(s_removed, std::vector<CInstance*>{five});
}

}  // namespace
