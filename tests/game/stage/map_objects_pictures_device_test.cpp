// Each map's picture with its stage objects, on the live device: of the stage
// objects the room places, at least one draws where it stands, in its own
// colours, over the level pieces there (drawn far to near by depth, as the
// room's layers draw them), and changes what the map's picture shows at that
// point.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/stage/map_picture_scene.h"
#include "game/stage/placed_objects.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"
#include "runtime/value/instance.h"

namespace {

// Points across an object's box where its colour is looked for.
constexpr int kGrid = 5;

struct Room {
  int32_t room;
  const char* name;
};
// The maps whose placed stage objects draw in the room at its start. The others'
// draw nothing there: DotDotDot's stairs, floors and MajinForest's marker are
// invisible areas and its controllers draw on the screen's overlay (as do
// RavineMist's), MajinForest's trigger is an outline, NotPerfect's zone keepers
// are invisible and its backdrop lies behind the ground, PricelessFreedom's
// lifts start transparent until ridden, YouCantRun's smoke areas are invisible,
// and the weed zone's conveyor and self-insert draw by the match's level state.
const Room kRooms[] = {
    {0, "Act9"},         {1, "AngelIsland"},   {3, "DarkTower"},    {4, "DesertTown"},    {6, "FartZone"},
    {7, "GreenHill"},    {8, "HauntDream"},    {9, "HideAndSeek2"}, {10, "KindAndFair"},  {11, "LimpCity"},
    {15, "Marijuna"},    {18, "NastyParadise"}, {24, "TortureCave"}, {25, "VolcanoValley"},
};

struct Box : kwl::View {
  explicit Box(CInstance* i) : View(i) {}
  Field<"bbox_left"> left{*this};
  Field<"bbox_top"> top{*this};
  Field<"bbox_right"> right{*this};
  Field<"bbox_bottom"> bottom{*this};
};

bool Near(uint32_t a, uint32_t b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(gametest::ChannelOf(a, c) - gametest::ChannelOf(b, c)) > 2) return false;
  return true;
}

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
    // The object alone on black: its own colour at the first point of a grid
    // over its box where it draws opaquely (an outline or a ring is hollow).
    const Box box(i);
    const double left = box.left.num().real(), top = box.top.num().real();
    const double width = box.right.num().real() - left, height = box.bottom.num().real() - top;
    double x = 0, y = 0;
    uint32_t own = 0;
    for (int k = 0; k < kGrid * kGrid && (gametest::ChannelOf(own, 3) != 0xFF || (own & 0xFFFFFF) == 0); ++k) {
      x = std::floor(left + width * (0.5 + k % kGrid) / kGrid);
      y = std::floor(top + height * (0.5 + k / kGrid) / kGrid);
      own = Picture(x, y, {i});
    }
    if (gametest::ChannelOf(own, 3) != 0xFF || (own & 0xFFFFFF) == 0) {
      tried += "object " + std::to_string(i->i_objindex) + ": nothing opaque drawn in its box\n";
      continue;
    }
    // The map's picture there, without and with the object.
    const std::vector<CInstance*> pieces = PiecesAt(x, y);
    std::vector<CInstance*> withObject = pieces;
    withObject.push_back(i);
    const uint32_t ground = Picture(x, y, pieces), picture = Picture(x, y, withObject);
    char line[160];
    std::snprintf(line, sizeof line, "object %d at %g,%g (depth %d): own %08x, ground %08x, picture %08x\n",
                  int(i->i_objindex), x, y, int(i->i_depth), own, ground, picture);
    tried += line;
    if (Near(picture, own) && !Near(ground, own)) shown.push_back(i->i_objindex);
  }
  EXPECT_FALSE(shown.empty()) << "no stage object of the room shows in its picture:\n" << tried;
}

INSTANTIATE_TEST_SUITE_P(Maps, MapObjectsPicture, testing::ValuesIn(kRooms),
                         [](const testing::TestParamInfo<Room>& info) { return std::string(info.param.name); });

}  // namespace
