// The game speed in either unit, and the alarm builtins outside an instance.
// (A built game that sets and reads its alarms is run in tests/boot.)
#include "builtins/builtin_test_support.h"
#include "runtime/platform/game_timer.h"
#include "runtime/value/struct.h"

using namespace builtin_test;

namespace {

class GameSpeed : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    m_fps = g_GameTimer.GetTargetFPS();
    m_fixed = g_GameTimer.GetFixedStep();
    g_GameTimer.SetFixedStep(true);
  }
  void TearDown() override {
    g_GameTimer.SetFPS(m_fps);
    g_GameTimer.SetFixedStep(m_fixed);
  }
  double m_fps = 0;
  bool m_fixed = true;
};

TEST_F(GameSpeed, SetInFramesPerSecondOrMicrosecondsPerFrame) {
  const struct {
    double value;
    int type;
    double expected;  // the target afterwards, from a target of 50
  } cases[] = {
      {60, 0, 60},
      {16666, 1, 1000000.0 / 16666},  // about 60.0024
      {40000, 1, 25},
      {30, 2, 50},  // an unknown type changes nothing
      {0, 2, 0},    // 0 stops the target whatever the type
      {0, 1, 0},
      {200000, 0, 200000},  // kept however fast: the clock steps 5 us
      {1e18, 1, 1e-12},     // and however slow, while its step fits the clock
  };
  for (const auto& c : cases) {
    g_GameTimer.SetFPS(50);
    Call("game_set_speed", {Real(c.value), Real(c.type)});
    EXPECT_EQ(g_GameTimer.GetTargetFPS(), c.expected) << c.value << " type " << c.type;
  }
  g_GameTimer.SetFPS(50);
  EXPECT_EQ(ErrorOf("game_set_speed", {Real(-1), Real(0)}), "game_set_speed() - game time can't run backwards");
  EXPECT_EQ(g_GameTimer.GetTargetFPS(), 50);
}

TEST_F(GameSpeed, ReadInEitherUnit) {
  for (double fps : {60.0, 25.0, 144.0}) {
    g_GameTimer.SetFPS(fps);
    EXPECT_EQ(Call("game_get_speed", {Real(0)})->real, fps);
    EXPECT_EQ(Call("game_get_speed", {Real(1)})->real, 1000000.0 / fps);
    EXPECT_EQ(Call("game_get_speed", {Real(7)})->real, 1000000.0 / fps);
  }
  Call("game_set_speed", {Real(200000), Real(0)});
  EXPECT_EQ(Call("game_get_speed", {Real(0)})->real, 200000);
  Call("game_set_speed", {Real(16666), Real(1)});
  EXPECT_NEAR(Call("game_get_speed", {Real(0)})->real, 60.0024, 1e-4);
  EXPECT_NEAR(Call("game_get_speed", {Real(1)})->real, 16666, 1e-6);
}

TEST(AlarmBuiltins, OnlyAnInstanceHasAlarms) {
  SetUpBuiltins();
  QkObjectBase* notAnInstance = Struct_New();
  for (CInstance* self : {static_cast<CInstance*>(nullptr), reinterpret_cast<CInstance*>(notAnInstance)}) {
    EXPECT_EQ(script_test::ErrorOf([&] { CallWith(self, self, "alarm_set", {Real(0), Real(5)}); }),
              "alarm_set() can only be called from an instance\n");
    EXPECT_EQ(script_test::ErrorOf([&] { CallWith(self, self, "alarm_get", {Real(0)}); }),
              "alarm_get() can only be called from an instance\n");
  }
}

}  // namespace
