// The rooms set up by their own code, on the real data file: each of the 21
// maps runs its creation code (music, parallax table, level pieces, the extra
// step of three maps) and the code of its placed instances without a not-built
// line; the parallax object moves the layers of the table; a level piece shows
// only near the camera; the menu, lobby, failure and results rooms start as
// their code says.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/game_session.h"
#include "game/globals/globals.h"
#include "game/instances.h"
#include "game/link/game_script_table.h"
#include "game/net/net.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/code_link.h"
#include "runtime/script/exception.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/code_error.h"
#include "runtime/value/instance.h"

void kwl_Object_obj_parallax_Draw_72(CInstance* self, CInstance* other);
void kwl_Object_obj_tile_Step_1(CInstance* self, CInstance* other);
void kwl_RoomCC_room_results_0_Create(CInstance* self, CInstance* other);

namespace {

using kwl::Value;

constexpr int32_t kTile = 273, kCamera = 34, kParallax = 186, kLimpcityExtra = 242;

struct MapRoom {
  int32_t room;
  const char* name;
  int parallaxRows;  // -1: builds no table
  std::vector<std::pair<int32_t, double>> splits;  // sprite, depth (NAN: on a layer)
  bool music;                                      // starts its track through scr_play_music
};
const MapRoom kMapRooms[] = {
    {0, "room_act9", -1, {{89, 90}}, false},
    {1, "room_angelisland", 11, {{96, NAN}, {97, NAN}}, true},
    {3, "room_dartower", 1, {{211, 100}}, true},
    {4, "room_deserttown", 6, {{219, 90}, {220, -400}, {221, -300}}, true},
    {5, "room_dotdotdot", 3, {{227, -50}, {226, 50}}, false},
    {6, "room_fartzone", -1, {}, true},
    {7, "room_greenhill", 5, {{437, -10}, {436, 100}}, true},
    {8, "room_haundream", 4, {{475, -10}, {476, 200}}, true},
    {9, "room_hideandseek2", 2, {{485, 90}}, true},
    {10, "room_kindandfair", 6, {{492, 92}}, true},
    {11, "room_limpcity", 3, {{521, 90}}, true},
    {14, "room_majongforest", 3, {{539, 200}}, true},
    {15, "room_marijuna", 5, {{555, 100}, {556, 220}}, true},
    {18, "room_nastyparadise", 3, {{624, -10}, {625, 101}}, true},
    {19, "room_notperfect", -1, {{631, NAN}, {629, NAN}, {630, NAN}, {628, NAN}}, true},
    {20, "room_pricelessfreedom", 1, {{667, 100}}, true},
    {21, "room_ravinemist", 3, {{761, 90}, {762, 90}}, true},
    {24, "room_torturecave", 3, {{105, -200}, {104, -199}, {106, 102}}, true},
    {25, "room_volcanovalley", 5, {{866, NAN}, {867, NAN}, {868, NAN}}, true},
    {27, "room_weedzone", 3, {{886, 90}, {887, 100}, {888, -100}}, true},
    {29, "room_youcantrun", 4, {{893, 90}, {894, 90}}, true},
};

struct Piece : kwl::View {
  explicit Piece(CInstance* i) : View(i) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"spr"> spr{*this};
  Field<"ind"> ind{*this};
  Field<"xx"> xx{*this};
  Field<"yy"> yy{*this};
  Field<"isVis"> isVis{*this};
  Field<"visible"> visible{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"depth"> depth{*this};
};

double MapRoomsNum(const kwl::Num& n) { return n.real(); }

struct Globals : kwl::View {
  Globals() : View(kwl::Place::Global()) {}
  Field<"parallax"> parallax{*this};
  Field<"music"> music{*this};
};

class MapRooms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText();
    // Nobody plays: the rooms' spawn points make no character.
    game::global.player = kwl::Noone();
  }
  void TearDown() override { m_session.End(); }

  // Enters the room as the runner does; false on a script error.
  bool Enter(int32_t room) {
    try {
      Room_Goto(room);
      Run_ApplyRoomChange();
    } catch (QkKwLException&) {
      ADD_FAILURE() << "script error entering room " << room;
      return false;
    }
    return g_CurrentRoomIndex == room;
  }
  bool Console(const std::string& text) const { return m_session.ConsoleText().find(text) != std::string::npos; }

  gametest::GameSession m_session;
};

// The sprite's size and frames, as the level split asks them.
struct Size {
  double w, h, n;
};
Size SizeOf(int32_t sprite) {
  kwl::Frame frame("test", nullptr, nullptr);
  const Value s = kwl::SpriteRef(sprite);
  return {kwl::Call(kwl::kFn<"sprite_get_width">, s).num().real(), kwl::Call(kwl::kFn<"sprite_get_height">, s).num().real(),
          kwl::Call(kwl::kFn<"sprite_get_number">, s).num().real()};
}

TEST_F(MapRooms, EveryMapStartsWithItsCreationCodeTableAndLevelPieces) {
  for (const MapRoom& m : kMapRooms) {
    SCOPED_TRACE(m.name);
    kwl::Frame frame("test", nullptr, nullptr);
    const Globals g;
    const Value before = g.parallax.value();
    const Value musicBefore = g.music.value();
    ASSERT_TRUE(Enter(m.room));
    const Value table = g.parallax.value();
    if (m.parallaxRows < 0) {
      // The previous table (or none) stays: the very same array.
      EXPECT_EQ(table.kindOf(), before.kindOf());
      if (before.kindOf() == VALUE_ARRAY) { EXPECT_EQ(table.arr, before.arr); }
    } else {
      ASSERT_EQ(table.kindOf(), uint32_t(VALUE_ARRAY));
      ASSERT_EQ(int(kwl::array_length(table).real()), m.parallaxRows);
      for (int32_t i = 0; i < m.parallaxRows; ++i) {
        const Value row = kwl::array_get(table, i);
        ASSERT_EQ(row.kindOf(), uint32_t(VALUE_ARRAY));
        const int n = int(kwl::array_length(row).real());
        EXPECT_TRUE(n == 3 || n == 4) << i;
        // Each listed layer is a layer of this room.
        EXPECT_TRUE(kwl::Call(kwl::kFn<"layer_exists">, kwl::array_get(row, 0)).truthy()) << i;
      }
    }
    // The pieces: one per 1024-square of every frame of every image cut.
    double expected = 0;
    for (const auto& [sprite, depth] : m.splits) {
      const Size s = SizeOf(sprite);
      expected += s.n * std::ceil(s.w / 1024) * std::ceil(s.h / 1024);
    }
    const std::vector<CInstance*> pieces = gametest::InstancesOf(kTile);
    EXPECT_EQ(double(pieces.size()), expected);
    if (m.splits.empty()) { EXPECT_TRUE(pieces.empty()); }
    // Every piece shows its own square of its image.
    for (CInstance* i : pieces) {
      const Piece p(i);
      const Size s = SizeOf(kwl::Value(p.spr.value()).integer());
      const double column = MapRoomsNum(p.xx) / 1024, frameX = MapRoomsNum(p.x) - MapRoomsNum(p.xx) - MapRoomsNum(p.ind) * s.w;
      EXPECT_EQ(frameX, 0) << "x of the piece";
      EXPECT_EQ(column, std::floor(column));
      EXPECT_EQ(MapRoomsNum(p.yy) / 1024, std::floor(MapRoomsNum(p.yy) / 1024));
    }
    // The music: a new track, except on the two maps that start none of their own.
    if (m.music) {
      EXPECT_NE(g.music.value().num().real(), -1);
      if (musicBefore.num().real() != -1) { EXPECT_NE(g.music.value().num().real(), musicBefore.num().real()); }
    } else {
      EXPECT_EQ(g.music.value().num().real(), musicBefore.num().real());
    }
    // Nothing of the room runs the not-built stub.
    EXPECT_FALSE(Console(std::string("code missing: kwl_Room_") + m.name + "_")) << m_session.ConsoleText();
    EXPECT_FALSE(Console(std::string("code missing: kwl_RoomCC_") + m.name + "_")) << m_session.ConsoleText();
  }
}

TEST_F(MapRooms, AMapWithoutATableKeepsTheLastOneAndNoneBeforeAny) {
  ASSERT_TRUE(Enter(6));  // room_fartzone, first map of the run
  kwl::Frame frame("test", nullptr, nullptr);
  const Globals g;
  EXPECT_NE(g.parallax.value().kindOf(), uint32_t(VALUE_ARRAY));
  ASSERT_TRUE(Enter(7));
  const Value hill = g.parallax.value();
  ASSERT_TRUE(Enter(6));
  EXPECT_EQ(g.parallax.value().arr, hill.arr);
}

TEST_F(MapRooms, ParallaxRowsHoldTheirFactorsAndOffsets) {
  struct Row {
    int32_t room, index;
    const char* layer;
    std::vector<double> numbers;
  };
  const Row rows[] = {
      {1, 3, "Background38", {0.766, 0.8, 186}},
      {1, 10, "Background10", {0.5, 0.8, 522}},
      {7, 0, "Background2", {0.6, 1, 14}},
      {5, 2, "Background_2", {0.4, 0.2}},
      {20, 0, "Background", {0.7, 0.7}},
      {15, 1, "Backgrounds_2", {0.8, 0.96, 160}},
      {10, 0, "Background", {1, 1, 0}},
      {8, 3, "Background4", {0.86, 0.96, -60}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.layer);
    ASSERT_TRUE(Enter(r.room));
    kwl::Frame frame("test", nullptr, nullptr);
    const Value row = kwl::array_get(Globals().parallax.value(), r.index);
    ASSERT_EQ(int(kwl::array_length(row).real()), int(r.numbers.size()) + 1);
    EXPECT_EQ(kwl::Compare(kwl::array_get(row, 0), kwl::Call(kwl::kFn<"layer_get_id">, r.layer)), 0);
    for (size_t k = 0; k < r.numbers.size(); ++k) {
      const Value v = kwl::array_get(row, int32_t(k) + 1);
      EXPECT_EQ(v.kindOf(), uint32_t(VALUE_REAL));
      EXPECT_DOUBLE_EQ(v.num().real(), r.numbers[k]) << k;
    }
  }
}

TEST_F(MapRooms, TheThreeExtraStepsHideFadeAndAdd) {
  ASSERT_TRUE(Enter(24));  // room_torturecave: the pieces at -200 seen through
  for (CInstance* i : gametest::InstancesOf(kTile)) {
    const Piece p(i);
    EXPECT_FLOAT_EQ(float(MapRoomsNum(p.image_alpha)), MapRoomsNum(p.depth) == -200 ? 0.8f : 1.0f) << MapRoomsNum(p.depth);
  }
  // room_notperfect: the pieces at depth 90 hidden, which are its shadow layer's
  // (sprites 631 and 630, the map's decoration); the level's own stay seen.
  ASSERT_TRUE(Enter(19));
  int hidden = 0, seen = 0;
  for (CInstance* i : gametest::InstancesOf(kTile)) {
    const Piece p(i);
    const int32_t sprite = int32_t(MapRoomsNum(p.spr));
    const bool shadow = sprite == 630 || sprite == 631;
    SCOPED_TRACE(sprite);
    EXPECT_EQ(MapRoomsNum(p.depth), shadow ? 90 : 50);
    EXPECT_EQ(bool(p.isVis), !shadow);
    if (shadow) {
      EXPECT_EQ(MapRoomsNum(p.image_alpha), 0);
      ++hidden;
    } else {
      ++seen;
    }
  }
  EXPECT_GT(hidden, 0);
  EXPECT_GT(seen, 0);
  ASSERT_TRUE(Enter(11));  // room_limpcity: one more instance, after its pieces
  const auto extra = gametest::InstancesOf(kLimpcityExtra);
  ASSERT_EQ(extra.size(), 1u);
  EXPECT_EQ(extra[0]->i_x, 0);
  EXPECT_EQ(extra[0]->i_y, 0);
  EXPECT_EQ(extra[0]->i_depth, -500);
  for (CInstance* i : gametest::InstancesOf(kTile)) EXPECT_LT(i->i_id, extra[0]->i_id);
}

TEST_F(MapRooms, TheSplitWithAnOffsetMakesHiddenRowsPlacedLower) {
  ASSERT_TRUE(Enter(21));  // room_ravinemist: 762 cut with visibility true and 1247 down
  bool seen = false;
  for (CInstance* i : gametest::InstancesOf(kTile)) {
    const Piece p(i);
    if (kwl::Value(p.spr.value()).integer() != 762) continue;
    seen = true;
    EXPECT_EQ(MapRoomsNum(p.y), MapRoomsNum(p.yy) + 1247);
    EXPECT_TRUE(bool(p.isVis));
  }
  EXPECT_TRUE(seen);
}

// ---- The level split itself

TEST_F(MapRooms, TheLevelSplitCutsEveryFrameIntoSquaresAtTheFramesWidth) {
  ASSERT_TRUE(Enter(7));
  kwl::Frame frame("test", nullptr, nullptr);
  const kwl::Script split("kwl_Script_scr_level_split"), splitl("kwl_Script_scr_level_splitl");
  for (CInstance* i : gametest::InstancesOf(kTile)) Instance_Destroy(i);
  struct Made {
    double x, y, xx, yy, ind;
    bool isVis;
  };
  auto made = [] {
    std::vector<Made> out;
    for (CInstance* i : gametest::InstancesOf(kTile)) {
      const Piece p(i);
      out.push_back({MapRoomsNum(p.x), MapRoomsNum(p.y), MapRoomsNum(p.xx), MapRoomsNum(p.yy), MapRoomsNum(p.ind), bool(p.isVis)});
      Instance_Destroy(i);
    }
    std::sort(out.begin(), out.end(), [](const Made& a, const Made& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return out;
  };
  // Two frames of 480 x 270: side by side at the frame's width, not 1024.
  split(kwl::SpriteRef(19), 40, Value(), Value());
  auto pieces = made();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1].x, 480);
  EXPECT_EQ(pieces[1].xx, 0);
  EXPECT_EQ(pieces[1].ind, 1);
  EXPECT_TRUE(pieces[1].isVis);
  // One frame of 428 x 1900: two rows, the lower one 1024 down, moved by the
  // offset; hidden when asked.
  split(kwl::SpriteRef(87), 40, false, 100);
  pieces = made();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1].y, 1024 + 100);
  EXPECT_EQ(pieces[1].yy, 1024);
  EXPECT_FALSE(pieces[1].isVis);
  // The same cut onto a layer: the same pieces, on that layer.
  splitl(kwl::SpriteRef(87), "Instances", false, 100);
  const auto onLayer = made();
  ASSERT_EQ(onLayer.size(), 2u);
  EXPECT_EQ(onLayer[1].y, pieces[1].y);
  // A sprite that is none makes no piece.
  split(kwl::SpriteRef(5000), 40, Value(), Value());
  EXPECT_TRUE(made().empty());
}

// ---- The level piece near the camera

TEST_F(MapRooms, APieceShowsOnlyWithinReachOfTheCameraAndWhileItMay) {
  ASSERT_TRUE(Enter(7));
  kwl::Frame frame("test", nullptr, nullptr);
  CInstance* camera = Instance_CreateDepth(kCamera, 0, nullptr, nullptr, 0, 0);
  CInstance* tile = Instance_CreateDepth(kTile, 0, nullptr, nullptr, 0, 0);
  const Piece t(tile);
  struct Case {
    double tx, ty, cx, cy;
    bool isVis, shown;
  };
  const Case cases[] = {
      {1480, 300, 1000, 300, true, true},    // left edge 480 right of the camera: in
      {1481, 300, 1000, 300, true, false},   // one more: out
      {-24, 300, 1000, 300, true, true},     // its right edge exactly at the camera's x: in
      {-25, 300, 1000, 300, true, false},    // short of it
      {0, 1000 + 270, 0, 1000, true, true},  // 270 below: in
      {0, 1271, 0, 1000, true, false},
      {0, -24, 0, 1000, true, true},         // bottom edge exactly at the camera's y
      {0, -25, 0, 1000, true, false},
      {100, 100, 100, 100, false, false},    // never shown while it may not be
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tx) + "," + std::to_string(c.ty));
    tile->SetPosition(float(c.tx), float(c.ty));
    camera->SetPosition(float(c.cx), float(c.cy));
    t.isVis = c.isVis;
    kwl_Object_obj_tile_Step_1(tile, tile);
    EXPECT_EQ(bool(t.visible), c.shown);
  }
  // No camera: nothing is near.
  Instance_Destroy(camera);
  t.isVis = true;
  kwl_Object_obj_tile_Step_1(tile, tile);
  EXPECT_FALSE(bool(t.visible));
}

// ---- The parallax object

TEST_F(MapRooms, TheParallaxObjectPlacesEachLayerFromViewZerosCamera) {
  ASSERT_TRUE(Enter(7));  // room_greenhill
  kwl::Frame frame("test", nullptr, nullptr);
  const auto movers = gametest::InstancesOf(kParallax);
  ASSERT_EQ(movers.size(), 1u);
  EXPECT_EQ(movers[0]->i_depth, 9999999);
  struct Views : kwl::View {
    Views() : View(kwl::Place::Builtins()) {}
    Field<"view_camera"> view_camera{*this};
  };
  const Value camera = Views().view_camera[0].value();
  kwl::Call(kwl::kFn<"camera_set_view_pos">, camera, 300, 100);
  // A table of the room's own layers: a 4-element row, a 3-element row, one
  // that follows the view exactly, and a layer the room does not have.
  const Value a = kwl::Call(kwl::kFn<"layer_get_id">, "Background2");
  const Value b = kwl::Call(kwl::kFn<"layer_get_id">, "Background3");
  const Value c = kwl::Call(kwl::kFn<"layer_get_id">, "Background4");
  const Value none = kwl::Call(kwl::kFn<"layer_get_id">, "NoSuchLayer");
  Value table = kwl::Call(kwl::kFn<"@@NewKwLArray@@">, kwl::Call(kwl::kFn<"@@NewKwLArray@@">, a, 0.6, 1, 14),
                          kwl::Call(kwl::kFn<"@@NewKwLArray@@">, b, 0.5, 0.5),
                          kwl::Call(kwl::kFn<"@@NewKwLArray@@">, c, 1, 0.5, 20, 99),
                          kwl::Call(kwl::kFn<"@@NewKwLArray@@">, none, 2, 2));
  Globals().parallax = table;
  kwl_Object_obj_parallax_Draw_72(movers[0], movers[0]);
  auto at = [](const Value& layer) {
    return std::make_pair(kwl::Call(kwl::kFn<"layer_get_x">, layer).num().real(),
                          kwl::Call(kwl::kFn<"layer_get_y">, layer).num().real());
  };
  EXPECT_EQ(at(a), std::make_pair(180.0, 114.0));
  EXPECT_EQ(at(b), std::make_pair(150.0, 50.0));
  EXPECT_EQ(at(c), std::make_pair(300.0, 60.0));
  // Set, not added: the same camera gives the same places again.
  kwl_Object_obj_parallax_Draw_72(movers[0], movers[0]);
  EXPECT_EQ(at(a), std::make_pair(180.0, 114.0));
  // An empty table, or none, moves nothing.
  Globals().parallax = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
  kwl::Call(kwl::kFn<"camera_set_view_pos">, camera, 0, 0);
  kwl_Object_obj_parallax_Draw_72(movers[0], movers[0]);
  Globals().parallax = Value(5);
  kwl_Object_obj_parallax_Draw_72(movers[0], movers[0]);
  EXPECT_EQ(at(a), std::make_pair(180.0, 114.0));
}

TEST_F(MapRooms, AParallaxRowThatIsNotAnArrayIsAScriptError) {
  ASSERT_TRUE(Enter(7));
  kwl::Frame frame("test", nullptr, nullptr);
  const auto movers = gametest::InstancesOf(kParallax);
  ASSERT_EQ(movers.size(), 1u);
  for (Value row : {Value(3), kwl::Call(kwl::kFn<"@@NewKwLArray@@">, 1, 2)}) {
    Globals().parallax = kwl::Call(kwl::kFn<"@@NewKwLArray@@">, row);
    EXPECT_THROW(kwl_Object_obj_parallax_Draw_72(movers[0], movers[0]), QkKwLException);
  }
}

// ---- Instance code

TEST_F(MapRooms, PlacedInstancesGetTheirRoomsValues) {
  // Angel island: eight groups of three zipline anchors, no group 8.
  ASSERT_TRUE(Enter(1));
  std::map<double, int> groups;
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    const RValue* gid = i->FindSlot(Variable_GetOrAddId("gid"));
    if (gid != nullptr) ++groups[RValue_ToReal(gid)];
  }
  EXPECT_EQ(groups, (std::map<double, int>{{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {9, 3}}));
  // Volcano valley: the three high columns already high when their Create ran.
  ASSERT_TRUE(Enter(25));
  int high = 0;
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    const RValue* v = i->FindSlot(Variable_GetOrAddId("isHigh"));
    if (v != nullptr && RValue_Kind(v) == VALUE_BOOL && RValue_ToBool(v)) ++high;
  }
  EXPECT_EQ(high, 3);
  // Limp city: the chain pieces keep their fractional ranges.
  ASSERT_TRUE(Enter(11));
  std::multiset<double> ranges;
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    const RValue* v = i->FindSlot(Variable_GetOrAddId("range"));
    if (v != nullptr) ranges.insert(RValue_ToReal(v));
  }
  EXPECT_EQ(ranges.count(0.5), 4u);
  EXPECT_EQ(ranges.count(1.5), 2u);
  // The lobby's member hides its instance.
  ASSERT_TRUE(Enter(game::room::room_lobby));
  EXPECT_FALSE(Console("code missing: kwl_RoomCC_room_lobby_0_Create"));
}

TEST_F(MapRooms, NoRowOfARoomOrOfTheObjectPassRunsTheStub) {
  const std::set<std::string> rooms = {"room_act9", "room_angelisland", "room_dartower", "room_deserttown",
      "room_dotdotdot", "room_fartzone", "room_greenhill", "room_haundream", "room_hideandseek2", "room_kindandfair",
      "room_limpcity", "room_majongforest", "room_marijuna", "room_nastyparadise", "room_notperfect",
      "room_pricelessfreedom", "room_ravinemist", "room_torturecave", "room_volcanovalley", "room_weedzone",
      "room_youcantrun", "room_lobby", "room_results"};
  const std::set<std::string> scripts = {"kwl_Script_scr_collision_objects_before",
      "kwl_Script_scr_collision_objects_after", "kwl_GlobalScript_scr_collision_objects", "kwl_Script_scr_level_split",
      "kwl_Script_scr_level_splitl", "kwl_GlobalScript_scr_level_split", "kwl_Script_scr_player_slow",
      "kwl_GlobalScript_scr_player_slow", "kwl_Script_scr_raycast_v", "kwl_GlobalScript_scr_raycast",
      "kwl_Object_obj_parallax_Create_0", "kwl_Object_obj_parallax_Draw_72", "kwl_Object_obj_tile_Create_0",
      "kwl_Object_obj_tile_Step_1", "kwl_Object_obj_tile_Draw_0"};
  int roomRows = 0, instanceRows = 0;
  for (int32_t i = 0; i < g_GameScriptCount; ++i) {
    const ScriptTableRow& row = g_GameScriptTable[i];
    const std::string name = row.name;
    bool mine = scripts.count(name) > 0;
    if (name.rfind("kwl_Room_", 0) == 0) {
      mine = true;
      ++roomRows;
    }
    for (const std::string& r : rooms) {
      if (name.rfind("kwl_RoomCC_" + r + "_", 0) == 0) {
        mine = true;
        ++instanceRows;
      }
    }
    if (mine) { EXPECT_FALSE(ScriptRow_IsStub(&row)) << name; }
  }
  EXPECT_EQ(roomRows, 24);
  EXPECT_EQ(instanceRows, 202);
}

// ---- The rooms that are not maps

TEST_F(MapRooms, TheMenuLobbyAndFailureRoomsStartTheirSounds) {
  kwl::Frame frame("test", nullptr, nullptr);
  const Globals g;
  ASSERT_TRUE(Enter(game::room::room_menu));
  const double menuVoice = g.music.value().num().real();
  EXPECT_NE(menuVoice, -1);
  // Again: the track starts anew, as another voice.
  ASSERT_TRUE(Enter(game::room::room_lobby));
  ASSERT_TRUE(Enter(game::room::room_menu));
  EXPECT_NE(g.music.value().num().real(), menuVoice);
  // The lobby: its track and a one-colour palette, two arrays.
  game::global.palleteFrom = kwl::Call(kwl::kFn<"@@NewKwLArray@@">, 1, 2, 3);
  ASSERT_TRUE(Enter(game::room::room_lobby));
  const Value from = game::global.palleteFrom.value(), to = game::global.palleteTo.value();
  ASSERT_EQ(from.kindOf(), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(to.kindOf(), uint32_t(VALUE_ARRAY));
  EXPECT_NE(from.arr, to.arr);
  EXPECT_EQ(kwl::array_length(from).real(), 1);
  EXPECT_EQ(kwl::array_get(from, 0).num().real(), 0);
  EXPECT_EQ(kwl::array_get(to, 0).num().real(), 0);
  // The failure room plays its sound once and leaves the music alone.
  const double lobbyVoice = g.music.value().num().real();
  ASSERT_TRUE(Enter(28));  // room_you_are_failure
  EXPECT_EQ(g.music.value().num().real(), lobbyVoice);
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(176)));
}

// The map the backdrop's setZone was called with (-99: not called).
double g_zone = -99;
RValue* SetZone(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  g_zone = argc > 0 ? RValue_ToReal(args[0]) : -98;
  return result;
}

TEST_F(MapRooms, TheResultsBackdropIsToldTheMatchsMap) {
  // The results room's backdrop as its instance code finds it: with the
  // method its Create event defines, then the client's map at that moment.
  ASSERT_TRUE(Enter(game::room::room_lobby));
  kwl::Frame frame("test", nullptr, nullptr);
  struct Backdrop : kwl::View {
    explicit Backdrop(CInstance* i) : View(i) {}
    Field<"setZone"> setZone{*this};
  };
  for (int map : {0, 3, 20}) {
    SCOPED_TRACE(map);
    game::obj_netclient.lvlId = map;
    CInstance* backdrop = Instance_CreateDepth(125, 0, nullptr, nullptr, 0, 0);  // obj_lobby_prolet
    Backdrop(backdrop).setZone = kwl::MethodOf(&SetZone, nullptr);
    g_zone = -99;
    kwl_RoomCC_room_results_0_Create(backdrop, backdrop);
    EXPECT_EQ(g_zone, map);
    Instance_Destroy(backdrop);
  }
  // A backdrop without the method stops the room's start with the call's error,
  // named at the instance code's line 1. (Its Create event defines the method:
  // the case takes it away.)
  CInstance* bare = Instance_CreateDepth(125, 0, nullptr, nullptr, 0, 0);
  Backdrop(bare).setZone = kwl::Value();
  g_zone = -99;
  std::string trace;
  Code_SetVariableTablesReady(true);
  try {
    kwl_RoomCC_room_results_0_Create(bare, bare);
    ADD_FAILURE() << "no error";
  } catch (QkKwLException& e) {
    const RValue* v = Code_GetCaughtValue(e);
    const RValue* message = v->obj->FindSlot(Variable_GetOrAddId("message"));
    ASSERT_NE(message, nullptr);
    EXPECT_NE(std::string(message->str->text).find("argument is not a method, unable to call"), std::string::npos)
        << message->str->text;
    const RValue* t = v->obj->FindSlot(Variable_GetOrAddId("stacktrace"));
    if (t != nullptr && RValue_Kind(t) == VALUE_ARRAY && t->arr->length > 0) trace = t->arr->items[0].str->text;
  }
  EXPECT_EQ(trace, "kwl_RoomCC_room_results_0_Create (line 1)");
  EXPECT_EQ(g_zone, -99);
  Instance_Destroy(bare);
}

// Act9's walls stand just outside the room, each on the side it closes from,
// so that they keep the players in rather than crush them where they start.
TEST_F(MapRooms, Act9sWallsStandOutsideTheRoomOnTheirSides) {
  ASSERT_TRUE(Enter(0));
  struct Wall : kwl::View {
    explicit Wall(CInstance* i) : View(i) {}
    Field<"nid"> nid{*this};
    Field<"bbox_left"> bbox_left{*this};
    Field<"bbox_right"> bbox_right{*this};
    Field<"bbox_bottom"> bbox_bottom{*this};
    Field<"bbox_top"> bbox_top{*this};
  };
  kwl::Frame frame("test", nullptr, nullptr);
  const double width = kwl::builtin.room_width.num().real();
  std::multiset<double> sides;
  kwl::With(kwl::ObjectRef(8), [&](CInstance* i) {
    const Wall w(i);
    const double nid = MapRoomsNum(w.nid);
    sides.insert(nid);
    if (nid == 1) { EXPECT_LE(MapRoomsNum(w.bbox_right), 0) << "the left wall"; }
    if (nid == 2) { EXPECT_GE(MapRoomsNum(w.bbox_left), width) << "the right wall"; }
    if (nid == 0) { EXPECT_LE(MapRoomsNum(w.bbox_bottom), 0) << "the wall from above"; }
    // Each reaches behind the room's far edge on its side, so that closed in
    // by the server it still leaves no gap behind it.
    if (nid == 1 || nid == 2) {
      EXPECT_GE(MapRoomsNum(w.bbox_right) - MapRoomsNum(w.bbox_left), 2240 - 1) << nid;
      EXPECT_LE(MapRoomsNum(w.bbox_top), 0) << nid;
      EXPECT_GE(MapRoomsNum(w.bbox_bottom), kwl::builtin.room_height.num().real() - 1) << nid;
    }
    if (nid == 0) {
      EXPECT_LE(MapRoomsNum(w.bbox_left), -2240 + 1);
      EXPECT_GE(MapRoomsNum(w.bbox_right), width - 1);
    }
    return true;
  });
  EXPECT_EQ(sides, (std::multiset<double>{0, 1, 2}));
}

// Objects the game's code only reacts to, placed by the data so that a match
// meets them: each in a form its code can use.
TEST_F(MapRooms, PlacedStageObjectsFindWhatTheirCodeLooksFor) {
  struct Placed : kwl::View {
    explicit Placed(CInstance* i) : View(i) {}
    Field<"nid"> nid{*this};
    Field<"wid"> wid{*this};
    Field<"sid"> sid{*this};
    Field<"tid"> tid{*this};
    Field<"image_index"> image_index{*this};
    Field<"visible"> visible{*this};
    Field<"sprite_index"> sprite_index{*this};
  };
  constexpr int32_t kBodies = 6, kIceBlock = 198, kWaypoint = 202, kHanging = 128, kStanding = 129, kDeathZone = 53,
                    kCorpse = 35, kMarker = 892;
  {
    SCOPED_TRACE("Act9: a body for each survivor, each on its own frame");
    ASSERT_TRUE(Enter(0));
    kwl::Frame frame("test", nullptr, nullptr);
    std::set<double> frames;
    for (CInstance* i : gametest::InstancesOf(kBodies)) frames.insert(MapRoomsNum(Placed(i).image_index));
    EXPECT_EQ(frames, (std::set<double>{0, 1, 2, 3, 4, 5}));
  }
  {
    SCOPED_TRACE("NastyParadise: every track runs from its first marker, each ice block has a number of its own");
    ASSERT_TRUE(Enter(18));
    kwl::Frame frame("test", nullptr, nullptr);
    std::map<double, std::set<double>> tracks;
    for (CInstance* i : gametest::InstancesOf(kWaypoint)) tracks[MapRoomsNum(Placed(i).nid)].insert(MapRoomsNum(Placed(i).wid));
    ASSERT_EQ(tracks.size(), 5u);
    for (const auto& [track, markers] : tracks) {
      EXPECT_EQ(*markers.begin(), 0) << "track " << track;
      EXPECT_EQ(*markers.rbegin(), double(markers.size() - 1)) << "track " << track << " has a gap";
    }
    std::multiset<double> blocks;
    for (CInstance* i : gametest::InstancesOf(kIceBlock)) blocks.insert(MapRoomsNum(Placed(i).nid));
    EXPECT_EQ(blocks, (std::multiset<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  }
  {
    SCOPED_TRACE("LimpCity: every hanging link finds the link it hangs from");
    ASSERT_TRUE(Enter(11));
    kwl::Frame frame("test", nullptr, nullptr);
    std::set<double> hangingFrom;
    for (CInstance* i : gametest::InstancesOf(kHanging)) hangingFrom.insert(MapRoomsNum(Placed(i).sid));
    int hanging = 0;
    for (CInstance* i : gametest::InstancesOf(kHanging)) {
      const double tid = MapRoomsNum(Placed(i).tid);
      if (tid == -1) continue;
      ++hanging;
      EXPECT_TRUE(hangingFrom.count(tid)) << "link " << MapRoomsNum(Placed(i).sid) << " hangs from " << tid;
    }
    EXPECT_EQ(hanging, 5);
    for (CInstance* i : gametest::InstancesOf(kStanding)) EXPECT_EQ(MapRoomsNum(Placed(i).tid), -1);
  }
  {
    SCOPED_TRACE("death zones and corpses");
    int zones = 0, corpses = 0;
    for (const MapRoom& m : kMapRooms) {
      ASSERT_TRUE(Enter(m.room));
      zones += int(gametest::InstancesOf(kDeathZone).size());
      // The base object's instances and its children's.
      for (CInstance* i : gametest::InstancesOf(kCorpse)) {
        ++corpses;
        kwl::Frame frame("test", nullptr, nullptr);
        EXPECT_FALSE(Placed(i).visible.value().truthy()) << "hidden until its Step decides";
        EXPECT_NE(MapRoomsNum(Placed(i).sprite_index), kMarker) << "a body, not the marker";
      }
    }
    EXPECT_GE(zones, 20);
    EXPECT_EQ(corpses, 15);
  }
}

}  // namespace
