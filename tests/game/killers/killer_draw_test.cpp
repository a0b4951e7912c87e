// Every killer drawn by its own events on the live device and read back: seen
// in its palette (each swapped colour replaced, the others kept), at half
// opacity while hurt, hidden or shocked; its trail of after-images (and chaos's
// water drops); a dead killer's speeds held at zero; the slowed marker over it
// on the GUI layer.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../game_device.h"
#include "killer_fixture.h"
#include "runtime/builtins/world_builtin_support.h"

namespace {

using namespace killertest;
using kwl::Call;
using kwl::kFn;
using kwl::Value;

constexpr int kKillerX = 100, kKillerY = 100;
constexpr int32_t kFadeEffect = 235, kChaosDrop = 36;

struct Drawn : game::Killer {
  using Killer::Killer;
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"depth"> depth{*this};
};

struct KillerPaletteRegistry : kwl::View {
  KillerPaletteRegistry() : View(kwl::Place::Global()) {}
  Field<"palettes"> palettes{*this};
};
struct KillerPaletteEntry : kwl::View {
  using View::View;
  Field<"from"> from{*this};
  Field<"to"> to{*this};
};

using DrawEvent = void (*)(CInstance*, CInstance*);
struct DrawEvents {
  Character who;
  int owner;  // palette owner
  DrawEvent preDraw, draw, gui;
};
const DrawEvents kKillers[] = {
    {kExe, 40, kwl_Object_obj_exe_Draw_76, kwl_Object_obj_exe_Draw_0, kwl_Object_obj_exe_Draw_64},
    {kChaos, 41, kwl_Object_obj_chaos_Draw_76, kwl_Object_obj_chaos_Draw_0, kwl_Object_obj_chaos_Draw_64},
    {kExetior, 42, kwl_Object_obj_exetior_Draw_76, kwl_Object_obj_exetior_Draw_0, kwl_Object_obj_exetior_Draw_64},
    {kExeller, 43, kwl_Object_obj_exeller_Draw_76, kwl_Object_obj_exeller_Draw_0, kwl_Object_obj_exeller_Draw_64},
};

CInstance* s_lastImage = nullptr;
int s_images = 0;
// scr_effect_fade_quick(x, y, sprite, speed): a fading copy at (x, y).
RValue* MakeImage(CInstance* self, CInstance* other, RValue* result, int, RValue** args) {
  kwl::Frame frame("test", self, other);
  ++s_images;
  s_lastImage = Instance_CreateDepth(kFadeEffect, 0, nullptr, nullptr, float(RValue_ToReal(args[0])),
                                     float(RValue_ToReal(args[1])));
  RValue_Free(result);
  RValue_SetRef(result, world_ref::kInstance, s_lastImage->i_id);
  return result;
}

class KillerDrawTest : public SceneTest {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    SceneTest::SetUp();
    ResetGameDevice();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SceneTest::TearDown();
  }
  // The local player's palette: entry 0 of the owner, or none.
  static void UsePalette(int owner) {
    kwl::Frame frame("test", nullptr, nullptr);
    if (owner < 0) {
      game::global.palleteFrom = Call(kFn<"@@NewKwLArray@@">);
      game::global.palleteTo = Call(kFn<"@@NewKwLArray@@">);
      return;
    }
    const Value entries = Call(kFn<"ds_map_find_value">, KillerPaletteRegistry().palettes.value(), owner);
    const KillerPaletteEntry e(kwl::Place::Of(kwl::array_get(entries, 0)));
    game::global.palleteFrom = e.from.value();
    game::global.palleteTo = e.to.value();
  }
  // The killer idle at (kKillerX, kKillerY), frame 0, drawn by its own events.
  CInstance* DrawKiller(const DrawEvents& k, const std::function<void(const Drawn&)>& set = [](const Drawn&) {}) {
    CInstance* i = Spawn(k.who, kKillerX, kKillerY);
    const Drawn d(i);
    kwl::Frame frame("test", i, i);
    d.state = 0;
    d.hurttime = 0;
    d.shockedTimer = 0;
    d.isHiding = false;
    d.isSpinning = false;
    d.angle = 0;
    d.effectTime = 0;
    k.preDraw(i, i);
    d.image_index = 0;
    set(d);
    k.draw(i, i);
    return i;
  }
  // The replacement of a drawn colour under the palette in use: the entry whose
  // pattern colour it is, else the colour itself.
  static uint32_t Swapped(uint32_t rgba) {
    kwl::Frame frame("test", nullptr, nullptr);
    const Value from = game::global.palleteFrom.value(), to = game::global.palleteTo.value();
    const int n = int(kwl::array_length(from).real()) / 4;
    for (int k = 0; k < n; ++k) {
      bool same = true;
      for (int c = 0; c < 3; ++c) {
        const double v = kwl::array_get(from, 4 * k + c).num().real() * 255;
        same = same && std::abs(v - ChannelOf(rgba, c)) < 1;
      }
      if (!same) continue;
      uint32_t out = 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        const auto v = uint32_t(std::lround(kwl::array_get(to, 4 * k + c).num().real() * 255));
        out |= v << (8 * c);
      }
      return out;
    }
    return rgba;
  }
  static void ExpectNear(uint32_t got, uint32_t want, double scale = 1) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(ChannelOf(got, c), ChannelOf(want, c) * scale, 1.5) << "channel " << c;
  }
};

TEST_F(KillerDrawTest, EachKillerIsSeenInItsPalette) {
  for (const DrawEvents& k : kKillers) {
    SCOPED_TRACE(k.owner);
    // Its own colours: rows through the body, none of them black.
    std::vector<uint32_t> plain;
    ResetGameDevice();
    UsePalette(-1);
    DrawKiller(k);
    for (int dy = -20; dy <= 20; dy += 4) plain.push_back(DevicePixel(kKillerX, kKillerY + dy));
    for (uint32_t p : plain) EXPECT_NE(p & 0xFFFFFFu, 0u);
    // Outside the body the screen stays black.
    EXPECT_EQ(DevicePixel(kKillerX - 19, kKillerY - 23) & 0xFFFFFFu, 0u);
    ClearScene();
    // In its palette: each colour replaced where the palette names it.
    ResetGameDevice();
    UsePalette(k.owner);
    DrawKiller(k);
    int swapped = 0;
    for (size_t r = 0; r < plain.size(); ++r) {
      const uint32_t want = Swapped(plain[r]);
      swapped += (want & 0xFFFFFFu) != (plain[r] & 0xFFFFFFu);
      ExpectNear(DevicePixel(kKillerX, kKillerY - 20 + 4 * int(r)), want);
    }
    EXPECT_GT(swapped, 0) << "the palette replaced none of the colours looked at";
    ClearScene();
  }
}

TEST_F(KillerDrawTest, HurtHiddenOrShockedKillersAreHalfSeen) {
  UsePalette(-1);
  struct Case {
    const char* what;
    std::function<void(const Drawn&)> set;
    double scale;
  };
  const Case cases[] = {
      {"hurt", [](const Drawn& d) { d.hurttime = 10; }, 0.5},
      {"hiding", [](const Drawn& d) { d.isHiding = true; }, 0.5},
      {"shocked", [](const Drawn& d) { d.shockedTimer = 3; }, 0.5},
      {"hurt, already fainter", [](const Drawn& d) { d.hurttime = 10; d.image_alpha = 0.2; }, 0.5},
      {"its own transparency", [](const Drawn& d) { d.image_alpha = 0.25; }, 0.25},
  };
  for (const DrawEvents& killer : kKillers) {
    ResetGameDevice();
    DrawKiller(killer);
    const uint32_t full = DevicePixel(kKillerX, kKillerY);
    ClearScene();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(killer.owner));
      ResetGameDevice();
      DrawKiller(killer, c.set);
      ExpectNear(DevicePixel(kKillerX, kKillerY), full, c.scale);
      ClearScene();
    }
  }
}

TEST_F(KillerDrawTest, TheTrailLeavesAfterImagesAndChaosLeavesDrops) {
  ScriptDouble fade("kwl_Script_scr_effect_fade_quick", &MakeImage);
  UsePalette(40);
  struct Case {
    Character who;
    double effectTime;
    int runs, images;
    bool drops;
  };
  const Case cases[] = {
      {kExe, 16, 16, 6, false}, {kExeller, 6, 8, 2, false}, {kExetior, 1, 3, 1, false}, {kChaos, 20, 20, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.who));
    const DrawEvents* k = nullptr;
    for (const DrawEvents& e : kKillers)
      if (e.who == c.who) k = &e;
    s_images = 0;
    CInstance* i = DrawKiller(*k, [&](const Drawn& d) {
      d.effectTime = c.effectTime;
      d.image_xscale = -1;
      d.x = 10.7;
    });
    for (int r = 1; r < c.runs; ++r) k->draw(i, i);
    EXPECT_EQ(s_images, c.images);
    EXPECT_EQ(Num(Drawn(i).effectTime), 0);
    // Chaos's drops come at least when the count reaches 0.
    EXPECT_EQ(CountOf(kChaosDrop) > 0, c.drops);
    // The last after-image: at the killer, behind it, still, mirrored, in its palette.
    struct Image : kwl::View {
      using View::View;
      Field<"x"> x{*this};
      Field<"image_xscale"> image_xscale{*this};
      Field<"image_speed"> image_speed{*this};
      Field<"depth"> depth{*this};
      Field<"palleteFrom"> palleteFrom{*this};
    };
    const Image image(s_lastImage);
    kwl::Frame frame("test", nullptr, nullptr);
    EXPECT_FLOAT_EQ(float(Num(image.x)), 10.7f);
    EXPECT_EQ(Num(image.image_xscale), -1);
    EXPECT_EQ(Num(image.image_speed), 0);
    EXPECT_EQ(Num(image.depth), Num(Drawn(i).depth) + 10);
    EXPECT_TRUE(kwl::Equal(image.palleteFrom.value(), game::global.palleteFrom.value()));
    ClearScene();
  }
}

TEST_F(KillerDrawTest, ADeadKillerIsHeldStill) {
  UsePalette(-1);
  for (const DrawEvents& k : kKillers) {
    SCOPED_TRACE(k.owner);
    CInstance* i = DrawKiller(k, [](const Drawn& d) {
      d.isDead = true;
      d.xspd = 5;
      d.gspd = -3;
    });
    EXPECT_EQ(Num(Drawn(i).xspd), 0);
    EXPECT_EQ(Num(Drawn(i).gspd), 0);
    ClearScene();
  }
}

// The slowed marker is drawn at a point 20 px over the killer on the screen;
// its snail stands right of that point (its shell 15 px right of it), which
// stays clear.
TEST_F(KillerDrawTest, TheSlowedMarkerStandsBesideThePointOverTheKillerOnTheScreen) {
  UsePalette(-1);
  struct Position : kwl::View {
    using View::View;
    Field<"x"> x{*this};
    Field<"y"> y{*this};
  };
  struct Case {
    bool slow;
    double cx, cy;
    int sx, sy;  // the point the marker is drawn at
  };
  const Case cases[] = {{true, 0, 0, 101, 31}, {true, 40, 10, 61, 21}, {false, 0, 0, 101, 31}};
  for (const DrawEvents& k : kKillers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(k.owner) + (c.slow ? " slow" : " not slow") + " camera " + std::to_string(c.cx));
      CInstance* camera = Instance_CreateDepth(game::killer::obj_camera, 0, nullptr, nullptr, 0, 0);
      CInstance* i = Spawn(k.who, 100.2, 50.7);
      Position(i).x = 100.2;
      Position(i).y = 50.7;
      Position(camera).x = c.cx;
      Position(camera).y = c.cy;
      Drawn(i).isSlow = c.slow;
      ResetGameDevice();
      k.gui(i, i);
      EXPECT_EQ((DevicePixel(c.sx + 15, c.sy) & 0xFFFFFFu) != 0, c.slow);
      EXPECT_EQ((DevicePixel(c.sx + 16, c.sy + 1) & 0xFFFFFFu) != 0, c.slow);
      EXPECT_EQ(DevicePixel(c.sx, c.sy) & 0xFFFFFFu, 0u);
      EXPECT_EQ(DevicePixel(c.sx + 15, c.sy + 12) & 0xFFFFFFu, 0u);
      ClearScene();
    }
  }
}

}  // namespace
