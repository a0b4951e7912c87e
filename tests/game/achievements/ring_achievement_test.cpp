// The ring achievement in play: the local survivor stepping in a map room with
// 25 rings gets its reward once, through the record's own save and pop-up.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../scene.h"
#include "game/achievements/achievements.h"

namespace gametest {
namespace {

TEST_F(SceneTest, TwentyFiveRingsPayTheRingRewardOnceAndSaveIt) {
  CInstance* recordInstance = Instance_Resolve(game::achievements::obj_achivements);
  ASSERT_NE(recordInstance, nullptr);
  const game::achievements::Achievements record(recordInstance);
  record.pelcoins = 10;
  game::Player p(StandOnFloor(kTails, 500));
  p.rings = 24;
  Step(2);
  EXPECT_EQ(kwl::Num(record.pelcoins), 10);
  EXPECT_FALSE(bool(record.achivements[21]));
  p.rings = 25;
  Step(5);
  EXPECT_EQ(kwl::Num(record.pelcoins), 35);
  EXPECT_TRUE(bool(record.achivements[21]));
  EXPECT_TRUE(bool(record.boxSide));
  // Still holding the rings: no second reward.
  p.rings = 40;
  Step(5);
  EXPECT_EQ(kwl::Num(record.pelcoins), 35);
  // The file holds the reward and the unlock.
  std::ifstream in(m_session.SaveArea() + "/3.bin", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  game::achievements::Record saved;
  std::string error;
  ASSERT_TRUE(game::achievements::DecodeRecord(bytes.str(), &saved, &error)) << error;
  EXPECT_EQ(saved.pelcoins, 35);
  EXPECT_TRUE(saved.achievements[21]);
  EXPECT_EQ(saved.changed, std::vector<uint8_t>{21});
}

}  // namespace
}  // namespace gametest
