// Another player's quick effect (125): the sprite by its index in net_effs,
// replayed with the sender's position, motion, fade and facing; an index past
// the table replays nothing.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/net/net_fixture.h"
#include "game/script_double.h"

namespace {

using gametest::NetTest;
using gametest::ScriptDouble;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

constexpr int32_t kEffectObject = 16;  // any object stands in for the effect made

std::vector<std::vector<double>>& Calls() {
  static std::vector<std::vector<double>> calls;
  return calls;
}
CInstance*& Made() {
  static CInstance* made = nullptr;
  return made;
}

// scr_effect_quick(x, y, sprite, speed, fade, hspeed, vspeed): recorded; makes
// an instance and returns it.
RValue* RecordEffect(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame(__func__, self, other);
  std::vector<double> call;
  for (int k = 0; k < argc; ++k) call.push_back(RValue_ToReal(args[k]));
  Calls().push_back(call);
  Made() = Instance_CreateDepth(kEffectObject, 0, nullptr, nullptr, 0, 0);
  const Value id(double(Made()->i_id));
  return RValue_Assign(result, &id);
}

ByteList F32(float v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  return {b[0], b[1], b[2], b[3]};
}

struct EffectView : kwl::View {
  using View::View;
  Field<"image_xscale"> image_xscale{*this};
};

class RelayedEffectTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Calls().clear();
    Made() = nullptr;
  }
  // Message 125: x 300, y 200, fade, xscale, index, hspeed 3, vspeed -2, speed.
  static ByteList Effect(int index, int8_t xscale, float speed) {
    return Join({{0, 125}, U16(300), U16(200), {1, uint8_t(xscale), uint8_t(index), 3, uint8_t(int8_t(-2))}, F32(speed)});
  }
};

TEST_F(RelayedEffectTest, TheSendersEffectIsReplayedByItsIndex) {
  ScriptDouble effect("kwl_Script_scr_effect_quick", &RecordEffect);
  const Value table = kwl::Call(kwl::kFn<"variable_global_get">, "net_effs");
  const double length = kwl::array_length(table).real();
  ASSERT_GT(length, 2);
  const double sprite = kwl::array_get(table, 2).num().real();
  EXPECT_FALSE(Deliver(Effect(2, -1, 0.5f)));
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0], (std::vector<double>{300, 200, sprite, 0.5, 1, 3, -2}));
  ASSERT_NE(Made(), nullptr);
  EXPECT_EQ(EffectView(Made()).image_xscale.num().real(), -1);
  // A speed that is no number plays the effect standing.
  EXPECT_FALSE(Deliver(Effect(2, 1, std::numeric_limits<float>::quiet_NaN())));
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[1][3], 0);
  // Past the table: nothing.
  EXPECT_FALSE(Deliver(Effect(int(length), 1, 0.5f)));
  EXPECT_FALSE(Deliver(Effect(255, 1, 0.5f)));
  EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(RelayedEffectTest, WithoutATableOrAnEffectMadeNothingBreaks) {
  // The effect script not built: no effect instance comes back.
  EXPECT_FALSE(Deliver(Effect(0, -1, 0.5f)));
  ScriptDouble effect("kwl_Script_scr_effect_quick", &RecordEffect);
  const Value table = kwl::Call(kwl::kFn<"variable_global_get">, "net_effs");
  kwl::Call(kwl::kFn<"variable_global_set">, "net_effs", "not a table");
  EXPECT_FALSE(Deliver(Effect(0, -1, 0.5f)));
  EXPECT_TRUE(Calls().empty());
  kwl::Call(kwl::kFn<"variable_global_set">, "net_effs", table);
}

}  // namespace
