// The Marijuna map's server-driven objects: the crystals (78) and the judger
// (77) take the server's value on every instance, and play their sound on their
// own emitter only when switched on.
#include <vector>

#include "game/net/net_fixture.h"

namespace {

using gametest::NetTest;
using kwl::Value;

constexpr int32_t kStatesCrystal = 134, kJudger = 139;
constexpr int32_t kCrystalSound = 88, kJudgerSound = 156;

struct StageObject : kwl::View {
  using View::View;
  Field<"activated"> activated{*this};
  Field<"state"> state{*this};
  Field<"emitter"> emitter{*this};
};

class StageStateTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
  }
  void TearDown() override {
    kwl::Call(kwl::kFn<"audio_stop_all">);
    NetTest::TearDown();
  }
  // n instances of the object, each with the emitter its Create made (or
  // with that one freed and none in its place).
  std::vector<CInstance*> Make(int32_t object, int n, bool emitters = true) {
    std::vector<CInstance*> out;
    for (int k = 0; k < n; ++k) {
      CInstance* i = Instance_CreateDepth(object, 0, nullptr, nullptr, 100.f * float(k), 0);
      const StageObject o(i);
      o.activated = -7;  // values no message writes
      o.state = -7;
      if (!emitters) {
        kwl::Call(kwl::kFn<"audio_emitter_free">, o.emitter.value());
        o.emitter = Value();
      }
      out.push_back(i);
    }
    return out;
  }
  static bool Playing(int32_t sound) { return kwl::audio_is_playing(kwl::SoundRef(sound)); }
};

TEST_F(StageStateTest, CrystalsAndTheJudgerFollowTheServer) {
  struct Case {
    const char* what;
    int32_t object;
    std::vector<uint8_t> message;
    double value;  // what every instance holds after it; -7: unchanged
    int32_t sound;  // playing after it; -1: none
  };
  const Case cases[] = {
      {"crystals on", kStatesCrystal, {0, 78, 1}, 1, kCrystalSound},
      {"crystals off", kStatesCrystal, {0, 78, 0}, 0, -1},
      {"crystals, relayed", kStatesCrystal, {1, 78, 1}, -7, -1},
      {"judger on", kJudger, {0, 77, 1}, 1, kJudgerSound},
      {"judger off", kJudger, {0, 77, 0}, 0, -1},
      {"judger, relayed", kJudger, {1, 77, 1}, -7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<CInstance*> objects = Make(c.object, 3);
    EXPECT_FALSE(Deliver(c.message));
    for (CInstance* i : objects) {
      const StageObject o(i);
      EXPECT_EQ((c.object == kStatesCrystal ? o.activated.num() : o.state.num()).real(), c.value);
    }
    for (int32_t sound : {kCrystalSound, kJudgerSound}) EXPECT_EQ(Playing(sound), sound == c.sound) << sound;
    kwl::Call(kwl::kFn<"audio_stop_all">);
    for (CInstance* i : objects) Instance_Destroy(i);
  }
}

TEST_F(StageStateTest, OutsideTheMapOrWithoutAnEmitterNothingBreaks) {
  // No such objects: the value is read and nothing else happens.
  EXPECT_FALSE(Deliver({0, 78, 1}));
  EXPECT_FALSE(Deliver({0, 77, 1}));
  EXPECT_FALSE(Playing(kCrystalSound));
  // An instance without a live emitter takes the value in silence.
  const std::vector<CInstance*> crystals = Make(kStatesCrystal, 2, false);
  EXPECT_FALSE(Deliver({0, 78, 1}));
  for (CInstance* i : crystals) EXPECT_TRUE(StageObject(i).activated.value().truthy());
  EXPECT_FALSE(Playing(kCrystalSound));
}

}  // namespace
