// Each map's picture on the live device: the level pieces its creation code
// cut from its level images draw the ground under every spawn point (the
// terrain's brown) that they cover, also from the lower rows of a tall image
// (each piece draws its own square), with the map's backdrop tiled behind. The
// fart zone cuts no level image (its creation code only starts its music): its
// ground is its floor tiles, each drawing itself.
#include <algorithm>
#include <string>
#include <vector>

#include "game/stage/map_picture_scene.h"
#include "game/stage/stage.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"
#include "runtime/value/instance.h"

namespace {

constexpr int32_t kSpawnPoint = 259, kFartTile = 96;

struct PictureMap {
  int32_t room;
  const char* name;
  const char* backdropLayer;  // the deepest background layer (null: none)
  int32_t backdrop;           // the map's backdrop picture it shows
};
const PictureMap kPictureMaps[] = {
    {0, "Act9", nullptr, -1},
    {1, "AngelIsland", "Background", 10},
    {3, "DarkTower", "Background", 18},
    {4, "DesertTown", "Background", 22},
    {5, "DotDotDot", "Background", 19},
    {7, "GreenHill", "Background2", 28},
    {8, "HauntDream", "Background", 18},
    {9, "HideAndSeek2", "Background", 38},
    {10, "KindAndFair", "Background", 40},
    {11, "LimpCity", "Background1", 46},
    {14, "MajongForest", "Background", 49},
    {15, "Marijuna", "Background", 73},
    {18, "NastyParadise", "Background", 57},
    {19, "NotPerfect", "Background", 60},
    {20, "PricelessFreedom", "Background", 63},
    {21, "RavineMist", "Background", 64},
    {24, "TortureCave", "Background", 15},
    {25, "VolcanoValley", "Background", 68},
    {27, "WeedZone", "Background", 73},
    {29, "YouCantRun", "Background", 77},
};

class MapPicture : public gametest::MapPictureTest<PictureMap> {
 protected:
  // The colour the room's pieces leave at room point (x, y); -1 when no
  // piece's image reaches it.
  static int64_t ColourAt(double x, double y) {
    kwl::Frame frame("test", nullptr, nullptr);
    const std::vector<CInstance*> over = PiecesAt(x, y);
    if (over.empty()) return -1;
    return Picture(x, y, over);
  }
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
  // Behind the level, the map's backdrop fills the view: its deepest
  // background layer shows the backdrop tiled both ways.
  if (GetParam().backdropLayer == nullptr) return;
  kwl::Frame frame("test", nullptr, nullptr);
  const kwl::Value layer = kwl::Call(kwl::kFn<"layer_get_id">, GetParam().backdropLayer);
  const kwl::Value background = kwl::Call(kwl::kFn<"layer_background_get_id">, layer);
  EXPECT_EQ(kwl::Call(kwl::kFn<"layer_background_get_sprite">, background).num().real(), GetParam().backdrop);
  EXPECT_TRUE(kwl::Call(kwl::kFn<"layer_background_get_htiled">, background).truthy());
  EXPECT_TRUE(kwl::Call(kwl::kFn<"layer_background_get_vtiled">, background).truthy());
  EXPECT_TRUE(kwl::Call(kwl::kFn<"layer_get_visible">, layer).truthy());
}

class FartZoneGround : public gametest::MapPictureTest<int> {
 protected:
  static constexpr uint32_t kBackdrop = 0x514B1E;  // the room's sky, 0xRRGGBB
};

// The fart zone's floor is tiles across the whole room, and under each spawn
// point the tile there draws stone ground: opaque, apart from the backdrop's
// olive, its top edge lit.
TEST_F(FartZoneGround, TilesDrawTheFloorUnderEverySpawnPoint) {
  try {
    Room_Goto(game::stage::room::room_fartzone);
    Run_ApplyRoomChange();
  } catch (QkKwLException&) {
    FAIL() << "script error entering the room";
  }
  const std::vector<CInstance*> tiles = gametest::InstancesOf(kFartTile);
  ASSERT_FALSE(tiles.empty()) << "the room has no floor tiles";
  const auto tilesAt = [&](double x, double y) {
    std::vector<CInstance*> at;
    for (CInstance* t : tiles)
      if (x >= t->i_x && x < t->i_x + 32 && y >= t->i_y && y < t->i_y + 32) at.push_back(t);
    return at;
  };
  const auto spawns = gametest::InstancesOf(kSpawnPoint);
  ASSERT_FALSE(spawns.empty());
  const double floor = spawns.front()->i_y + 40;
  // No gap in the floor from wall to wall.
  const double width = kwl::builtin.room_width.num().real();
  for (double x = 0; x < width; x += 8) EXPECT_FALSE(tilesAt(x, floor + 1).empty()) << "no floor tile at " << x;
  for (CInstance* s : spawns) {
    SCOPED_TRACE(std::to_string(s->i_x));
    kwl::Frame frame("test", nullptr, nullptr);
    // A tile's stone, and its lit top edge above the darker face.
    const double x = std::floor(s->i_x / 32) * 32 + 16;
    const std::vector<CInstance*> under = tilesAt(x, floor + 16);
    ASSERT_EQ(under.size(), 1u);
    const uint32_t face = Picture(x, floor + 16, under), edge = Picture(x, under[0]->i_y, under);
    EXPECT_EQ(gametest::ChannelOf(face, 3), 0xFF);
    int apart = 0;
    for (int c = 0; c < 3; ++c) apart += std::abs(gametest::ChannelOf(face, c) - int(kBackdrop >> (16 - 8 * c) & 255));
    EXPECT_GT(apart, 96) << std::hex << face;
    for (int c = 0; c < 3; ++c) EXPECT_GT(gametest::ChannelOf(edge, c), gametest::ChannelOf(face, c) + 32) << std::hex << edge;
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapPicture, testing::ValuesIn(kPictureMaps),
                         [](const testing::TestParamInfo<PictureMap>& info) { return std::string(info.param.name); });

}  // namespace
