// The achievement pop-up and the short windows: `show` slides the box out, its
// alarm brings it back, a second `show` turns it round; each alarm of the
// achievements object closes its own window, through the events the data file
// attaches to the object.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../draw_recorder.h"
#include "../game_session.h"
#include "game/achievements/achievements.h"
#include "runtime/run/frame.h"

void kwl_Object_obj_achivements_Draw_64(CInstance* self, CInstance* other);

namespace {

using game::achievements::Achievements;

constexpr int kBoxSprite = 85;

struct Alarms : kwl::View {
  using View::View;
  Field<"alarm"> alarm{*this};
};

class AchievementPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_session = std::make_unique<gametest::GameSession>();
    ASSERT_TRUE(m_session->Start()) << m_session->ConsoleText();
    m_self = Instance_Resolve(game::achievements::obj_achivements);
    ASSERT_NE(m_self, nullptr);
  }
  void TearDown() override { m_session->End(); }

  void Show() {
    kwl::Frame frame("popup test", m_self, m_self);
    kwl::CallMethod(Achievements(m_self).show.value());
  }
  // One Draw GUI of the object; the x the box was drawn at, or -1 when hidden.
  double DrawOnce() {
    gametest::DrawRecorder recorder;
    kwl_Object_obj_achivements_Draw_64(m_self, m_self);
    const std::vector<gametest::DrawnSprite> drawn = gametest::DrawRecorder::Of(kBoxSprite);
    if (drawn.empty()) return -1;
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].y, 4);
    return drawn[0].x;
  }
  double AlarmTime(int i) const { return kwl::Value(Alarms(m_self).alarm[i].value()).num().real(); }
  kwl::Value Read(const kwl::Var& name) const {
    KwlValue scratch;
    return kwl::Value::Of(*kwl::Place::Self(m_self).Peek(name, &scratch));
  }

  std::unique_ptr<gametest::GameSession> m_session;
  CInstance* m_self = nullptr;
};

TEST_F(AchievementPopupTest, TheBoxSlidesOutStaysAndSlidesBack) {
  const Achievements a(m_self);
  EXPECT_EQ(DrawOnce(), -1);  // hidden at start
  Show();
  EXPECT_TRUE(bool(a.boxSide));
  EXPECT_EQ(AlarmTime(2), 240);
  // Out in 33 frames, drawn where it has moved to.
  std::vector<double> xs;
  for (int f = 0; f < 40; ++f) xs.push_back(DrawOnce());
  EXPECT_EQ(xs[0], 6);
  EXPECT_EQ(xs[32], 198);
  EXPECT_EQ(xs[39], 198);
  // The alarm: drawn where it is, then moved back; hidden once at 0.
  a.boxSide = false;
  xs.clear();
  for (int f = 0; f < 35; ++f) xs.push_back(DrawOnce());
  EXPECT_EQ(xs[0], 198);
  EXPECT_EQ(xs[32], 6);
  EXPECT_EQ(xs[33], -1);
  EXPECT_EQ(kwl::Num(a.boxX), 0);
}

TEST_F(AchievementPopupTest, ASecondShowWhileMovingBackTurnsTheBoxRound) {
  const Achievements a(m_self);
  Show();
  for (int f = 0; f < 33; ++f) DrawOnce();
  a.boxSide = false;
  for (int f = 0; f < 10; ++f) DrawOnce();
  EXPECT_EQ(kwl::Num(a.boxX), 138);
  Alarms(m_self).alarm[2] = kwl::Value(-1);
  Show();
  EXPECT_EQ(AlarmTime(2), 240);
  EXPECT_EQ(DrawOnce(), 144);
}

// Each alarm of the object, run by the frame loop, closes one window and
// leaves the others open.
TEST_F(AchievementPopupTest, EachAlarmClosesItsOwnWindow) {
  struct Case {
    int alarm;
    const kwl::Var& name;
    kwl::Value open, closed;
  };
  const Case cases[] = {
      {0, kwl::kVar<"revivalLast">, true, false}, {1, kwl::kVar<"demonLast">, true, false},
      {2, kwl::kVar<"boxSide">, true, false},     {3, kwl::kVar<"rUsedClone">, true, false},
      {4, kwl::kVar<"rShockwave">, 2, 0},         {5, kwl::kVar<"rChaosDash">, 1, 0},
      {6, kwl::kVar<"rExeInvis">, true, false},   {7, kwl::kVar<"rUpper">, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alarm);
    for (const Case& other : cases) {
      kwl::Value open = other.open;
      kwl::Place::Self(m_self).Set(other.name, &open);
    }
    Alarms(m_self).alarm[c.alarm] = kwl::Value(2);
    Run_Frame();
    EXPECT_EQ(Read(c.name).num(), kwl::Value(c.open).num());
    Run_Frame();
    EXPECT_EQ(Read(c.name).num(), kwl::Value(c.closed).num());
    for (const Case& other : cases) {
      if (&other != &c) { EXPECT_EQ(Read(other.name).num(), kwl::Value(other.open).num()) << other.alarm; }
    }
  }
}

}  // namespace
