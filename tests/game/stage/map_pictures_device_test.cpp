// Each map's picture on the live device: the level pieces its creation code
// cut from its level images draw the ground under every spawn point (the
// terrain's brown) that they cover. The fart zone cuts no level image (its creation code only starts its
// music), so it has no pieces to draw.
#include <algorithm>
#include <string>
#include <vector>

#include "game/game_device.h"
#include "game/game_session.h"
#include "game/globals/globals.h"
#include "game/instances.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"
#include "runtime/value/instance.h"

void kwl_Object_obj_tile_Draw_0(CInstance* self, CInstance* other);

namespace {

constexpr int32_t kTile = 273, kSpawnPoint = 259;
constexpr int kScreenX = 160, kScreenY = 120;

struct Map {
  int32_t room;
  const char* name;
};
const Map kMaps[] = {{0, "Act9"},           {1, "AngelIsland"},  {3, "DarkTower"},      {4, "DesertTown"},
                     {5, "DotDotDot"},      {7, "GreenHill"},    {8, "HauntDream"},     {9, "HideAndSeek2"},
                     {10, "KindAndFair"},   {11, "LimpCity"},    {14, "MajongForest"},  {15, "Marijuna"},
                     {18, "NastyParadise"}, {19, "NotPerfect"},  {20, "PricelessFreedom"}, {21, "RavineMist"},
                     {24, "TortureCave"},   {25, "VolcanoValley"}, {27, "WeedZone"},    {29, "YouCantRun"}};

struct Piece : kwl::View {
  explicit Piece(CInstance* i) : View(i) {}
  Field<"spr"> spr{*this};
};

class MapPicture : public ::testing::TestWithParam<Map> {
 protected:
  void SetUp() override {
    if (!gametest::EnsureGameDevice()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText();
    game::global.player = kwl::Noone();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    m_session.End();
  }

  // The colour the room's pieces leave at room point (x, y), drawn far to near,
  // with that point moved to the screen's centre; -1 when no piece's image
  // reaches it.
  static int64_t ColourAt(double x, double y) {
    kwl::Frame frame("test", nullptr, nullptr);
    std::vector<CInstance*> over;
    for (CInstance* i : gametest::InstancesOf(kTile)) {
      const double w = kwl::Call(kwl::kFn<"sprite_get_width">, Piece(i).spr.value()).num().real();
      const double h = kwl::Call(kwl::kFn<"sprite_get_height">, Piece(i).spr.value()).num().real();
      // Only where the piece's square holds part of its image.
      if (x >= i->i_x && x < i->i_x + std::min(1024.0, w) && y >= i->i_y && y < i->i_y + std::min(1024.0, h)) {
        over.push_back(i);
      }
    }
    if (over.empty()) return -1;
    std::sort(over.begin(), over.end(), [](CInstance* a, CInstance* b) { return a->i_depth > b->i_depth; });
    gametest::ResetGameDevice();
    const kwl::Value shift = kwl::Call(kwl::kFn<"matrix_build">, kScreenX - x, kScreenY - y, 0, 0, 0, 0, 1, 1, 1);
    kwl::Call(kwl::kFn<"matrix_set">, 2, shift);
    for (CInstance* i : over) kwl_Object_obj_tile_Draw_0(i, i);
    return gametest::DevicePixel(kScreenX, kScreenY);
  }

  gametest::GameSession m_session;
};

TEST_P(MapPicture, TheGroundUnderTheSpawnPointsIsDrawn) {
  try {
    Room_Goto(GetParam().room);
    Run_ApplyRoomChange();
  } catch (QkKwLException&) {
    FAIL() << "script error entering the room";
  }
  ASSERT_EQ(g_CurrentRoomIndex, GetParam().room);
  const auto spawns = gametest::InstancesOf(kSpawnPoint);
  ASSERT_FALSE(spawns.empty());
  int checked = 0;
  for (CInstance* s : spawns) {
    // The spawn points stand 40 pixels above the floor.
    const double x = s->i_x, floor = s->i_y + 40;
    const int64_t ground = ColourAt(x, floor + 8);
    if (ground < 0) continue;
    ++checked;
    SCOPED_TRACE(std::to_string(x));
    const uint32_t g = uint32_t(ground);
    // Brown earth: more red than blue, and bright.
    EXPECT_GT(gametest::ChannelOf(g, 0), gametest::ChannelOf(g, 2));
    EXPECT_GE(gametest::ChannelOf(g, 0), 0x40);
  }
  EXPECT_GT(checked, 0) << "no piece covers a spawn point";
}

INSTANTIATE_TEST_SUITE_P(Maps, MapPicture, testing::ValuesIn(kMaps),
                         [](const testing::TestParamInfo<Map>& info) { return std::string(info.param.name); });

}  // namespace
