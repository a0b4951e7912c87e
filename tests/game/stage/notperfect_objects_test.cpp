// NotPerfect's own objects in their room on the real data file: the backdrop
// (particle fields, camera scroll, the exit look through the layers' filters),
// the zone keepers, the controller's fade of the level pieces, the flash and the
// ring that fades in.
#include <cmath>

#include "../draw_recorder.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "stage_fixture.h"

// Declared by hand so that a test can run one event on one instance, with no full step around it.
// In GameMaker's draw events 72 is Draw Begin, 0 the normal Draw and 64 Draw GUI.
void kwl_Object_obj_np_background_Draw_72(CInstance* self, CInstance* other);
void kwl_Object_obj_np_background_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_np_teleporn_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_np_white_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_np_white_Draw_64(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using kwl::Value;

// The room index. The constants of the next group are object indexes, passed to Make, Spawn and
// All.
constexpr int32_t kNotPerfect = 19;
constexpr int32_t kBigRing = 25, kNpObjCamera = 34, kNpObjClone = 79, kLevel = 123, kBackdrop = 176, kKeeper = 180,
                  kRing = 184, kNpObjController = 207, kNpObjWhite = 209, kNpObjTile = 273;
// Sprite indexes, which DrawRecorder::Of uses to pick one sprite's draws out of all that were
// recorded.
constexpr int kRising = 61, kDrifting = 62, kFlash = 890;

// Turns a script value into a plain double, so that the gtest macros can compare and print it.
double NotperfectObjectsNum(const Value& v) { return v.num().real(); }

// One view serves keepers, controller, rings, backdrop and the particle structs alike. Fields are
// bound by name, so a test should touch only those its target really has. The tests open a
// kwl::Frame before they go through this view; the i_ members of CInstance are read without one.
struct Fields : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"sx"> sx{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_yscale"> image_yscale{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_top"> bbox_top{*this};
  Field<"bbox_right"> bbox_right{*this};
  Field<"bbox_bottom"> bbox_bottom{*this};
  Field<"tid"> tid{*this};
  Field<"pX"> pX{*this};
  Field<"pY"> pY{*this};
  Field<"side"> side{*this};
  Field<"spd"> spd{*this};
  Field<"xx"> xx{*this};
  Field<"curY"> curY{*this};
  Field<"bigrig"> bigrig{*this};
  Field<"particls"> particls{*this};
  Field<"particls2"> particls2{*this};
};

class NotPerfectObjectsTest : public StageTest {
 protected:
  // Room_Goto alone does not carry out the change here, so Run_ApplyRoomChange follows it. The
  // fatal assertion keeps a test body from running in the wrong room.
  void SetUp() override {
    StageTest::SetUp();
    Room_Goto(kNotPerfect);
    Run_ApplyRoomChange();
    ASSERT_EQ(g_CurrentRoomIndex, kNotPerfect);
  }
  // The room as the test builds it: nothing placed but the level controller.
  void Empty() {
    // The level controller is made only if clearing left none, so there is never a second one.
    ClearScene();
    if (All(kLevel).empty()) Make(kLevel, 0, 0);
  }

  // The parameters and blend colour of the two looks, as the layers hold them now.
  struct Look {
    // tint holds the colour components of the Background layer's filter, shadow and tiles the
    // intensity of the filters on those two layers, and colour the blend of the Colour layer.
    std::vector<double> tint;
    double shadow, tiles, colour;
  };
  // Reads the live layers instead of any field of the backdrop, so a look counts only once it has
  // reached the filters. It opens its own frame, so callers need none.
  static Look CurrentLook() {
    kwl::Frame frame("test", nullptr, nullptr);
    auto param = [](const char* layer, const char* name) {
      return kwl::Call(kwl::kFn<"fx_get_parameter">, kwl::Call(kwl::kFn<"layer_get_fx">, layer), name);
    };
    Look look;
    const Value tint = param("Background", "g_TintCol");
    // The loop runs to the array's real length, so a tint with too few or too many components
    // fails the vector comparison in ExpectLook.
    for (int32_t i = 0; i < int32_t(kwl::array_length(tint).real()); ++i) look.tint.push_back(NotperfectObjectsNum(kwl::array_get(tint, i)));
    look.shadow = NotperfectObjectsNum(param("ShadowTiles", "g_Intensity"));
    look.tiles = NotperfectObjectsNum(param("Tiles", "g_Intensity"));
    // The blend belongs to the background element, not to the layer, hence the two lookups: name
    // to layer, then layer to element.
    const Value colour = kwl::Call(kwl::kFn<"layer_background_get_id">, kwl::Call(kwl::kFn<"layer_get_id">, "Colour"));
    look.colour = NotperfectObjectsNum(kwl::Call(kwl::kFn<"layer_background_get_blend">, colour));
    return look;
  }
  static void ExpectLook(bool exit) {
    const Look look = CurrentLook();
    const std::vector<double> tint = exit ? std::vector<double>{1, 0, 0, 1} : std::vector<double>{1, 1, 1, 1};
    EXPECT_EQ(look.tint, tint);
    EXPECT_EQ(look.shadow, exit ? 1 : 0);
    EXPECT_EQ(look.tiles, exit ? 1 : 0);
    // GameMaker colours are ordered blue, green, red from the high byte down, so 0x3F0000 is a
    // dark blue with blue 63; the exit look turns it black.
    EXPECT_EQ(look.colour, exit ? 0 : 0x3F0000);
  }
  static Value Element(const Value& array, int i) { return kwl::array_get(array, i); }
};

// Uses the room as loaded, without Empty, because the placed instances and their creation values
// are what is being checked.
TEST_F(NotPerfectObjectsTest, TheRoomPlacesEachZoneKeeperOverItsQuadrantWithItsSpawnPoint) {
  struct Case {
    double tid, pX, pY, left, top;
  };
  // The quadrants are 2904 by 1368 and numbered row by row: tid 3 is the right column and lower
  // row, so its corner is (2904, 1368). Each spawn point lies inside its own quadrant, so a player
  // put there is not outside the zone again.
  const Case cases[] = {{0, 1369, 1061, 0, 0}, {1, 4071, 1012, 2904, 0}, {2, 1549, 2367, 0, 1368}, {3, 4400, 2374, 2904, 1368}};
  const std::vector<CInstance*> keepers = All(kKeeper);
  ASSERT_EQ(keepers.size(), 4u);
  kwl::Frame frame("test", nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "quadrant " << c.tid);
    // Counts the matches, so both a missing tid and one used by two keepers fail. The keepers'
    // order in the list does not matter.
    int found = 0;
    for (CInstance* k : keepers) {
      const Fields keeper(k);
      if (NotperfectObjectsNum(keeper.tid.value()) != c.tid) continue;
      ++found;
      EXPECT_EQ(NotperfectObjectsNum(keeper.pX.value()), c.pX);
      EXPECT_EQ(NotperfectObjectsNum(keeper.pY.value()), c.pY);
      EXPECT_NEAR(NotperfectObjectsNum(keeper.bbox_left.value()), c.left, 1);
      EXPECT_NEAR(NotperfectObjectsNum(keeper.bbox_top.value()), c.top, 1);
      EXPECT_NEAR(NotperfectObjectsNum(keeper.bbox_right.value()), c.left + 2904, 2);
      EXPECT_NEAR(NotperfectObjectsNum(keeper.bbox_bottom.value()), c.top + 1368, 2);
      EXPECT_FALSE(keeper.visible.value().truthy()) << "the zone is not drawn";
    }
    EXPECT_EQ(found, 1);
  }
  EXPECT_EQ(All(kBackdrop).size(), 1u);
  EXPECT_EQ(All(kNpObjController).size(), 1u);
  EXPECT_EQ(All(kRing).size(), 1u);
}

TEST_F(NotPerfectObjectsTest, OnlyTheActiveKeeperPutsPlayersAndClonesOutsideItsZoneOnItsSpawnPoint) {
  struct Case {
    double active, x, y;
    bool moved;
  };
  // The keeper under test has tid 2 and covers x 0 to 2904, y 1368 to 2736. (500, 500) lies above
  // it and (3500, 2000) to its right, so both move; (1000, 2000) is inside and stays. The last
  // three rows repeat the outside point with another zone active, and nothing may move.
  const Case cases[] = {
      {2, 500, 500, true},    {2, 1000, 2000, false}, {2, 3500, 2000, true},
      {0, 500, 500, false},   {1, 500, 500, false},   {3, 500, 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.active << " at " << c.x << ", " << c.y);
    Empty();
    CInstance* keeper = Make(kKeeper, 0, 1368);
    CInstance* controller = Make(kNpObjController, 0, 0);
    CInstance* p = Spawn(kTails, c.x, c.y);
    // The clone stands 10 to the right of the player, on the same side of the zone's edge. When
    // nothing moves, the two positions still differ, so each is checked on its own.
    CInstance* clone = Make(kNpObjClone, c.x + 10, c.y);
    {
      kwl::Frame frame("test", nullptr, nullptr);
      const Fields k(keeper);
      // The scale stretches a 32 pixel wide mask over the quadrant: 2904 / 32 = 90.75 across and
      // 1368 / 32 = 42.75 down.
      k.image_xscale = 2904.0 / 32;
      k.image_yscale = 1368.0 / 32;
      k.tid = 2;
      k.pX = 1549;
      k.pY = 2367;
      // The controller's tid names the active zone; a keeper acts only when its own tid equals it.
      Fields(controller).tid = c.active;
    }
    kwl_Object_obj_np_teleporn_Step_0(keeper, keeper);
    EXPECT_EQ(p->i_x, c.moved ? 1549 : c.x);
    EXPECT_EQ(p->i_y, c.moved ? 2367 : c.y);
    EXPECT_EQ(clone->i_x, c.moved ? 1549 : c.x + 10);
    EXPECT_EQ(clone->i_y, c.moved ? 2367 : c.y);
  }
}

TEST_F(NotPerfectObjectsTest, WithoutALocalPlayerTheKeeperMovesNoClone) {
  Empty();
  CInstance* keeper = Make(kKeeper, 0, 0);
  Make(kNpObjController, 0, 0);
  CInstance* clone = Make(kNpObjClone, 4000, 2000);
  // Set after the instances are made, so that only the step below runs without a player. The clone
  // is far outside the unstretched keeper and must still keep its place.
  game::global.player = kwl::Noone();
  kwl_Object_obj_np_teleporn_Step_0(keeper, keeper);
  EXPECT_EQ(clone->i_x, 4000);
}

TEST_F(NotPerfectObjectsTest, TheControllerBringsHiddenPiecesBackToFullOpacity) {
  Empty();
  Make(kNpObjController, 0, 0);
  CInstance* hidden = Make(kNpObjTile, 0, 0);
  CInstance* shown = Make(kNpObjTile, 64, 0);
  {
    kwl::Frame frame("test", nullptr, nullptr);
    Fields(hidden).image_alpha = 0;
    Fields(shown).image_alpha = 1;
  }
  int steps = 0;
  // The limit of 400 ends the loop if the fade never happens; the count below then fails instead
  // of the test hanging.
  while (hidden->i_imagealpha < 1 && steps < 400) {
    Step();
    ++steps;
  }
  EXPECT_EQ(steps, 301);
  // Each step adds about 0.0033, so 300 steps end just short of 1 and the 301st passes it. The
  // value is not clamped, so code that reads this alpha must accept slightly more than 1.
  EXPECT_NEAR(hidden->i_imagealpha, 1.0029, 0.0005);
  EXPECT_EQ(shown->i_imagealpha, 1) << "a piece at full opacity is left alone";
}

TEST_F(NotPerfectObjectsTest, TheFlashFadesOutInTenStepsAndShowsOnlyInTheGuiPass) {
  Empty();
  CInstance* flash = Make(kNpObjWhite, -999, -999);
  EXPECT_EQ(flash->i_depth, -1004);
  {
    DrawRecorder recorder;
    kwl_Object_obj_np_white_Draw_0(flash, flash);
    EXPECT_TRUE(DrawRecorder::Drawn().empty()) << "nothing in the room";
    kwl_Object_obj_np_white_Draw_64(flash, flash);
    const auto drawn = DrawRecorder::Of(kFlash);
    ASSERT_EQ(drawn.size(), 1u);
    // The flash was made at (-999, -999) but is drawn at the GUI origin, so its room position
    // plays no part.
    EXPECT_EQ(drawn[0].x, 0);
    EXPECT_EQ(drawn[0].y, 0);
    EXPECT_EQ(drawn[0].frame, 0);
    EXPECT_EQ(drawn[0].alpha, 1);
  }
  // Alpha falls by 0.1 a step: nine steps leave 0.1, and the tenth removes the instance. After
  // that the pointer must not be used, so the last check asks All instead.
  Step(9);
  ASSERT_EQ(All(kNpObjWhite).size(), 1u);
  EXPECT_NEAR(flash->i_imagealpha, 0.1, 1e-5);
  Step();
  EXPECT_TRUE(All(kNpObjWhite).empty());
}

TEST_F(NotPerfectObjectsTest, TheRingFadesInBehindThePlayerWhileShownAndGoesAtTheExitRing) {
  Empty();
  CInstance* p = Spawn(kTails, 3000, 500);
  CInstance* ring = Make(kRing, 1000, 500);
  // A larger depth is drawn earlier, so player depth plus 2 puts the ring behind the player.
  EXPECT_EQ(ring->i_depth, p->i_depth + 2);
  EXPECT_EQ(ring->i_imagealpha, 0);
  // The fade adds 0.032 a step: 31 steps give 0.992, still below 1, and the 32nd gives 1.024,
  // again without a clamp.
  Step(31);
  EXPECT_LT(ring->i_imagealpha, 1);
  Step();
  EXPECT_NEAR(ring->i_imagealpha, 1.024, 1e-4);

  CInstance* hidden = Make(kRing, 2000, 500);
  {
    kwl::Frame frame("test", nullptr, nullptr);
    Fields(hidden).visible = false;
  }
  // Both rings get an exit ring at their own position, so visibility is the only thing that
  // decides which one goes.
  Make(kBigRing, 2000, 500);
  Make(kBigRing, 1000, 500);
  Step();
  EXPECT_EQ(All(kRing).size(), 1u) << "the shown ring went at the exit ring";
  ASSERT_EQ(All(kRing)[0], hidden);
  EXPECT_EQ(hidden->i_imagealpha, 0) << "a hidden ring neither fades in nor goes";
}

TEST_F(NotPerfectObjectsTest, WithoutAPlayerTheRingKeepsItsDepth) {
  Empty();
  game::global.player = kwl::Noone();
  CInstance* ring = Make(kRing, 1000, 500);
  EXPECT_EQ(ring->i_depth, 0);
}

TEST_F(NotPerfectObjectsTest, TheBackdropMakesItsParticleFieldsAndTheNormalLook) {
  Empty();
  {
    // The exit look, so that the backdrop's own setting shows.
    kwl::Frame frame("test", nullptr, nullptr);
    // Four zeros match neither look's tint, so the check after Make passes only if creating the
    // backdrop wrote the tint itself.
    Value tint = kwl::Call(kwl::kFn<"array_create">, 4, 0);
    kwl::Call(kwl::kFn<"fx_set_parameter">, kwl::Call(kwl::kFn<"layer_get_fx">, "Background"), "g_TintCol", tint);
    kwl::Call(kwl::kFn<"fx_set_parameter">, kwl::Call(kwl::kFn<"layer_get_fx">, "Tiles"), "g_Intensity", 1);
  }
  CInstance* backdrop = Make(kBackdrop, 0, 0);
  ExpectLook(false);
  kwl::Frame frame("test", nullptr, nullptr);
  const Fields self(backdrop);
  EXPECT_EQ(backdrop->i_depth, 250);
  EXPECT_FALSE(self.side.value().truthy());
  EXPECT_FALSE(self.bigrig.value().truthy());
  const Value drifting = self.particls.value(), rising = self.particls2.value();
  ASSERT_EQ(kwl::array_length(drifting).real(), 15);
  ASSERT_EQ(kwl::array_length(rising).real(), 10);
  for (int i = 0; i < 15; ++i) {
    const Fields p(kwl::Place::Of(Element(drifting, i)));
    // The start x is held only to a range and a grid of 20, while y is exact: one particle every
    // 24 pixels, from 0 to 336.
    const double x = NotperfectObjectsNum(p.x.value());
    EXPECT_EQ(NotperfectObjectsNum(p.y.value()), 24 * i);
    EXPECT_TRUE(x >= 0 && x <= 480 && std::fmod(x, 20) == 0) << x;
  }
  for (int i = 0; i < 10; ++i) {
    const Fields p(kwl::Place::Of(Element(rising, i)));
    const double y = NotperfectObjectsNum(p.y.value());
    EXPECT_EQ(NotperfectObjectsNum(p.x.value()), 48 * i);
    // sx keeps the particle's home column; the drawn x may stray a little from it, as the drawing
    // test below allows.
    EXPECT_EQ(NotperfectObjectsNum(p.sx.value()), 48 * i);
    EXPECT_TRUE(y >= 0 && y <= 270 && std::fmod(y, 10) == 0) << y;
  }
}

TEST_F(NotPerfectObjectsTest, TheBackdropFollowsTheCameraAndItsFramesChooseTheField) {
  struct Case {
    double frame;
    bool sideBefore, side;
  };
  // Frame 107 switches to the rising field and 217 switches back, while 0 and 106 keep whatever
  // was set before. Frames 150 and 220 show that the switch does not depend on hitting the exact
  // frame.
  const Case cases[] = {{150, false, true}, {220, true, false}, {0, false, false}, {0, true, true},
                        {106, false, false}, {107, false, true}, {217, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << ", rising before " << c.sideBefore);
    Empty();
    CInstance* backdrop = Make(kBackdrop, 0, 0);
    CInstance* camera = Make(kNpObjCamera, 0, 0);
    kwl::Frame frame("test", nullptr, nullptr);
    const Fields self(backdrop);
    Fields(camera).x = 100;
    Fields(camera).y = 200;
    self.image_index = c.frame;
    self.side = c.sideBefore;
    self.spd = 10;
    kwl_Object_obj_np_background_Draw_72(backdrop, backdrop);
    EXPECT_EQ(self.side.value().truthy(), c.side);
    EXPECT_EQ(NotperfectObjectsNum(self.xx.value()), 100);
    EXPECT_EQ(NotperfectObjectsNum(self.curY.value()), 200);
    // The new side already counts in the same call: at frame 150 side turns true and spd goes from
    // 10 to 9.5, which puts the layer at 100 + 9.5 = 109.5. With side false it would be 110.5.
    const double spd = c.side ? 9.5 : 10.5;
    EXPECT_EQ(NotperfectObjectsNum(self.spd.value()), spd);
    const Value lay = kwl::Call(kwl::kFn<"layer_get_id">, "Background");
    EXPECT_EQ(NotperfectObjectsNum(kwl::Call(kwl::kFn<"layer_get_x">, lay)), 100 + spd);
    EXPECT_EQ(NotperfectObjectsNum(kwl::Call(kwl::kFn<"layer_get_y">, lay)), 200);
  }
}

TEST_F(NotPerfectObjectsTest, TheExitRingStartsTheExitLookOnceAndOnlyWithACamera) {
  Empty();
  CInstance* backdrop = Make(kBackdrop, 0, 0);
  // The exit ring is far from the backdrop; that it exists is enough.
  Make(kBigRing, 3000, 500);
  kwl_Object_obj_np_background_Draw_72(backdrop, backdrop);
  {
    kwl::Frame frame("test", nullptr, nullptr);
    EXPECT_FALSE(Fields(backdrop).bigrig.value().truthy()) << "no camera: the exit look waits";
  }
  ExpectLook(false);
  EXPECT_TRUE(All(kNpObjWhite).empty());
  Make(kNpObjCamera, 0, 0);
  kwl_Object_obj_np_background_Draw_72(backdrop, backdrop);
  ExpectLook(true);
  ASSERT_EQ(All(kNpObjWhite).size(), 1u);
  EXPECT_EQ(All(kNpObjWhite)[0]->i_depth, -1004) << "the flash sets its own depth";
  // The ring and the camera are both still there, so only the bigrig flag set by the previous call
  // holds back a second flash.
  kwl_Object_obj_np_background_Draw_72(backdrop, backdrop);
  EXPECT_EQ(All(kNpObjWhite).size(), 1u) << "later frames make no second flash";
  ExpectLook(true);
}

TEST_F(NotPerfectObjectsTest, TheShownFieldMovesAndIsDrawnAtTheCameraTheOtherStaysPut) {
  Empty();
  CInstance* backdrop = Make(kBackdrop, 0, 0);
  kwl::Frame frame("test", nullptr, nullptr);
  const Fields self(backdrop);
  // Stand in for the camera position that Draw_72 would store; Draw_0 adds them to each particle's
  // own position.
  self.xx = 100;
  self.curY = 200;
  const Value drifting = self.particls.value(), rising = self.particls2.value();
  // These views refer to the structs inside the arrays, so values written here are what the draw
  // event moves, and its results can be read back through them.
  const Fields first(kwl::Place::Of(Element(drifting, 0))), second(kwl::Place::Of(Element(drifting, 1)));
  const Fields up(kwl::Place::Of(Element(rising, 3)));
  first.x = -63;
  second.x = 40;
  up.y = -15;
  {
    DrawRecorder recorder;
    kwl_Object_obj_np_background_Draw_0(backdrop, backdrop);
    const auto drawn = DrawRecorder::Of(kDrifting);
    ASSERT_EQ(drawn.size(), 15u);
    EXPECT_TRUE(DrawRecorder::Of(kRising).empty());
    EXPECT_EQ(NotperfectObjectsNum(first.x.value()), 500) << "past -64 it comes back at 500";
    EXPECT_EQ(drawn[0].x, 600);
    // One draw moves the particle from 40 to 39, drawn at 100 + 39. The first one wraps before it
    // is drawn, hence 500 + 100 = 600 above.
    EXPECT_EQ(drawn[1].x, 139);
    EXPECT_EQ(drawn[1].y, 224);
    EXPECT_EQ(drawn[1].frame, 0);
    EXPECT_EQ(NotperfectObjectsNum(up.y.value()), -15) << "the rising field waits";
  }
  self.side = true;
  self.bigrig = true;
  {
    DrawRecorder recorder;
    kwl_Object_obj_np_background_Draw_0(backdrop, backdrop);
    const auto drawn = DrawRecorder::Of(kRising);
    ASSERT_EQ(drawn.size(), 10u);
    EXPECT_TRUE(DrawRecorder::Of(kDrifting).empty());
    const double y = NotperfectObjectsNum(up.y.value());
    // A particle that leaves at the top comes back at 286 plus a whole number up to 32, so the
    // test checks the range and then the whole step.
    EXPECT_TRUE(y >= 286 && y <= 318) << y;
    EXPECT_EQ(std::fmod(y - 286, 1), 0);
    // Column 3 has its home at 48 * 3 = 144; the tolerance leaves room for a sideways sway of up
    // to 2.
    EXPECT_NEAR(drawn[3].x, 100 + 144, 2);
    EXPECT_EQ(drawn[3].y, 200 + y);
    EXPECT_EQ(drawn[3].frame, 1) << "the exit look's frame";
    EXPECT_EQ(NotperfectObjectsNum(first.x.value()), 500) << "the drifting field waits";
  }
}

}  // namespace
