// Rooms and layers: the ROOM chunk read from a builder-made file, layer and
// element lookups, tilemap cell decoding, and layer lifetime across a room change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/gfx/camera.h"
#include "runtime/boot/chunk_dispatch.h"
#include "runtime/io/gui_display.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/room.h"
#include "runtime/run/tilemap.h"
#include "runtime/world/background.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "support/capture_console.h"
#include "support/raised_error.h"
#include "tools/builder/builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A game with two rooms (slot 1 empty), views, instances and every layer kind the
// builder writes.
Bytes BuildGame() {
  orvbuild::GameFileBuilder b;
  b.add_sprite(0, "spr", 16, 16, 4, {orvbuild::Shape::Rect});
  b.add_tileset(0, "ts", 16, 16, 4, 8);
  b.add_object(0, "obj");
  orvbuild::Room& r = b.add_room(0, "room_main", 320, 240);
  r.caption = "Main";
  r.speed = 50;
  r.persistent = true;
  r.view_clear = true;
  r.clear_display = false;
  orvbuild::View& v = r.add_view();
  v.x = 10, v.y = 20, v.width = 160, v.height = 120;
  v.port_x = 1, v.port_y = 2, v.port_width = 320, v.port_height = 240;
  v.border_x = 8, v.border_y = 9, v.speed_x = 3, v.speed_y = 4, v.follow = 0;
  orvbuild::Instance& i1 = r.place(0, 16, 32);
  i1.scale_x = 2.0f;
  i1.colour = 0x80FF0000;
  i1.angle = 45.0f;
  i1.frame = 2;
  i1.image_speed = 0.5f;
  i1.layer = "Instances";
  r.place(0, 48, 64).layer = "Instances";
  orvbuild::Layer& inst = r.add_layer("Instances", 10, gamedata::LAYER_INSTANCES, 100);
  (void)inst;
  orvbuild::Layer& bg = r.add_layer("Background", 11, gamedata::LAYER_BACKGROUND, 300);
  bg.bg_sprite = 0;
  bg.bg_colour = 0xFF00FF00;
  bg.bg_speed = 2.0f;
  bg.bg_speed_type = 1;
  bg.bg_htiled = true;
  bg.hspeed = 1.5f;
  orvbuild::Layer& assets = r.add_layer("Assets", 12, gamedata::LAYER_ASSETS, 200);
  assets.sprites.push_back(orvbuild::LayerSprite{"sprA", 0, 5, 6, 1.0f, 1.0f, 0xFFFFFFFF, 1.0f, 0, 1.0f, 0.0f});
  assets.sprites.push_back(orvbuild::LayerSprite{"sprB", 0, 7, 8, 2.0f, 3.0f, 0x7F0000FF, 0.5f, 1, 0.0f, 90.0f});
  orvbuild::LayerTile tile{};
  tile.x = 32, tile.y = 48, tile.sprite = 0, tile.left = 16, tile.top = 0, tile.colour = 0xFFFFFFFF;
  assets.tiles.push_back(tile);
  orvbuild::Layer& map = r.add_layer("Tiles", 13, gamedata::LAYER_TILEMAP, 400);
  map.tileset = 0;
  map.map_width = 5;
  map.map_height = 2;
  map.cells = {1, 1, 1, 1, 1, 2 | gamedata::TILE_MIRROR, 3, 0, 0, 7};
  orvbuild::Room& r2 = b.add_room(2, "room_two", 640, 480);
  r2.place(0, 1, 1).layer = "Instances";
  r2.add_layer("Instances", 500, gamedata::LAYER_INSTANCES, 0);
  b.header().room_order = std::vector<int>{0, 2};
  return b.build();
}

class Rooms : public ::testing::Test {
 protected:
  void SetUp() override {
    m_file = BuildGame();
    ASSERT_TRUE(LoadGameData_PreScan(m_file.data(), m_file.size()));
    LoadRooms();
  }
  void LoadRooms() {
    for (const orvbuild::ChunkInfo& c : orvbuild::ListChunks(m_file)) {
      if (c.tag == gamedata::TAG_ROOM) {
        Room_Init();
        ASSERT_TRUE(ROOM_Load(m_file.data() + c.offset + 8, c.length, m_file.data(), m_file.size()));
      }
    }
    ASSERT_EQ(Room_Count(), 3);
  }
  void TearDown() override {
    // The rooms' own shutdown and reset between games.
    Room_FreeAll();
    Room_ResetBetweenGames();
    GameData_ForgetTables();
    GameHeader_Free();  // the pre-scan's header points into the test's file
  }
  Bytes m_file;
};

// A number parameter of a layer's effect is read from its text as a script
// argument is: a text that does not start as a number is the argument error
// (and 0); one that starts as a number but goes on is not a number (NaN).
TEST(RoomEffects, NumberParametersAreReadAsScriptArguments) {
  orvbuild::GameFileBuilder b;
  orvbuild::Room& r = b.add_room(0, "room_fx", 64, 64);
  orvbuild::Layer& layer = r.add_layer("Fx", 1, gamedata::LAYER_INSTANCES, 0);
  layer.effect_type = "_filter_tint";
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"0.25", 0.25f}, {"-2", -2.0f}, {"0x10", 16.0f},                // numbers
      {".5", 0.0f},    {"+1", 0.0f},  {" 2", 0.0f},   {"3abc", NAN},  // no numbers to a script
  };
  for (const auto& c : cases) {
    layer.effect_values.push_back({std::string("p") + c.text, 0});
    layer.effect_texts.push_back(c.text);
  }
  Bytes file = b.build();
  ASSERT_TRUE(LoadGameData_PreScan(file.data(), file.size()));
  g_CodeErrorSwallow = true;
  for (const orvbuild::ChunkInfo& chunk : orvbuild::ListChunks(file)) {
    if (chunk.tag != gamedata::TAG_ROOM) continue;
    Room_Init();
    g_CodeErrorFlag = false;
    ASSERT_TRUE(ROOM_Load(file.data() + chunk.offset + 8, chunk.length, file.data(), file.size()));
  }
  g_CodeErrorSwallow = false;
  g_CodeErrorFlag = false;
  CLayer* fx = Room_Data(0)->GetLayerFromName("Fx");
  ASSERT_NE(fx, nullptr);
  ASSERT_NE(fx->effectInfo, nullptr);
  ASSERT_EQ(fx->effectInfo->paramCount, int32_t(std::size(cases)));
  for (int32_t i = 0; i < fx->effectInfo->paramCount; ++i) {
    const LayerEffectParam& p = fx->effectInfo->params[i];
    const float got = static_cast<const float*>(p.values)[0];
    SCOPED_TRACE(cases[i].text);
    if (std::isnan(cases[i].value)) {
      EXPECT_TRUE(std::isnan(got)) << got;
    } else {
      EXPECT_EQ(got, cases[i].value);
    }
  }
  Room_FreeAll();
  Room_ResetBetweenGames();
  GameData_ForgetTables();
  GameHeader_Free();
}

// Loading the rooms of a game's data starts its GUI size afresh.
TEST_F(Rooms, LoadingTheRoomsResetsTheGuiSize) {
  RValue result, args[2];
  RValue_SetReal(&args[0], 320);
  RValue_SetReal(&args[1], 200);
  F_DisplaySetGuiSize(result, nullptr, nullptr, 2, args);
  EXPECT_EQ(g_GuiSettings.width, 320);
  LoadRooms();
  EXPECT_EQ(g_GuiSettings.width, GuiSettings().width);
  EXPECT_EQ(g_GuiSettings.height, GuiSettings().height);
}

TEST_F(Rooms, RoomRecordRoundTrip) {
  CRoom* r = Room_Data(0);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(Room_Name(0), "room_main");
  EXPECT_STREQ(r->caption, "Main");
  EXPECT_EQ(r->width, 320);
  EXPECT_EQ(r->height, 240);
  EXPECT_EQ(r->speed, 50);
  EXPECT_TRUE(r->persistent);
  EXPECT_TRUE(r->viewsEnabled);
  EXPECT_TRUE(r->viewClear);
  EXPECT_FALSE(r->displayClear);
  const CView* v = r->views[0];
  EXPECT_TRUE(v->visible);
  EXPECT_EQ(v->xview, 10.0f);
  EXPECT_EQ(v->hview, 120.0f);
  EXPECT_EQ(v->xport, 1);
  EXPECT_EQ(v->hport, 240);
  EXPECT_EQ(v->hborder, 8);
  EXPECT_EQ(v->vborder, 9);
  EXPECT_EQ(v->hspeed, 3);
  EXPECT_EQ(v->vspeed, 4);
  EXPECT_EQ(v->object, 0);
  EXPECT_FALSE(r->views[1]->visible);
  EXPECT_EQ(r->views[1]->hborder, 32);  // defaults for views the record does not list
  ASSERT_NE(r->instanceEntries, nullptr);
  ASSERT_EQ(r->instanceEntries->count, 2);
  const RoomInstanceEntry& e = *r->instanceEntries->entries[0];
  EXPECT_EQ(e.x, 16);
  EXPECT_EQ(e.y, 32);
  EXPECT_EQ(e.object, 0);
  EXPECT_EQ(e.xscale, 2.0f);
  EXPECT_EQ(e.colour, 0x80FF0000u);
  EXPECT_EQ(e.angle, 45.0f);
  EXPECT_EQ(e.frame, 2);
  EXPECT_EQ(e.imageSpeed, 0.5f);
  EXPECT_GE(e.id, gamedata::FIRST_INSTANCE_ID);
  ASSERT_EQ(r->creationOrder.size(), 2u);
  EXPECT_EQ(r->creationOrder[0], e.id);

  // Null slot, lookups and the order.
  EXPECT_FALSE(Room_Exists(1));
  EXPECT_STREQ(Room_Name(1), "<undefined>");
  EXPECT_EQ(Room_Find("room_two"), 2);
  EXPECT_EQ(Room_Find("ROOM_TWO"), -1);
  EXPECT_EQ(Room_CountDefined(), 2);
  EXPECT_EQ(Room_First(), 0);
  EXPECT_EQ(Room_Last(), 2);
  EXPECT_EQ(Room_Next(0), 2);
  EXPECT_EQ(Room_Previous(2), 0);
  EXPECT_TRUE(Room_IsFirstInOrder(Room_Data(0)));
  EXPECT_FALSE(Room_IsFirstInOrder(Room_Data(2)));
}

TEST_F(Rooms, LayersAndElementsOfTheAsset) {
  CRoom* r = Room_Data(0);
  // Ascending depth.
  std::vector<int32_t> depths;
  for (CLayer* l = r->layerHead; l != nullptr; l = l->next) depths.push_back(l->depth);
  EXPECT_EQ(depths, (std::vector<int32_t>{100, 200, 300, 400}));

  struct Case {
    const char* name;
    int32_t id;
    int32_t depth;
    int32_t elements;
  } cases[] = {{"instances", 10, 100, 2}, {"BACKGROUND", 11, 300, 1}, {"Assets", 12, 200, 3}, {"tiles", 13, 400, 1}};
  for (const Case& c : cases) {
    CLayer* byName = r->GetLayerFromName(c.name);
    ASSERT_NE(byName, nullptr) << c.name;
    EXPECT_EQ(byName, r->GetLayerFromID(c.id)) << c.name;
    EXPECT_EQ(r->GetLayerDepth(c.id), c.depth) << c.name;
    EXPECT_EQ(byName->elementCount, c.elements) << c.name;
  }
  EXPECT_EQ(r->GetLayerFromID(99), nullptr);
  EXPECT_EQ(r->GetLayerDepth(99), -1);
  EXPECT_EQ(r->GetLayerAtDepth(200, false), r->GetLayerFromID(12));
  EXPECT_EQ(r->GetLayerAtDepth(200, true), nullptr);
  EXPECT_EQ(r->GetLayerByIndex(3), r->GetLayerFromID(13));
  EXPECT_EQ(r->GetLayerByIndex(4), nullptr);

  CLayer* bgLayer = r->GetLayerFromID(11);
  EXPECT_EQ(bgLayer->hspeed, 1.5f);
  auto* bg = static_cast<CLayerBackgroundElement*>(bgLayer->elementHead);
  ASSERT_EQ(LayerElement_Kind(bg->kind), LAYER_ELEMENT_BACKGROUND);
  EXPECT_EQ(bg->background->spriteIndex, 0);
  EXPECT_EQ(bg->background->blend, 0x00FF00u);
  EXPECT_EQ(bg->background->alpha, 1.0f);
  EXPECT_TRUE(bg->background->htiled);
  EXPECT_EQ(bg->background->speedType, 1);

  // Elements by name (any case) and by id through the map and its cache.
  CLayer* found = nullptr;
  auto* sprB = static_cast<CLayerSpriteElement*>(r->FindElementByName("SPRB", &found));
  ASSERT_NE(sprB, nullptr);
  EXPECT_EQ(found, r->GetLayerFromID(12));
  EXPECT_EQ(sprB->x, 7.0f);
  EXPECT_EQ(sprB->xscale, 2.0f);
  EXPECT_EQ(sprB->blend, 0x0000FFu);
  EXPECT_NEAR(sprB->alpha, 127.0f / 255.0f, 1e-6);
  EXPECT_EQ(sprB->angle, 90.0f);
  EXPECT_EQ(r->GetElementFromID(sprB->id), sprB);
  EXPECT_EQ(r->GetElementFromID(sprB->id), sprB);  // cached
  EXPECT_EQ(r->GetElementFromID(-5), nullptr);
  // Non-instance elements: newest first.
  CLayer* assets = r->GetLayerFromID(12);
  EXPECT_EQ(assets->elementHead, static_cast<CLayerElementBase*>(sprB));
  EXPECT_EQ(LayerElement_Kind(assets->elementTail->kind), LAYER_ELEMENT_TILE);
  auto* tile = static_cast<CLayerTileElement*>(assets->FindLastElementOfKind(LAYER_ELEMENT_TILE));
  EXPECT_EQ(tile->x, 32.0f);
  EXPECT_EQ(tile->left, 16);

  // The asset's tilemap holds its cells unpacked, in memory of its own.
  auto* tm = static_cast<CLayerTilemapElement*>(r->GetLayerFromID(13)->elementHead);
  EXPECT_EQ(tm->width, 5);
  EXPECT_EQ(tm->height, 2);
  ASSERT_NE(tm->cells, nullptr);
  EXPECT_FALSE(GameData_Contains(tm->cells));
  EXPECT_EQ(std::vector<uint32_t>(tm->cells, tm->cells + 10),
            (std::vector<uint32_t>{1, 1, 1, 1, 1, 2 | gamedata::TILE_MIRROR, 3, 0, 0, 7}));
}

TEST(LayerDepth, AnyInstanceDepthFallsOnALayerDepth) {
  const struct {
    float depth;
    int32_t layer;
  } cases[] = {{-40.9f, -40}, {99.5f, 99}, {std::nanf(""), 0}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN},
               {INFINITY, INT32_MAX}, {-INFINITY, INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(Layer_DepthOf(c.depth), c.layer) << c.depth;
}

TEST(Tilemap, UnpackTable) {
  auto u32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> packed;
    int32_t count;
    std::vector<uint32_t> cells;
  };
  std::vector<Case> cases;
  {
    Case c{"one repeat of four", {0x83}, 4, {9, 9, 9, 9}};
    u32(c.packed, 9);
    cases.push_back(c);
  }
  {
    Case c{"empty literal then repeat", {0x00, 0x81}, 2, {5, 5}};
    u32(c.packed, 5);
    cases.push_back(c);
  }
  {
    Case c{"literal then repeat", {0x02}, 5, {1, 2, 3, 3, 3}};
    u32(c.packed, 1);
    u32(c.packed, 2);
    c.packed.push_back(0x82);
    u32(c.packed, 3);
    cases.push_back(c);
  }
  {
    Case c{"repeat past the end is cut", {0x85}, 3, {4, 4, 4}};
    u32(c.packed, 4);
    cases.push_back(c);
  }
  {
    Case c{"literal past the end is cut", {0x03}, 2, {6, 7}};
    u32(c.packed, 6);
    u32(c.packed, 7);
    u32(c.packed, 8);
    cases.push_back(c);
  }
  {
    Case c{"empty literal runs in a row", {0x00, 0x00, 0x00, 0x81}, 2, {5, 5}};
    u32(c.packed, 5);
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    std::vector<uint32_t> out(size_t(c.count) + 2, 0xDEADBEEF);
    CaptureConsole console;
    const int32_t written = Tilemap_UnpackCells(c.packed.data(), out.data(), c.count, c.packed.data() + c.packed.size());
    if (std::string(c.name) == "repeat past the end is cut") {
      // The runs describe 6 cells of 3: the runner's console says so.
      EXPECT_EQ(console.text, "size mismatch got 6 expected 3 - sz=-3\n");
    }
    EXPECT_EQ(written, c.count) << c.name;
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + c.count), c.cells) << c.name;
    EXPECT_EQ(out[size_t(c.count)], 0xDEADBEEFu) << c.name;  // nothing written beyond
  }
  // Data that ends early stops without reading past it.
  std::vector<uint8_t> truncated = {0x84, 1, 2};
  std::vector<uint32_t> out(5, 0);
  EXPECT_EQ(Tilemap_UnpackCells(truncated.data(), out.data(), 5, truncated.data() + truncated.size()), 0);

  // What the runs describe, and the bytes they take, without writing: empty
  // literal runs are skipped, however many in a row.
  struct MeasureCase {
    const char* name;
    std::vector<uint8_t> packed;
    int64_t count;
    int64_t described;
    size_t bytes;
  };
  std::vector<uint8_t> zeros(4096, 0);
  const MeasureCase measures[] = {
      {"repeat runs", {0x83, 1, 0, 0, 0, 0x81, 2, 0, 0, 0}, 6, 6, 10},
      {"stops once the count is described", {0x83, 1, 0, 0, 0, 0x81, 2, 0, 0, 0}, 4, 4, 5},
      {"empty run skipped", {0x00, 0x81, 5, 0, 0, 0}, 2, 2, 6},
      {"two empty runs are skipped", {0x81, 5, 0, 0, 0, 0x00, 0x00, 0x81, 5, 0, 0, 0}, 4, 4, 12},
      {"zeros", zeros, 1000000, 0, 4096},
      {"literal longer than the data", {0x02, 1, 0, 0, 0}, 2, 0, 0},
  };
  for (const MeasureCase& m : measures) {
    const PackedCells got = Tilemap_MeasureCells(m.packed.data(), m.packed.data() + m.packed.size(), m.count);
    EXPECT_EQ(got.described, m.described) << m.name;
    EXPECT_EQ(got.bytes, m.bytes) << m.name;
  }

  struct CellCase {
    uint32_t cell;
    bool empty;
    uint32_t index;
  } cells[] = {{0, true, 0}, {TILE_CELL_MIRROR | TILE_CELL_FLIP | TILE_CELL_ROTATE, true, 0},
               {5 | TILE_CELL_ROTATE, false, 5}, {0x7FFFF, false, 0x7FFFF}, {0x80000, true, 0}};
  for (const CellCase& c : cells) {
    EXPECT_EQ(Tile_IsEmpty(c.cell), c.empty) << c.cell;
    EXPECT_EQ(Tile_GetIndex(c.cell), c.index) << c.cell;
  }
  EXPECT_EQ(Tile_SetIndex(0xFFF80001u, 9), 0xFFF80009u);
}

TEST_F(Rooms, LiveRoomLayerLifetimeWithAKeptLayer) {
  // Room 0 starts: a live copy with instances and started elements.
  auto* live = new CRoom();
  live->CopyFrom(Room_Data(0), false, true);
  Room_SetLive(0, live);
  g_RunRoom = live;
  EXPECT_TRUE(g_FirstRoomStarted);
  EXPECT_EQ(live->active.count, 2);
  live->StartAllElements();
  CLayer* instLayer = live->GetLayerFromID(10);
  ASSERT_NE(instLayer, nullptr);
  for (CInstance* i = live->active.head; i != nullptr; i = i->i_roomnext) {
    EXPECT_EQ(i->i_layerid, 10);
    EXPECT_NE(i->i_flags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(i->i_depth, 100.0f);
  }
  // Room data element ids are kept by the copy; the cells are unpacked.
  CLayerElementBase* assetSprite = Room_Data(0)->FindElementByName("sprA");
  EXPECT_EQ(live->FindElementByName("sprA")->id, assetSprite->id);
  auto* tm = static_cast<CLayerTilemapElement*>(live->GetLayerFromID(13)->elementHead);
  EXPECT_EQ(std::vector<uint32_t>(tm->cells, tm->cells + 10),
            (std::vector<uint32_t>{1, 1, 1, 1, 1, 2 | gamedata::TILE_MIRROR, 3, 0, 0, 7}));
  tm->cells[0] = 4;  // the asset does not change
  auto* assetMap = static_cast<CLayerTilemapElement*>(Room_Data(0)->GetLayerFromID(13)->elementHead);
  EXPECT_NE(assetMap->cells, tm->cells);
  EXPECT_EQ(assetMap->cells[0], 1u);

  // A GUI layer made at run time, with an id above every room-data id.
  CLayer* gui = live->CreateLayer(-50, "hud", LAYER_TYPE_GUI);
  EXPECT_EQ(gui->id, 501);  // room 2's data holds layer id 500
  EXPECT_EQ(live->layerHead, gui);  // non-room layers precede room layers
  CLayerSpriteElement* hudSprite = Layer_NewSpriteElement();
  const int32_t hudId = live->AddElementToLayer(gui, hudSprite, true);

  // A depth change moves an instance onto a dynamic layer, and a small change moves
  // the dynamic layer itself.
  CInstance* mover = live->active.head;
  mover->i_depth = 40;
  live->UpdateInstanceDepth(mover);
  CLayer* dyn = live->GetLayerFromID(mover->i_layerid);
  ASSERT_NE(dyn, nullptr);
  EXPECT_TRUE(dyn->dynamic);
  EXPECT_EQ(dyn->depth, 40);
  const int32_t dynId = dyn->id;
  mover->i_depth = 50;
  live->UpdateInstanceDepth(mover);
  EXPECT_EQ(mover->i_layerid, dynId);
  EXPECT_EQ(live->GetLayerDepth(dynId), 50);
  mover->i_depth = 100;
  live->UpdateInstanceDepth(mover);  // too far: back onto... a dynamic layer at 100
  EXPECT_EQ(live->GetLayerFromID(dynId), nullptr);  // emptied dynamic layer deleted
  EXPECT_TRUE(live->GetLayerFromID(mover->i_layerid)->dynamic);
  // A depth beyond the layers' whole-number range lands on the range's end.
  mover->i_depth = 1e20f;
  live->UpdateInstanceDepth(mover);
  EXPECT_EQ(live->GetLayerDepth(mover->i_layerid), INT32_MAX);

  // Scrolling and animation per step.
  CLayer* bgLayer = live->GetLayerFromID(11);
  auto* bg = static_cast<CLayerBackgroundElement*>(bgLayer->elementHead);
  bg->background->imageIndex = 3.0f;
  CBackground* tileset = Background_Put(0, nullptr);
  tileset->frameCount = 4;
  tileset->frameTimeUs = 100000;
  CSprite fourFrames;
  fourFrames.frameCount = 4;
  Sprite_Put(0, &fourFrames, nullptr, false);
  live->StepLayers();
  Sprite_Init();
  EXPECT_EQ(bgLayer->x, 1.5f);
  EXPECT_EQ(bg->background->imageIndex, 1.0f);  // 3 + 2 wraps at the sprite's 4 frames
  Background_ResetTable();

  // Room end: elements stop, the GUI layer is kept; the next room takes it back.
  live->StopAllElements();
  live->DetachKeptLayers();
  EXPECT_EQ(live->GetLayerFromID(gui->id), nullptr);
  EXPECT_EQ(Layer_KeptCount(), 1);
  Room_SetLive(0, nullptr);
  live->Clear();
  delete live;

  auto* next = new CRoom();
  next->CopyFrom(Room_Data(2), false, true);
  g_RunRoom = next;
  next->StartAllElements();
  next->InsertKeptLayers();
  EXPECT_EQ(Layer_KeptCount(), 0);
  EXPECT_EQ(next->GetLayerFromID(501), gui);
  EXPECT_EQ(next->layerHead, gui);
  EXPECT_EQ(next->GetElementFromID(hudId), static_cast<CLayerElementBase*>(hudSprite));
  EXPECT_EQ(next->active.count, 1);
  EXPECT_EQ(next->active.head->i_layerid, 500);
  next->DeleteLayer(gui->id);
  g_RunRoom = nullptr;
  next->Clear();
  delete next;
}

// A kept room entered again starts its elements again: its instances keep the
// depth they had (one a little off its layer's, one on a layer moved since),
// and stay on their layers.
TEST_F(Rooms, ElementsStartedAgainLeaveTheInstancesDepths) {
  auto* live = new CRoom();
  live->CopyFrom(Room_Data(0), false, true);
  Room_SetLive(0, live);
  g_RunRoom = live;
  live->StartAllElements();
  CInstance* first = live->active.head;
  ASSERT_NE(first, nullptr);
  CInstance* second = first->i_roomnext;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->i_depth, 100.0f) << "room start: the layer's depth";
  first->i_depth = 100.5f;  // still the layer's whole depth: it stays there
  live->UpdateInstanceDepth(first);
  ASSERT_EQ(first->i_layerid, 10);
  live->SetLayerDepth(10, 300, false);
  second->i_depth = 250;
  live->StopAllElements();
  live->StartAllElements();
  EXPECT_EQ(first->i_depth, 100.5f);
  EXPECT_EQ(second->i_depth, 250.0f);
  for (CInstance* i : {first, second}) {
    EXPECT_EQ(i->i_layerid, 10);
    EXPECT_NE(i->i_flags & INSTANCE_FLAG_ON_LAYER, 0u);
  }
  g_RunRoom = nullptr;
  Room_SetLive(0, nullptr);
  live->Clear();
  delete live;
}

namespace {
uint32_t ReadU32(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void WriteU32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
// The file offset of room `index`'s record.
size_t RoomRecordAt(const Bytes& file, uint32_t index) {
  for (const orvbuild::ChunkInfo& c : orvbuild::ListChunks(file)) {
    if (c.tag == gamedata::TAG_ROOM) return ReadU32(file, c.offset + 8 + 4 + 4 * index);
  }
  return 0;
}
}  // namespace

// A room record that raises while it is read (a legacy background or tile list
// that is not empty: a damaged file for this runner) leaves no half-made room:
// the slot stays empty, the chunk is reported damaged, and nothing leaks.
TEST_F(Rooms, ARecordThatRaisesWhileReadLeavesNoHalfMadeRoom) {
  const size_t record = RoomRecordAt(m_file, 0);
  ASSERT_NE(record, 0u);
  const uint32_t instances = ReadU32(m_file, record + 48);  // a list that is not empty
  for (const size_t field : {size_t(40), size_t(52)}) {
    SCOPED_TRACE(field == 40 ? "backgrounds" : "tiles");
    Bytes damaged = m_file;
    WriteU32(damaged, record + field, instances);
    for (const orvbuild::ChunkInfo& c : orvbuild::ListChunks(damaged)) {
      if (c.tag != gamedata::TAG_ROOM) continue;
      Room_Init();
      CaptureConsole console;
      const std::string raised = RaisedErrorOf(
          [&] { ROOM_Load(damaged.data() + c.offset + 8, c.length, damaged.data(), damaged.size()); });
      EXPECT_EQ(raised, field == 40 ? "Background found" : "Room tiles found\n");
      EXPECT_NE(console.text.find("Damaged game data: chunk ROOM"), std::string::npos) << console.text;
    }
    EXPECT_EQ(Room_Data(0), nullptr);
    EXPECT_STREQ(Room_Name(0), "<undefined>");
  }
  LoadRooms();  // the fixture's rooms again
}

// An instance entry whose scale or angle is no number or infinite is damage:
// it is not read (the room would raise as it made the instance), the rest are.
TEST_F(Rooms, AnInstanceEntryWithoutAFiniteScaleOrAngleIsNotRead) {
  const size_t record = RoomRecordAt(m_file, 0);
  const uint32_t list = ReadU32(m_file, record + 48);
  const size_t entry = ReadU32(m_file, list + 4);  // the first entry's record
  const struct {
    size_t field;
    float value;
  } cases[] = {{20, NAN}, {24, INFINITY}, {40, NAN}, {40, -INFINITY}};  // xscale, yscale, angle
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + std::to_string(c.value));
    Bytes damaged = m_file;
    uint32_t bits;
    std::memcpy(&bits, &c.value, 4);
    WriteU32(damaged, entry + c.field, bits);
    for (const orvbuild::ChunkInfo& chunk : orvbuild::ListChunks(damaged)) {
      if (chunk.tag != gamedata::TAG_ROOM) continue;
      Room_Init();
      CaptureConsole console;
      ASSERT_TRUE(ROOM_Load(damaged.data() + chunk.offset + 8, chunk.length, damaged.data(), damaged.size()));
      EXPECT_NE(console.text.find("Damaged game data: chunk ROOM"), std::string::npos) << console.text;
    }
    ASSERT_NE(Room_Data(0), nullptr);
    ASSERT_NE(Room_Data(0)->instanceEntries, nullptr);
    ASSERT_EQ(Room_Data(0)->instanceEntries->count, 1);
    EXPECT_EQ(Room_Data(0)->instanceEntries->entries[0]->x, 48);
  }
  LoadRooms();
}

// A room whose instance raises while the room makes it (an entry's NaN angle,
// as a room added at run time may hold) keeps no half-made instance: the table
// of collected objects is as before.
TEST_F(Rooms, AnInstanceThatRaisesWhileTheRoomMakesItIsDeleted) {
  CRoom* asset = Room_Data(0);
  asset->instanceEntries->entries[1]->angle = NAN;
  const auto instances = [] {
    int32_t n = 0;
    for (int32_t i = 0; i < GCObjectTable_Capacity(); ++i) {
      const QkObjectBase* o = GCObjectTable_Get(i);
      n += o != nullptr && o->m_objectKind == OBJECT_KIND_INSTANCE ? 1 : 0;
    }
    return n;
  };
  const int32_t before = instances();
  auto* live = new CRoom();
  const std::string raised = RaisedErrorOf([&] { live->CopyFrom(asset, false, true); });
  EXPECT_EQ(raised, "Attempting to set image angle to NaN");
  EXPECT_EQ(live->active.count, 1) << "the first entry's instance is the room's";
  EXPECT_EQ(instances(), before + 1);
  live->Clear();
  delete live;
  asset->instanceEntries->entries[1]->angle = 0;
}

TEST_F(Rooms, AddDuplicateAndInstanceEntries) {
  const int32_t k = Room_Add();
  EXPECT_EQ(k, 3);
  EXPECT_STREQ(Room_Name(k), "__newroom3");
  EXPECT_EQ(Room_Data(k)->width, 640);
  EXPECT_EQ(Room_Duplicate(1), -1);
  const int32_t d = Room_Duplicate(0);
  EXPECT_EQ(d, 4);
  ASSERT_NE(Room_Data(d)->instanceEntries, nullptr);
  EXPECT_EQ(Room_Data(d)->instanceEntries->count, 2);
  EXPECT_EQ(Room_Data(d)->GetLayerCount(), 4);
  Instance_SetIdCounter(200000);
  EXPECT_EQ(Room_Data(k)->AddInstanceEntry(0, 3, 4), 200001);
  EXPECT_EQ(Room_Data(k)->instanceEntries->entries[0]->colour, 0xFFFFFFFFu);
  EXPECT_TRUE(Room_Assign(2, 0));
  EXPECT_EQ(Room_Data(2)->width, 320);
  EXPECT_FALSE(Room_Assign(1, 0));
}

// Names, texts and cells of layers and elements belong to their records: they
// outlive the game data they were read from, and freeing them never frees (or
// reads) that data, whatever block the loader remembers at that time.
TEST_F(Rooms, NamesAndCellsOutliveTheGameDataTheyWereReadFrom) {
  auto* live = new CRoom();
  live->CopyFrom(Room_Data(0), false, false);
  Room_SetLive(0, live);
  GameData_ForgetTables();
  std::fill(m_file.begin(), m_file.end(), uint8_t{0xA5});
  Bytes().swap(m_file);  // the data block is gone
  for (CRoom* room : {Room_Data(0), live}) {
    EXPECT_STREQ(room->GetLayerFromID(10)->name, "Instances");
    auto* sprite = static_cast<CLayerSpriteElement*>(room->FindElementByName("sprA"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(sprite->name, "sprA");
    auto* map = static_cast<CLayerTilemapElement*>(room->GetLayerFromID(13)->elementHead);
    EXPECT_EQ(map->cells[6], 3u);
  }
  // TearDown frees both through the rooms' shutdown.
}

// The rooms' shutdown frees every room the game made: assets, live rooms and the
// assets room_assign replaced, which live rooms may still have shared.
TEST_F(Rooms, TheRoomsShutdownFreesAssignedAndLiveRoomsToo) {
  auto game = [] {
    auto* live = new CRoom();
    live->CopyFrom(Room_Data(0), false, false);
    Room_SetLive(0, live);
    ASSERT_TRUE(Room_Assign(2, 0));
    ASSERT_TRUE(Room_Assign(2, 0));
    Room_FreeAll();
    // The code table the room records added to belongs to the scripts' shutdown,
    // the cameras of their views to the cameras'.
    Code_FreeTable();
    g_CameraManager->Reset();
  };
  // Once through, so that what lives for the process (pools, table capacity) exists.
  game();
  const int64_t empty = MemoryManager::GetBytesInUse();
  LoadRooms();
  game();
  EXPECT_EQ(Room_Count(), 0);
  EXPECT_EQ(Room_GetLive(0), nullptr);
  EXPECT_EQ(MemoryManager::GetBytesInUse(), empty);
}

// ---- damaged room data --------------------------------------------------------

// The ROOM chunk of a file, for readers called on their own.
struct RoomChunk {
  Bytes file;
  orvbuild::ChunkInfo chunk{};
  const uint8_t* Data() const { return file.data() + chunk.offset + 8; }
};
RoomChunk FindRoomChunk(Bytes file) {
  RoomChunk r{std::move(file)};
  for (const orvbuild::ChunkInfo& c : orvbuild::ListChunks(r.file)) {
    if (c.tag == gamedata::TAG_ROOM) r.chunk = c;
  }
  return r;
}

class DamagedRooms : public ::testing::Test {
 protected:
  void TearDown() override {
    // The rooms' own shutdown and reset between games.
    Room_FreeAll();
    Room_ResetBetweenGames();
    GameData_ForgetTables();
    GameHeader_Free();  // the pre-scan's header points into the test's file
  }
};

// The records of the rooms lie in the chunk: a chunk cut to its room table reads
// no room, whatever block the loader remembers (here none).
TEST_F(DamagedRooms, RoomRecordsOutsideTheChunkAreRefused) {
  RoomChunk r = FindRoomChunk(BuildGame());
  GameData_ForgetTables();
  const uint32_t tableOnly = 4 + 4 * 3;
  ASSERT_TRUE(ROOM_Load(r.Data(), tableOnly, r.file.data(), r.file.size()));
  EXPECT_EQ(Room_Count(), 3);
  EXPECT_EQ(Room_CountDefined(), 0);
}

// Room records naming one long text as name and caption: read as trusted, a few
// kilobytes copy it for each room.
TEST_F(DamagedRooms, RoomsNamingOneLongTextDoNotCopyItForEach) {
  constexpr uint32_t N = 256, kLongText = 64 * 1024, kRecord = 100;
  const uint32_t chunk = 16, text = chunk + 4 + 4 * N, records = text + kLongText + 4;
  Bytes block(records + N * kRecord, 0);
  auto put = [&](uint32_t at, uint32_t v) { std::memcpy(block.data() + at, &v, 4); };
  std::memset(block.data() + text, 'r', kLongText + 3);
  put(chunk, N);
  for (uint32_t i = 0; i < N; ++i) {
    put(chunk + 4 + 4 * i, records + i * kRecord);
    put(records + i * kRecord, text);      // name
    put(records + i * kRecord + 4, text);  // caption
  }
  const int64_t before = MemoryManager::GetBytesInUse();
  ASSERT_TRUE(ROOM_Load(block.data() + chunk, uint32_t(block.size() - chunk), block.data(), block.size()));
  const int64_t used = MemoryManager::GetBytesInUse() - before;
  int64_t named = 0;
  for (uint32_t i = 0; i < N; ++i) {
    named += Room_Data(int32_t(i)) != nullptr && Room_Data(int32_t(i))->name != nullptr &&
             std::strlen(Room_Data(int32_t(i))->name) > 1000;
  }
  EXPECT_GE(named, 1);
  EXPECT_LE(named, 2 * int64_t(block.size()) / kLongText);
  EXPECT_LT(used, int64_t(64) * int64_t(block.size()));
}

// Float fields of a room record may hold any bits: the gravity that becomes a
// whole number is NaN-safe and kept in range.
TEST_F(DamagedRooms, GravityOfAnyBitsBecomesAWholeNumberInRange) {
  RoomChunk r = FindRoomChunk(BuildGame());
  uint32_t record = 0;
  std::memcpy(&record, r.Data() + 4, 4);
  const float nan = std::numeric_limits<float>::quiet_NaN(), huge = 1e30f;
  std::memcpy(r.file.data() + record + 80, &nan, 4);
  std::memcpy(r.file.data() + record + 84, &huge, 4);
  ASSERT_TRUE(LoadGameData_PreScan(r.file.data(), r.file.size()));
  ASSERT_TRUE(ROOM_Load(r.Data(), r.chunk.length, r.file.data(), r.file.size()));
  ASSERT_NE(Room_Data(0), nullptr);
  EXPECT_EQ(Room_Data(0)->gravityX, 0);
  EXPECT_EQ(Room_Data(0)->gravityY, INT32_MAX);
}

// A tilemap whose width x height its packed cells cannot fill has no cells: its
// size is not taken on trust, neither by the asset nor by a live copy of it.
TEST_F(DamagedRooms, ATilemapLargerThanItsDataHasNoCells) {
  RoomChunk r = FindRoomChunk(BuildGame());
  // The 5 x 2 tilemap's header {tileset 0, width 5, height 2} becomes 16000 x 16000.
  const int32_t header[3] = {0, 5, 2};
  uint8_t* begin = r.file.data() + r.chunk.offset + 8;
  uint8_t* found = std::search(begin, begin + r.chunk.length, reinterpret_cast<const uint8_t*>(header),
                               reinterpret_cast<const uint8_t*>(header) + sizeof header);
  ASSERT_NE(found, begin + r.chunk.length);
  const int32_t huge[2] = {16000, 16000};
  std::memcpy(found + 4, huge, sizeof huge);
  ASSERT_TRUE(LoadGameData_PreScan(r.file.data(), r.file.size()));
  const int64_t before = MemoryManager::GetBytesInUse();
  ASSERT_TRUE(ROOM_Load(r.Data(), r.chunk.length, r.file.data(), r.file.size()));
  auto* asset = static_cast<CLayerTilemapElement*>(Room_Data(0)->GetLayerFromID(13)->elementHead);
  EXPECT_EQ(asset->cells, nullptr);
  EXPECT_EQ(asset->width, 0);
  auto* live = new CRoom();
  live->CopyFrom(Room_Data(0), false, false);
  Room_SetLive(0, live);
  auto* copy = static_cast<CLayerTilemapElement*>(live->GetLayerFromID(13)->elementHead);
  EXPECT_EQ(copy->cells, nullptr);
  EXPECT_LT(MemoryManager::GetBytesInUse() - before, int64_t(16) << 20);
}

}  // namespace
