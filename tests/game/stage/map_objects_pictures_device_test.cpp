// Each map's picture with its stage objects, on the live device: of the stage
// objects the room places, at least one draws where it stands, in its own
// colours, over the level pieces there (drawn far to near by depth, as the
// room's layers draw them), and changes what the map's picture shows at that
// point.
#include <string>
#include <vector>

#include "game/stage/map_picture_scene.h"
#include "game/stage/placed_objects.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"
#include "runtime/value/instance.h"

namespace {

struct Room {
  int32_t room;
  const char* name;
};
// The maps whose placed stage objects draw in the room at its start. The other
// seven show theirs only in a running match (map_objects_in_match_pictures_
// device_test.cpp): DotDotDot's stairs and floors are invisible areas and its
// controller draws its darkness on the GUI pass once the view is on a lower
// floor; MajinForest's marker is invisible, its trigger an outline, and its
// controller flashes the GUI pass when a player is taken through; RavineMist's
// shards come by the server's message and its counter draws on the GUI pass;
// NotPerfect's zone keepers are invisible, its backdrop lies behind the ground,
// its ring shows once the exit opens and its flash comes with the map turn;
// PricelessFreedom's lifts fade in over the match's first steps; YouCantRun's
// smoke areas are invisible and lay their smoke at the server's message; and
// the weed zone's self-insert draws by the state of the level controller that
// the match makes.
const Room kRooms[] = {
    {0, "Act9"},         {1, "AngelIsland"},   {3, "DarkTower"},    {4, "DesertTown"},    {6, "FartZone"},
    {7, "GreenHill"},    {8, "HauntDream"},    {9, "HideAndSeek2"}, {10, "KindAndFair"},  {11, "LimpCity"},
    {15, "Marijuna"},    {18, "NastyParadise"}, {24, "TortureCave"}, {25, "VolcanoValley"},
};

using MapObjectsPicture = gametest::MapPictureTest<Room>;

TEST_P(MapObjectsPicture, AStageObjectIsDrawnWhereItStands) {
  const auto placed = gametest::PlacedStageObjects(GetParam().room);
  ASSERT_FALSE(placed.empty());
  try {
    Room_Goto(GetParam().room);
    Run_ApplyRoomChange();
  } catch (QkKwLException&) {
    FAIL() << "script error entering the room";
  }
  ASSERT_EQ(g_CurrentRoomIndex, GetParam().room);
  kwl::Frame frame("test", nullptr, nullptr);
  std::vector<int32_t> shown;
  std::string tried;  // what each object showed, for the failure's message
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    if (placed.count(i->i_objindex) == 0) continue;
    if (gametest::ShownInRoom(i, tried)) shown.push_back(i->i_objindex);
  }
  EXPECT_FALSE(shown.empty()) << "no stage object of the room shows in its picture:\n" << tried;
}

INSTANTIATE_TEST_SUITE_P(Maps, MapObjectsPicture, testing::ValuesIn(kRooms),
                         [](const testing::TestParamInfo<Room>& info) { return std::string(info.param.name); });

}  // namespace
