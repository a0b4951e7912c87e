// Room drawing end to end on the live device (these tests need the window, so
// they live with the graphics tests): rooms made with the builder are started and
// drawn with Room_Draw, and the window is read back. Background colours, tilemaps
// with mirrored, flipped and rotated cells, views through cameras, the order of
// the draw passes, the GUI pass and the surface-stack check; also the camera
// cache and the GUI space transform, and the layers left undrawn under a cover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "gfx_test_support.h"
#include "runtime/debug/overlay/debug_overlay.h"
#include "runtime/gfx/camera.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/effect_instance.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture_chunks.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/view_camera.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/run/frame.h"
#include "runtime/run/gui_space.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/element_draw.h"
#include "runtime/run/layer.h"
#include "runtime/run/layer_effect_step.h"
#include "runtime/run/room.h"
#include "runtime/run/room_draw.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/tilemap_draw.h"
#include "runtime/run/runner_data.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/world/background.h"
#include "runtime/world/object_lists.h"
#include "support/loaded_game.h"
#include "support/raised_error.h"
#include "tools/builder/builder.h"

using gfxtest::Pixel;

namespace {

// Draw events of obj_a by number; each row records "<number>:<instance id>".
constexpr int kDrawNumbers[] = {0, 64, 72, 73, 74, 75, 76, 77};
constexpr int kRowCount = int(sizeof kDrawNumbers / sizeof kDrawNumbers[0]);

struct DrawTrace {
  std::vector<std::string> lines;
  std::map<int, std::function<void(CInstance*)>> actions;  // by event number
};
DrawTrace& Trace() {
  static DrawTrace t;
  return t;
}

template <int Row>
void DrawFn(CInstance* self, CInstance*) {
  const int number = kDrawNumbers[Row];
  Trace().lines.push_back(std::to_string(number) + ":" + std::to_string(self->i_id));
  auto it = Trace().actions.find(number);
  if (it != Trace().actions.end()) it->second(self);
}

template <int... Rows>
std::vector<ScriptTableRow> MakeRows(std::integer_sequence<int, Rows...>) {
  static const std::string names[] = {("kwl_Object_obj_a_Draw_" + std::to_string(kDrawNumbers[Rows]))...};
  return {KwlRow(names[Rows].c_str(), DrawFn<Rows>, nullptr)...};
}

const CompiledCodeModule* RoomDrawModule() {
  static std::vector<ScriptTableRow> rows = MakeRows(std::make_integer_sequence<int, kRowCount>());
  static CompiledCodeModule module = {nullptr, 0, 0, 0, kRowCount, nullptr, nullptr, rows.data(), nullptr};
  return &module;
}

// RGBA of a tile image quadrant colour, and the same as read from the window.
constexpr uint32_t kRoomRed = 0xFF0000FFu, kRoomGreen = 0x00FF00FFu, kRoomBlue = 0x0000FFFFu, kRoomWhite = 0xFFFFFFFFu;
uint32_t WindowRGBA(int x, int y) {
  const uint32_t p = Pixel(x, y);
  return (uint32_t(gfxtest::Channel(p, 0)) << 24) | (uint32_t(gfxtest::Channel(p, 1)) << 16) |
         (uint32_t(gfxtest::Channel(p, 2)) << 8) | 0xFFu;
}

class RoomDrawTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    Trace() = DrawTrace{};
    g_CommandLine.codeExecution = true;
    gfxtest::PrepareRoomRun();
    CompiledCode_SetModule(RoomDrawModule());
  }

  void TearDown() override {
    if (m_game.loaded) {
      Trace().actions.clear();
      while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
      m_game.Unload();
    }
    CompiledCode_SetModule(nullptr);
    gfxtest::ForgetRoomRun();
    g_ApplicationSurfaceEnabled = true;
    GuiDisplay_Reset();
    Trace() = DrawTrace{};
    GLTest::TearDown();
  }

  // A game whose obj_a has every draw event, and room 0 as given.
  orvbuild::GameFileBuilder Game() {
    orvbuild::GameFileBuilder b;
    b.header().project = "RoomDraw";
    b.header().window_width = gfxtest::kWidth;
    b.header().window_height = gfxtest::kHeight;
    for (int r = 0; r < kRowCount; ++r) b.add_code("kwl_Object_obj_a_Draw_" + std::to_string(kDrawNumbers[r]));
    orvbuild::Object& a = b.add_object(0, "obj_a");
    for (int r = 0; r < kRowCount; ++r) a.on(gamedata::EV_DRAW, kDrawNumbers[r], r);
    return b;
  }

  void Start(const orvbuild::GameFileBuilder& b) {
    ASSERT_TRUE(m_game.Load(b.build()));
    ASSERT_TRUE(m_game.Start());
  }

  void Draw() {
    Trace().lines.clear();
    Room_Draw();
    Graphics::Flush();
  }

  LoadedGame m_game;
};

TEST_F(RoomDrawTest, ABackgroundWithoutASpriteFillsTheWindowWithItsColour) {
  orvbuild::GameFileBuilder b = Game();
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  orvbuild::Layer& bg = r.add_layer("Background", 1, gamedata::LAYER_BACKGROUND, 100);
  bg.bg_colour = 0xFF00C080u;  // opaque, red 0x80, green 0xC0
  Start(b);
  Draw();
  for (auto [x, y] : {std::pair{0, 0}, {gfxtest::kWidth - 1, gfxtest::kHeight - 1}, {160, 120}}) {
    EXPECT_EQ(WindowRGBA(x, y), 0x80C000FFu) << x << "," << y;
  }
  EXPECT_TRUE(g_ApplicationSurfaceInUse);
  EXPECT_GE(g_ApplicationSurface, 0);
  EXPECT_EQ(GR_Surface_StackDepth(), 0);
}

TEST_F(RoomDrawTest, TilemapCellsAreMirroredFlippedAndRotated) {
  orvbuild::GameFileBuilder b = Game();
  // Tile 1: four coloured quadrants (tile 0 is the empty tile).
  orvbuild::Tileset& ts = b.add_tileset(0, "ts_quad", 16, 16, 2, 2);
  orvbuild::Image img(32, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 16; x < 32; ++x) {
      const bool right = x >= 24, bottom = y >= 8;
      img.set(x, y, bottom ? (right ? kRoomWhite : kRoomBlue) : (right ? kRoomGreen : kRoomRed));
    }
  }
  ts.image = img;
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  orvbuild::Layer& tiles = r.add_layer("Tiles", 1, gamedata::LAYER_TILEMAP, 0);
  tiles.tileset = 0;
  tiles.map_width = 6;
  tiles.map_height = 1;
  tiles.cells = {1, 1 | gamedata::TILE_MIRROR, 1 | gamedata::TILE_FLIP, 1 | gamedata::TILE_ROTATE,
                 1 | gamedata::TILE_MIRROR | gamedata::TILE_FLIP | gamedata::TILE_ROTATE, 0};
  Start(b);
  Draw();
  struct Case {
    const char* what;
    uint32_t tl, tr, bl, br;
  };
  const Case cases[] = {
      {"plain", kRoomRed, kRoomGreen, kRoomBlue, kRoomWhite},
      {"mirrored", kRoomGreen, kRoomRed, kRoomWhite, kRoomBlue},
      {"flipped", kRoomBlue, kRoomWhite, kRoomRed, kRoomGreen},
      {"rotated clockwise: the left column becomes the top row, read bottom to top", kRoomBlue, kRoomRed, kRoomWhite, kRoomGreen},
      {"mirrored and flipped, then rotated", kRoomGreen, kRoomWhite, kRoomRed, kRoomBlue},
  };
  for (int cell = 0; cell < 5; ++cell) {
    const Case& c = cases[cell];
    const int x = cell * 16;
    EXPECT_EQ(WindowRGBA(x + 4, 4), c.tl) << c.what;
    EXPECT_EQ(WindowRGBA(x + 12, 4), c.tr) << c.what;
    EXPECT_EQ(WindowRGBA(x + 4, 12), c.bl) << c.what;
    EXPECT_EQ(WindowRGBA(x + 12, 12), c.br) << c.what;
  }
  // The empty cell and beyond the map: nothing drawn.
  EXPECT_EQ(WindowRGBA(5 * 16 + 8, 8), 0x000000FFu);
  EXPECT_EQ(WindowRGBA(8, 30), 0x000000FFu);
}

// Culling a tilemap to a view that is far away, endless or no number at all
// gives a defined cell range; with the view at the map the map is drawn.
TEST_F(RoomDrawTest, TilemapCullingTakesAnyView) {
  orvbuild::GameFileBuilder b = Game();
  orvbuild::Tileset& ts = b.add_tileset(0, "ts_red", 16, 16, 2, 2);
  orvbuild::Image img(32, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) img.set(x, y, kRoomRed);
  ts.image = img;
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  orvbuild::Layer& tiles = r.add_layer("Tiles", 1, gamedata::LAYER_TILEMAP, 0);
  tiles.tileset = 0;
  tiles.map_width = 2;
  tiles.map_height = 1;
  tiles.cells = {1, 1};
  Start(b);
  CLayer* layer = g_RunRoom->GetLayerFromName("Tiles");
  ASSERT_NE(layer, nullptr);
  const CLayerTilemapElement* map = nullptr;
  for (const CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next)
    if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_TILEMAP) map = static_cast<const CLayerTilemapElement*>(e);
  ASSERT_NE(map, nullptr);
  const bool culling = GR_SpriteCulling();
  GR_SetSpriteCulling(true);
  const float nan = std::nanf(""), inf = INFINITY;
  const float areas[][4] = {{nan, nan, nan, nan}, {-1e30f, -1e30f, 1e30f, 1e30f}, {1e30f, 1e30f, 2e30f, 2e30f},
                            {-inf, -inf, inf, inf}, {0, 0, 64, 64}};
  for (const auto& area : areas) Tilemap_Draw(area, layer, map, 0, 0, 0);
  Graphics::Flush();
  GR_SetSpriteCulling(culling);
  EXPECT_EQ(WindowRGBA(8, 8), kRoomRed);
}

// A background's colour, a tilemap and a single tile that get no room in the
// vertex batch (its block cannot grow: memory exhausted, the error swallowed)
// draw nothing and write nowhere; once memory is there again they draw.
TEST_F(RoomDrawTest, RoomElementsThatGetNoRoomInTheBatchDrawNothing) {
  orvbuild::GameFileBuilder b = Game();
  orvbuild::Tileset& ts = b.add_tileset(0, "ts_red", 16, 16, 2, 2);
  orvbuild::Image img(32, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) img.set(x, y, kRoomRed);
  ts.image = img;
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  orvbuild::Layer& tiles = r.add_layer("Tiles", 1, gamedata::LAYER_TILEMAP, 0);
  tiles.tileset = 0;
  tiles.map_width = 2;
  tiles.map_height = 1;
  tiles.cells = {1, 1};
  r.add_layer("Background", 2, gamedata::LAYER_BACKGROUND, 100).bg_colour = 0xFF0000FFu;
  Start(b);
  CLayer* tileLayer = g_RunRoom->GetLayerFromName("Tiles");
  CLayer* backLayer = g_RunRoom->GetLayerFromName("Background");
  ASSERT_TRUE(tileLayer != nullptr && backLayer != nullptr);
  const CLayerTilemapElement* map = nullptr;
  CLayerBackgroundElement* back = nullptr;
  for (const CLayerElementBase* e = tileLayer->elementHead; e != nullptr; e = e->next)
    if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_TILEMAP) map = static_cast<const CLayerTilemapElement*>(e);
  for (CLayerElementBase* e = backLayer->elementHead; e != nullptr; e = e->next)
    if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_BACKGROUND) back = static_cast<CLayerBackgroundElement*>(e);
  ASSERT_TRUE(map != nullptr && back != nullptr);
  const float area[4] = {0, 0, float(gfxtest::kWidth), float(gfxtest::kHeight)};
  Shader plain;  // draws in the vertex colour: the colour fill goes textured under it
  plain.sources[2] =
      "#version 120\nattribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 in_TextureCoord;\n"
      "uniform mat4 kw_Matrices[5];\nvarying vec4 v_vColour;\n"
      "void main() { gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0); v_vColour = in_Colour; }\n";
  plain.sources[3] = "#version 120\nvarying vec4 v_vColour;\nvoid main() { gl_FragColor = v_vColour; }\n";
  ASSERT_TRUE(Shader_LoadStandardUniforms(&plain));
  const struct Case {
    const char* what;
    bool shader;
    std::function<void()> draw;
  } cases[] = {
      {"a background's colour", false, [&] { Layer_DrawBackground(area, backLayer, back); }},
      {"a background's colour under a shader", true, [&] { Layer_DrawBackground(area, backLayer, back); }},
      {"a tilemap", false, [&] { Tilemap_Draw(area, tileLayer, map, 0, 0, 0); }},
      {"a tile", false, [&] { Tilemap_DrawTileValue(area, Background_Get(0), 1, 0, 0, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.shader) {
      Shader_Request(&plain);
      Shader_Apply();
    }
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    Graphics::Flush();
    Graphics::ReleaseBatchBlock();
    const bool swallow = g_CodeErrorSwallow;
    g_CodeErrorSwallow = true;  // the failed growth is reported as an error
    MemoryManager::FailAllocation(0);
    c.draw();
    MemoryManager::FailAllocation(-1);
    g_CodeErrorSwallow = swallow;
    EXPECT_EQ(Graphics::BatchCount(), 0);
    Graphics::Flush();
    EXPECT_EQ(WindowRGBA(8, 8), 0x000000FFu);
    c.draw();
    Graphics::Flush();
    EXPECT_EQ(WindowRGBA(8, 8), kRoomRed) << "drawn once the block can grow";
    Shader_Request(nullptr);
    Shader_Apply();
  }
}

TEST_F(RoomDrawTest, EveryPassRunsInItsOrderAndLayersFromDeepestToNearest) {
  orvbuild::GameFileBuilder b = Game();
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  r.place(0, 10, 10).layer = "Near";  // 100001
  r.place(0, 20, 20).layer = "Far";   // 100002
  r.place(0, 30, 30).layer = "Mid";   // 100003
  r.add_layer("Near", 1, gamedata::LAYER_INSTANCES, -100);
  r.add_layer("Far", 2, gamedata::LAYER_INSTANCES, 100);
  r.add_layer("Mid", 3, gamedata::LAYER_INSTANCES, 0);
  Start(b);
  Draw();
  const std::vector<std::string> expected = {
      "76:100002", "76:100003", "76:100001",  // pre-draw
      "72:100002", "72:100003", "72:100001",  // draw begin
      "0:100002",  "0:100003",  "0:100001",   // draw, deepest layer first
      "73:100002", "73:100003", "73:100001",  // draw end
      "77:100002", "77:100003", "77:100001",  // post-draw
      "74:100002", "74:100003", "74:100001",  // GUI begin
      "64:100002", "64:100003", "64:100001",  // GUI
      "75:100002", "75:100003", "75:100001",  // GUI end
  };
  EXPECT_EQ(Trace().lines, expected);
}

// What the pre-draw and post-draw events queue (here a depth change) is applied
// right after their pass, as after every other pass: the next pass meets the
// instance on its new layer.
TEST_F(RoomDrawTest, ChangesQueuedInPreDrawAndPostDrawApplyBeforeTheNextPass) {
  orvbuild::GameFileBuilder b = Game();
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  r.place(0, 10, 10).layer = "Near";  // 100001
  r.place(0, 20, 20).layer = "Far";   // 100002
  r.add_layer("Near", 1, gamedata::LAYER_INSTANCES, -100);
  r.add_layer("Far", 2, gamedata::LAYER_INSTANCES, 100);
  Start(b);
  const auto moveTo = [](float depth) {
    return [depth](CInstance* self) {
      if (self->i_id != 100001) return;
      self->i_depth = depth;
      Run_AddDepthChanged(self);
    };
  };
  Trace().actions[76] = moveTo(200);   // behind Far
  Trace().actions[77] = moveTo(-200);  // in front again
  Draw();
  const std::vector<std::string> expected = {
      "76:100002", "76:100001",  // pre-draw
      "72:100001", "72:100002",  // draw begin: moved behind
      "0:100001",  "0:100002",   "73:100001", "73:100002",
      "77:100001", "77:100002",  // post-draw
      "74:100002", "74:100001",  // GUI begin: in front again
      "64:100002", "64:100001", "75:100002", "75:100001",
  };
  EXPECT_EQ(Trace().lines, expected);
}

TEST_F(RoomDrawTest, DrawingFollowsTheViewsCameraAndTheGuiPassTheWindow) {
  orvbuild::GameFileBuilder b = Game();
  orvbuild::Room& r = b.add_room(0, "room0", 1000, 800);
  r.place(0, 0, 0);
  orvbuild::View& v = r.add_view();
  v.x = 100;
  v.y = 50;
  v.width = 160;
  v.height = 120;
  v.port_width = gfxtest::kWidth;
  v.port_height = gfxtest::kHeight;
  Start(b);
  // The view's camera shows room (100, 50)-(260, 170) at twice its size.
  CCamera* camera = g_CameraManager->CreateCamera();
  camera->SetViewX(100);
  camera->SetViewY(50);
  camera->SetViewWidth(160);
  camera->SetViewHeight(120);
  camera->BuildMatricesFromView();
  g_RunRoom->views[0]->cameraId = camera->GetID();
  Trace().actions[0] = [](CInstance*) {
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_Rectangle(false, 100, 50, 120, 70);  // the view's top-left corner
  };
  Trace().actions[64] = [](CInstance*) {
    GR_Draw_SetColour(0x00FF00);
    GR_Draw_Rectangle(false, 300, 220, 310, 230);  // GUI space: the window's pixels here
  };
  Draw();
  EXPECT_EQ(WindowRGBA(2, 2), kRoomRed);
  EXPECT_EQ(WindowRGBA(38, 38), kRoomRed);
  EXPECT_EQ(WindowRGBA(42, 42), 0x000000FFu);
  EXPECT_EQ(WindowRGBA(305, 225), kRoomGreen);
  EXPECT_EQ(g_RoomViewCurrent, 0);
  g_CameraManager->DestroyCamera(camera->GetID());
}

TEST_F(RoomDrawTest, ASurfaceLeftOnTheStackIsReportedAtTheEndOfTheFrame) {
  orvbuild::GameFileBuilder b = Game();
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  r.place(0, 0, 0);
  Start(b);
  const int32_t s = GR_Surface_Create(8, 8, -1, 6);
  Trace().actions[0] = [s](CInstance*) { GR_Surface_SetTarget(0, s, -1); };
  EXPECT_EQ(RaisedErrorOf([this] { Draw(); }),
            "Unbalanced surface stack. You MUST use surface_reset_target() for each set. {1}\n");
  while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
  GR_Surface_Free(s, true);
}

TEST_F(RoomDrawTest, WithTheApplicationSurfaceOffTheRoomDrawsStraightToTheWindow) {
  orvbuild::GameFileBuilder b = Game();
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  orvbuild::Layer& bg = r.add_layer("Background", 1, gamedata::LAYER_BACKGROUND, 100);
  bg.bg_colour = 0xFFFF0000u;  // blue
  Start(b);
  Draw();
  const int32_t surface = g_ApplicationSurface;
  g_ApplicationSurfaceEnabled = false;
  Draw();
  EXPECT_FALSE(GR_Surface_Exists(surface));
  EXPECT_EQ(g_ApplicationSurface, kNoApplicationSurface);
  EXPECT_FALSE(g_ApplicationSurfaceInUse);
  EXPECT_EQ(WindowRGBA(100, 100), kRoomBlue);
  // Enabled again: a new surface, and the frame reaches the window through it.
  g_ApplicationSurfaceEnabled = true;
  gfxtest::ResetDeviceForTest();
  Draw();
  EXPECT_TRUE(g_ApplicationSurfaceInUse);
  EXPECT_TRUE(GR_Surface_Exists(g_ApplicationSurface));
  EXPECT_EQ(WindowRGBA(100, 100), kRoomBlue);
}

// A game that turns automatic drawing of the application surface off draws it
// itself in Post Draw, naming it by the builtin variable: the room must reach
// the window through the surface that variable names.
TEST_F(RoomDrawTest, PostDrawPutsTheApplicationSurfaceTheVariableNamesOnTheWindow) {
  builtin_test::SetUpBuiltins();
  orvbuild::GameFileBuilder b = Game();
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  r.add_layer("Background", 1, gamedata::LAYER_BACKGROUND, 100).bg_colour = 0xFFFF0000u;  // blue
  r.add_layer("Instances", 2, gamedata::LAYER_INSTANCES, 0);
  r.place(0, 0, 0).layer = "Instances";
  Start(b);
  builtin_test::Call("application_surface_draw_enable", {script_test::Bool(false)});
  bool exists = false;
  Trace().actions[77] = [&exists](CInstance*) {
    RValue surface;
    RValue_SetUndefined(&surface);
    ASSERT_TRUE(Variable_GetBuiltIn(nullptr, BuiltinVariable_Find("application_surface"), INT_MIN, &surface));
    exists = builtin_test::Call("surface_exists", {surface})->real == 1;
    builtin_test::Call("draw_surface", {surface, script_test::Real(0), script_test::Real(0)});
  };
  Draw();
  EXPECT_TRUE(exists);
  EXPECT_EQ(WindowRGBA(100, 100), kRoomBlue);
  EXPECT_EQ(WindowRGBA(gfxtest::kWidth - 1, gfxtest::kHeight - 1), kRoomBlue);
  builtin_test::Call("application_surface_draw_enable", {script_test::Bool(true)});
}

// fps_real reads the rate of the frames the device has ended.
TEST_F(RoomDrawTest, FpsRealReadsTheRateOfTheLastFrame) {
  orvbuild::GameFileBuilder b = Game();
  b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  Start(b);
  DebugOverlay_Install();
  for (int i = 0; i < 2; ++i) Run_Frame();
  RValue rate;
  RValue_SetUndefined(&rate);
  ASSERT_TRUE(Variable_GetBuiltIn(nullptr, BuiltinVariable_Find("fps_real"), INT_MIN, &rate));
  EXPECT_EQ(RValue_Kind(&rate), VALUE_REAL);
  EXPECT_GT(rate.real, 0.0);
  EXPECT_TRUE(std::isfinite(rate.real));
}

// The application surface reaches the window by a plain copy when that is what
// the draw would do, by the processor's copy of each texel into its square of
// pixels when the draw stretches it a whole number of times with nearest texels
// (on the software rasteriser), and by the textured draw otherwise; the window
// must look the same either way: rows the right way up, blending off (a
// half-covered pixel shows the surface's own colour, not a mix with the
// window's), write masks and filtered stretching honoured by falling back to
// the draw.
TEST_F(RoomDrawTest, TheApplicationSurfaceReachesTheWindowTheSameByCopyAndByDraw) {
  constexpr int W = gfxtest::kWidth, H = gfxtest::kHeight;
  struct Case {
    const char* what;
    uint32_t writeMask;  // colour write enable during the post-draw pass
    int32_t surfaceWidth, surfaceHeight;
    bool copied;
    bool linear = false;  // filtering during the pass
  };
  const Case cases[] = {
      {"same size, every channel written", 0xF, W, H, true},
      {"red not written: the window keeps its clear colour's red", 0xE, W, H, false},
      {"half-size surface: stretched twice by the processor's copy", 0xF, W / 2, H / 2, true},
      {"half-size surface, filtered: stretched by the draw", 0xF, W / 2, H / 2, false, true},
  };
  orvbuild::GameFileBuilder b = Game();
  orvbuild::Room& r = b.add_room(0, "room0", W, H);
  r.place(0, 0, 0);
  Start(b);
  // The window is cleared with its colour before the room is drawn.
  const uint32_t clearRed = Window_GetColour() & 0xFF;
  gfxtest::InstallCounters();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Trace().actions[0] = [](CInstance*) {
      // The room never clears the surface: the event does, then draws (room pixels).
      GR_Draw_Clear(0x00000000u);
      GR_Draw_SetAlpha(1);
      GR_Draw_SetColour(0x0000FF);
      GR_Draw_Rectangle(false, 0, 0, 9, 9);
      GR_Draw_SetColour(0xFF0000);
      GR_Draw_Rectangle(false, W - 10, H - 10, W - 1, H - 1);
      GR_Draw_SetColour(0x00FF00);
      GR_Draw_SetAlpha(0.5f);
      GR_Draw_Rectangle(false, 0, 40, W / 2, H - 1);
      GR_Draw_SetAlpha(1);
    };
    Trace().actions[77] = [&c](CInstance*) {
      g_States.SetRenderState(kRS_ColourWriteEnable, c.writeMask);
      g_States.SetSamplerState(0, kSS_MagFilter, c.linear ? 1 : 0);
    };
    Trace().actions[64] = [](CInstance*) {
      g_States.SetRenderState(kRS_ColourWriteEnable, 0xF);
      g_States.SetSamplerState(0, kSS_MagFilter, 0);
    };
    g_RoomDraw.pendingResize = true;
    g_RoomDraw.pendingWidth = c.surfaceWidth;
    g_RoomDraw.pendingHeight = c.surfaceHeight;
    gfxtest::g_calls.Reset();
    Draw();
    EXPECT_EQ(gfxtest::g_calls.count[gfxtest::kBlitFramebuffer], c.copied ? 1 : 0);
    const uint32_t red = (c.writeMask & 1) != 0 ? 0 : clearRed << 24;  // the red of the surface's own pixels is 0 but for its red block
    EXPECT_EQ(WindowRGBA(2, 2), (c.writeMask & 1) != 0 ? kRoomRed : (red | 0x000000FFu));
    // (Filtered, the corner mixes in what lies past the surface's edge.)
    if (!c.linear) EXPECT_EQ(WindowRGBA(W - 3, H - 3), red | kRoomBlue);
    // The surface holds green at half alpha over transparent black; the window's
    // colour must not be mixed in.
    const uint32_t half = WindowRGBA(104, 104);
    EXPECT_NEAR(int(half >> 16 & 0xFF), 127, 1);
    EXPECT_EQ(half & 0xFF00FFFFu, red | 0xFFu);
  }
  gfxtest::RemoveCounters();
}

// The window's clear before the application surface's pass is made only where
// something could see it: left out while the surface covers the window, every
// channel is written, no post-draw event runs between the two and the window's
// depth and stencil are still the last clear's; made again after a draw into
// the window with the depth test on, with a channel masked, and with a
// post-draw event. The window shows the room either way.
TEST_F(RoomDrawTest, TheWindowsClearBeforeTheSurfacesPassIsMadeOnlyWhereItCouldBeSeen) {
  constexpr int W = gfxtest::kWidth, H = gfxtest::kHeight;
  orvbuild::GameFileBuilder b = Game();
  orvbuild::Room& r = b.add_room(0, "room0", W, H);
  r.add_layer("Background", 1, gamedata::LAYER_BACKGROUND, 100).bg_colour = 0xFFFF0000u;  // blue
  r.add_layer("Instances", 2, gamedata::LAYER_INSTANCES, 0);
  Start(b);
  gfxtest::InstallCounters();
  const auto clears = [&] {
    gfxtest::g_calls.Reset();
    Draw();
    EXPECT_EQ(WindowRGBA(5, 5), kRoomBlue);
    EXPECT_EQ(WindowRGBA(W - 1, H - 1), kRoomBlue);
    return gfxtest::g_calls.count[gfxtest::kClear];
  };
  Draw();
  const int64_t unseen = clears();
  EXPECT_EQ(clears(), unseen);
  // A draw into the window with the depth test on.
  g_States.SetRenderState(kRS_ZTestEnable, 1);
  GR_Draw_Rectangle(false, 0, 0, 10, 10);
  Graphics::Flush();
  g_States.SetRenderState(kRS_ZTestEnable, 0);
  EXPECT_EQ(clears(), unseen + 1) << "the depth a draw left";
  EXPECT_EQ(clears(), unseen) << "the depth is the clear's again";
  // A channel the pass does not write.
  g_States.SetRenderState(kRS_ColourWriteEnable, 0xE);
  gfxtest::g_calls.Reset();
  Draw();
  EXPECT_EQ(gfxtest::g_calls.count[gfxtest::kClear], unseen + 1) << "red masked";
  g_States.SetRenderState(kRS_ColourWriteEnable, 0xF);
  // A post-draw event between the clear and the pass.
  ASSERT_NE(Instance_CreateDepth(0, 0, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(clears(), unseen + 1) << "a post-draw event";
  gfxtest::RemoveCounters();
}

TEST(CameraCache, ARepeatedRectangleIsCopiedAndTheOldestSlotMakesRoom) {
  CameraCache_Reset();
  CCamera camera;
  const int64_t before = CameraCache_Builds();
  camera.SetupView(0, 0, 640, 480, 0);
  camera.SetupView(0, 0, 640, 480, 0);
  EXPECT_EQ(CameraCache_Builds() - before, 1);
  // Within the comparison epsilon: a hit; beyond it: a miss.
  camera.SetupView(0.000005f, 0, 640, 480, 0);
  EXPECT_EQ(CameraCache_Builds() - before, 1);
  camera.SetupView(0.001f, 0, 640, 480, 0);
  EXPECT_EQ(CameraCache_Builds() - before, 2);
  // 17 rectangles in one frame: the 17th takes slot 0, the first one's.
  CameraCache_Reset();
  for (int i = 0; i < 17; ++i) camera.SetupView(float(i), 0, 100, 100, 0);
  EXPECT_EQ(CameraCache_Find(0, 0, 100, 100, 0), nullptr);
  EXPECT_NE(CameraCache_Find(16, 0, 100, 100, 0), nullptr);
  EXPECT_NE(CameraCache_Find(1, 0, 100, 100, 0), nullptr);
  CameraCache_Reset();
}

TEST(CameraCache, ACameraFoundInTheCacheKeepsItsOwnFollowSettings) {
  CameraCache_Reset();
  CCamera first, second;
  first.SetViewSpeed(3, 4);
  first.SetViewBorder(30, 40);
  first.SetViewTarget(7);
  first.SetupView(10, 20, 320, 240, 0);
  second.SetViewSpeed(-1, -1);
  second.SetViewBorder(5, 6);
  second.SetViewTarget(100002);
  const int64_t before = CameraCache_Builds();
  second.SetupView(10, 20, 320, 240, 0);
  ASSERT_EQ(CameraCache_Builds(), before);  // found, not built
  EXPECT_EQ(second.GetViewX(), 10);
  EXPECT_EQ(second.GetViewWidth(), 320);
  EXPECT_EQ(second.GetViewSpeedX(), -1);
  EXPECT_EQ(second.GetViewSpeedY(), -1);
  EXPECT_EQ(second.GetViewBorderX(), 5);
  EXPECT_EQ(second.GetViewBorderY(), 6);
  EXPECT_EQ(second.GetViewTarget(), 100002);
  float a[16], b[16];
  first.GetViewProjMat(a);
  second.GetViewProjMat(b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  CameraCache_Reset();
}

TEST(CameraCache, APerspectiveCameraLooksFromItsWidthAway) {
  CCamera camera;
  float projection[16];
  Matrix_BuildPerspective(projection, 1, -1, 1, 32000);
  camera.SetProjMat(projection);
  ASSERT_FALSE(camera.IsOrthographic());
  camera.SetupView(0, 0, 800, 600, 0);
  float view[16], inverse[16];
  camera.GetViewMat(view);
  ASSERT_TRUE(Matrix_Invert(inverse, view));
  EXPECT_NEAR(inverse[12], 400, 1e-2);
  EXPECT_NEAR(inverse[13], 300, 1e-2);
  EXPECT_NEAR(inverse[14], -800, 1e-2);
  float p[16];
  camera.GetProjMat(p);
  EXPECT_FALSE(camera.IsOrthographic());
}

TEST_F(RoomDrawTest, GuiSpaceMapsOntoTheWindow) {
  // No GUI size: the application surface's (here none: the window's).
  float view[16], inverse[16], sx, sy, ox, oy;
  GUI_BuildTransform(view, inverse, &sx, &sy, &ox, &oy);
  EXPECT_FLOAT_EQ(sx, 1);
  EXPECT_FLOAT_EQ(ox, -gfxtest::kWidth * 0.5f);
  float area[4];
  GUI_GetDisplayArea(nullptr, nullptr, area);
  EXPECT_FLOAT_EQ(area[0], 0);
  EXPECT_FLOAT_EQ(area[2], gfxtest::kWidth);
  // A GUI half the window's size: scale 2, and window pixels map back.
  g_GuiSettings.width = gfxtest::kWidth / 2;
  g_GuiSettings.height = gfxtest::kHeight / 2;
  GUI_BuildTransform(view, inverse, &sx, &sy, &ox, &oy);
  EXPECT_FLOAT_EQ(sx, 2);
  EXPECT_FLOAT_EQ(sy, 2);
  // The mouse builtins' mapping follows: window pixel 100 is GUI 50.
  GUI_ApplyTransform();
  EXPECT_FLOAT_EQ(Display_WindowToGuiX(100, 0), 50);
  // Maximise with unit scales and no offsets: GUI (0, 0) is the window's top-left pixel.
  g_GuiSettings.maximise = true;
  GUI_ApplyTransform();
  EXPECT_FLOAT_EQ(Display_GuiToWindowX(0), 0);
  EXPECT_FLOAT_EQ(Display_GuiToWindowY(0), 0);
  EXPECT_FLOAT_EQ(Display_GuiToWindowX(10), 10);
  g_GuiSettings.xOffset = kGuiOffsetNotGiven;  // "none" is 0
  g_GuiSettings.xScale = 2;
  GUI_ApplyTransform();
  EXPECT_FLOAT_EQ(Display_GuiToWindowX(10), 20);
  EXPECT_FLOAT_EQ(Display_WindowToGuiX(20, 0), 10);
  g_GuiSettings.xScale = 0;  // taken as given: every GUI x lands on the offset
  GUI_ApplyTransform();
  EXPECT_FLOAT_EQ(Display_GuiToWindowX(10), 0);
  EXPECT_FLOAT_EQ(Display_GuiToWindowX(500), 0);
  EXPECT_TRUE(std::isfinite(Display_WindowToGuiX(20, 0)));
  float zeroArea[4];
  GUI_GetDisplayArea(nullptr, nullptr, zeroArea);
  for (float edge : zeroArea) EXPECT_TRUE(std::isfinite(edge));
  g_GuiSettings.xScale = 1;
  // An odd window width: the GUI origin sits at the whole half left of the centre,
  // so GUI 0 is still window pixel 0 one way, while a window pixel maps back from
  // the exact centre, half a pixel short.
  const int32_t width = g_DeviceWidth;
  g_DeviceWidth = width + 1;
  GUI_ApplyTransform();
  EXPECT_FLOAT_EQ(Display_GuiToWindowX(0), 0);
  EXPECT_FLOAT_EQ(Display_WindowToGuiX(101, 0), 100.5f);
  g_DeviceWidth = width;
  GuiDisplay_Reset();
}

}  // namespace

namespace {

// A filter's vertex shader: the quad over the target, its texture coordinates passed on.
constexpr const char* kFilterVertex =
    "attribute vec3 in_Position;\nattribute vec2 in_TextureCoord;\nvarying vec2 v_vTexcoord;\n"
    "uniform mat4 kw_Matrices[5];\nvoid main() {\n  gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0);\n"
    "  v_vTexcoord = in_TextureCoord;\n}\n";
// A filter's fragment shader that swaps red and green.
constexpr const char* kSwapFragment =
    "varying vec2 v_vTexcoord;\nuniform sampler2D kw_BaseTexture;\n"
    "void main() { vec4 c = texture2D(kw_BaseTexture, v_vTexcoord); gl_FragColor = c.grba; }\n";

// Room 0, of the window's size, with an opaque red background layer.
orvbuild::Layer& AddRedBackgroundRoom(orvbuild::GameFileBuilder& b) {
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  orvbuild::Layer& bg = r.add_layer("Background", 1, gamedata::LAYER_BACKGROUND, 100);
  bg.bg_colour = 0xFF0000FFu;
  return bg;
}

}  // namespace

// A filter on a layer runs in the room's Draw pass: the background drawn red
// into the application surface reaches the window through the swapping shader.
TEST_F(RoomDrawTest, ALayerFilterDrawsInTheRoom) {
  orvbuild::GameFileBuilder b = Game();
  b.add_shader(0, "filter_swap_shader", kFilterVertex, kSwapFragment);
  AddRedBackgroundRoom(b);
  Start(b);
  Draw();
  EXPECT_EQ(WindowRGBA(160, 120), kRoomRed);
  RValue fx;
  fx.obj = EffectsManager_CreateEffect("filter_swap");
  ASSERT_NE(fx.obj, nullptr);
  fx.flags = 0;
  fx.kind = VALUE_OBJECT;
  CLayer* layer = g_RunRoom->layerHead;
  layer->SetEffect(fx);
  g_RunRoom->AddEffectLayerId(layer->id);  // as layer_set_fx lists it
  layer->effectEnabled = layer->effectRequested = 1;
  Draw();
  EXPECT_EQ(WindowRGBA(160, 120), kRoomGreen);
  EXPECT_EQ(GR_Surface_StackDepth(), 0);
  // Switched off (taking effect at the next step), the layer draws as it is.
  layer->effectRequested = 0;
  LayerEffects_Step(g_RunRoom);
  Draw();
  EXPECT_EQ(WindowRGBA(160, 120), kRoomRed);
}

// A layer named "filter_..." gets the filter named "_" + its name at game start,
// without any script.
TEST_F(RoomDrawTest, AFilterLayerGetsItsEffectAtGameStart) {
  orvbuild::GameFileBuilder b = Game();
  b.add_shader(0, "_filter_swap_shader", kFilterVertex, kSwapFragment);
  AddRedBackgroundRoom(b);
  orvbuild::Room& r = b.room(0);
  r.add_layer("filter_swap", 2, gamedata::LAYER_INSTANCES, 50).effect_enabled = true;
  r.add_layer("filter_missing", 3, gamedata::LAYER_INSTANCES, 40).effect_enabled = true;  // no shader: no effect
  Start(b);
  Draw();
  EXPECT_EQ(WindowRGBA(160, 120), kRoomGreen);
  int effects = 0;
  for (CLayer* layer = g_RunRoom->layerHead; layer != nullptr; layer = layer->next) {
    effects += EffectInstance_IsInstance(&layer->effect) ? 1 : 0;
  }
  EXPECT_EQ(effects, 1);
}

// A layer the room data starts with a described filter: the filter is drawn
// with the starting values the room gives its parameter (a run of numbers).
TEST_F(RoomDrawTest, ALayerStartsWithTheFilterAndValuesTheRoomGivesIt) {
  orvbuild::GameFileBuilder b = Game();
  b.add_shader(0, "_filter_paint_shader",
               kFilterVertex,
               "varying vec2 v_vTexcoord;\nuniform sampler2D kw_BaseTexture;\nuniform vec4 g_Paint;\n"
               "void main() { vec4 c = texture2D(kw_BaseTexture, v_vTexcoord); gl_FragColor = vec4(g_Paint.rgb, c.a); }\n");
  b.add_effect_description("_filter_paint", R"({"name": "_filter_paint", "type": "filter", "parameters": [)"
                                            R"({"name": "g_Paint", "type": "float", "elements": 4, "default": [1, 0, 0, 1]}]})");
  orvbuild::Layer& bg = AddRedBackgroundRoom(b);
  bg.effect_enabled = true;
  bg.effect_type = "_filter_paint";
  bg.effect_values = {{"g_Paint", 0}, {"g_Paint", 1}, {"g_Paint", 0}, {"g_Paint", 1}};
  Start(b);
  Draw();
  EXPECT_EQ(WindowRGBA(160, 120), kRoomGreen) << "painted with the room's values, not the description's defaults";
  EffectInstance* fx = nullptr;
  for (CLayer* layer = g_RunRoom->layerHead; layer != nullptr; layer = layer->next)
    if (EffectInstance_IsInstance(&layer->effect)) fx = EffectInstance_From(&layer->effect);
  ASSERT_NE(fx, nullptr);
  ASSERT_NE(fx->Description(), nullptr);
  EXPECT_EQ(fx->Description()->name, "_filter_paint");
}

namespace {

int g_coverScriptRuns = 0;
void CountCoverScript(RValue&, CInstance*, CInstance*, int, RValue*) { ++g_coverScriptRuns; }

RValue CoverScript() {
  RValue v{};
  v.obj = Function_CreateNative(CountCoverScript, 0, false);
  v.flags = 0;
  v.kind = VALUE_OBJECT;
  return v;
}

// A layer a later opaque background covers whole is left undrawn only where
// nothing between them (or of the layer itself) runs, draws or could let it
// show; the window is the same either way. Each case changes the started room
// and draws it: the vertices the device was given tell whether the layer below
// was drawn.
TEST_F(RoomDrawTest, ALayerCoveredWholeBeforeAnythingSeesItIsLeftUndrawn) {
  constexpr uint32_t kBelow = 0x00FF00FFu, kCover = 0x0000FFFFu;
  orvbuild::GameFileBuilder b = Game();
  const auto solid = [&](int index, const char* name, uint32_t colour, bool holed) {
    orvbuild::Sprite& s = b.add_sprite(index, name, gfxtest::kWidth, gfxtest::kHeight);
    orvbuild::Image img(gfxtest::kWidth, gfxtest::kHeight);
    for (int y = 0; y < gfxtest::kHeight; ++y)
      for (int x = 0; x < gfxtest::kWidth; ++x) img.set(x, y, colour);
    if (holed) img.set(100, 100, colour & 0xFFFFFF00u);
    s.frames.push_back(img);
  };
  solid(0, "spr_below", kBelow, false);
  solid(1, "spr_cover", kCover, false);
  solid(2, "spr_cover_holed", kCover, true);
  orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
  orvbuild::Layer& below = r.add_layer("Below", 1, gamedata::LAYER_BACKGROUND, 300);
  below.bg_sprite = 0;
  r.add_layer("Between", 2, gamedata::LAYER_INSTANCES, 200);
  r.place(0, 10, 10).layer = "Between";
  orvbuild::Layer& cover = r.add_layer("Cover", 3, gamedata::LAYER_BACKGROUND, 100);
  cover.bg_sprite = 1;
  cover.bg_htiled = true;
  Start(b);
  CRoom* room = g_RunRoom;
  ASSERT_NE(room, nullptr);
  CLayer* belowLayer = room->GetLayerFromName("Below");
  CLayer* between = room->GetLayerFromName("Between");
  CLayer* coverLayer = room->GetLayerFromName("Cover");
  ASSERT_TRUE(belowLayer != nullptr && between != nullptr && coverLayer != nullptr);
  LayerBackground* coverBackground = static_cast<CLayerBackgroundElement*>(coverLayer->elementHead)->background;
  // Nothing else in the room draws; the instance between shows itself only
  // through its Draw event.
  between->visible = false;
  g_States.SetFilterAllStages(false);
  Draw();  // the pages' first upload and the batch's block
  const auto drawnVertices = [&] {
    gfxtest::g_calls.Reset();
    gfxtest::InstallCounters();
    Draw();
    gfxtest::RemoveCounters();
    int64_t vertices = 0;
    for (int32_t n : gfxtest::g_calls.drawCounts) vertices += n;
    return vertices;
  };
  // What the frame draws besides the two layers (the window's own pass).
  belowLayer->visible = coverLayer->visible = false;
  const int64_t others = drawnVertices();
  belowLayer->visible = coverLayer->visible = true;
  RValue none;
  RValue_SetReal(&none, -1);
  const struct {
    const char* what;
    std::function<void()> change, undo;
    bool drawn;        // the layer below
    uint32_t centre;   // the window at (160, 120) and its bottom right corner
    uint32_t corner;   // the window at (0, 0)
  } cases[] = {
      {"as built", [] {}, [] {}, false, kCover, kCover},
      {"the layer between drawn, its instance with it", [&] { between->visible = true; },
       [&] { between->visible = false; }, true, kCover, kCover},
      {"the cover at half alpha", [&] { coverBackground->alpha = 0.5f; }, [&] { coverBackground->alpha = 1; }, true,
       0x00807FFFu, 0x00807FFFu},
      {"a clear texel in the cover", [&] { coverBackground->spriteIndex = 2; },
       [&] { coverBackground->spriteIndex = 1; }, true, kCover, kCover},
      {"an additive blend", [] { GR_SetBlendMode(1); }, [] { GR_SetBlendMode(0); }, true, 0x00FFFFFFu, 0x00FFFFFFu},
      {"a begin script on the cover", [&] { coverLayer->SetScriptBegin(CoverScript()); },
       [&] { coverLayer->SetScriptBegin(none); }, true, kCover, kCover},
      {"an end script on the cover, which runs after it drew", [&] { coverLayer->SetScriptEnd(CoverScript()); },
       [&] { coverLayer->SetScriptEnd(none); }, false, kCover, kCover},
      {"an end script on the layer below", [&] { belowLayer->SetScriptEnd(CoverScript()); },
       [&] { belowLayer->SetScriptEnd(none); }, true, kCover, kCover},
      {"the cover moved down a pixel", [&] { coverLayer->y = 1; }, [&] { coverLayer->y = 0; }, true, kCover, kBelow},
      {"the cover hidden", [&] { coverLayer->visible = false; }, [&] { coverLayer->visible = true; }, true, kBelow,
       kBelow},
  };
  for (const auto& c : cases) {
    c.change();
    g_coverScriptRuns = 0;
    const int64_t vertices = drawnVertices();
    // The layer below is one sprite of six vertices; the cover lays four tiles
    // across (from the one before the view's edge).
    const int64_t coverVertices = coverLayer->visible ? 24 : 0;
    EXPECT_EQ(vertices, others + coverVertices + (c.drawn ? 6 : 0)) << c.what;
    EXPECT_EQ(WindowRGBA(160, 120), c.centre) << c.what;
    EXPECT_EQ(WindowRGBA(0, 0), c.corner) << c.what;
    // Scripts and the instance between run whether or not the layer below is drawn.
    EXPECT_EQ(g_coverScriptRuns > 0, std::string(c.what).find("script") != std::string::npos) << c.what;
    EXPECT_EQ(std::count(Trace().lines.begin(), Trace().lines.end(), "0:100001"), between->visible ? 1 : 0) << c.what;
    EXPECT_EQ(WindowRGBA(gfxtest::kWidth - 1, gfxtest::kHeight - 1), c.centre) << c.what;
    c.undo();
  }
}

}  // namespace
