// The ability icons' captions read in full where the game draws them: for each
// character with every ability ready, the HUD the game draws on the live device
// from the real data file. Each icon it draws, drawn alone where the game put
// it, shows its caption (its white text); every pixel of that caption lies in
// the window, no other icon of the same HUD has a pixel there, and the whole HUD
// still shows it white. The caption also stands out from its badge under the
// red tint of an icon not yet ready.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../draw_recorder.h"
#include "../game_device.h"
#include "../scene.h"
#include "hud_character.h"
#include "game/hud/playerui.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/input/input_state.h"
#include "runtime/run/instance_create.h"

namespace {

using namespace gametest;

constexpr int32_t kCaptionPlayerUi = 199;
constexpr int kWindowWidth = 480, kWindowHeight = 270;
constexpr uint32_t kWhiteTint = 0xFFFFFF, kRedTint = 0x0000FF;  // as the game writes colours: red in the low byte

using CaptionLocal = HudCharacter;

using Point = std::pair<int, int>;  // GUI coordinates

// An icon drawn alone: its caption's pixels and every pixel it covers.
struct Alone {
  std::set<Point> caption, covered;
};

bool White(uint32_t rgba) { return ChannelOf(rgba, 0) > 200 && ChannelOf(rgba, 1) > 200 && ChannelOf(rgba, 2) > 200; }

// sRGB relative luminance of a device pixel.
double Luminance(uint32_t rgba) {
  const double weight[3] = {0.2126, 0.7152, 0.0722};
  double l = 0;
  for (int c = 0; c < 3; ++c) {
    const double v = ChannelOf(rgba, c) / 255.0;
    l += weight[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return l;
}

class HudCaptionsTest : public HudDeviceTest {
 protected:

  // The device shows the GUI from (left, top) around an icon drawn at (x, y).
  static Point ViewAround(double x, double y) { return {int(x) - 64, int(y) - 64}; }
  static void Show(Point view) {
    ResetGameDevice();
    GR_D3D_SetView(float(view.first), float(view.second), kDeviceWidth, kDeviceHeight, 0);
  }
  static std::vector<DrawnSprite> Record() {
    DrawRecorder recorder;
    DrawHud();
    return DrawRecorder::Drawn();
  }
  static void DrawHud() {
    CInstance* ui = Instance_CreateDepth(kCaptionPlayerUi, 0, nullptr, nullptr, 0, 0);
    kwl_Object_obj_playerui_Draw_64(ui, ui);
    Instance_Destroy(ui);
  }
  static void DrawAlone(const DrawnSprite& d, uint32_t tint) {
    kwl::Frame f("hud captions test", nullptr, nullptr);
    kwl::Call(kwl::kFn<"draw_sprite_ext">, kwl::SpriteRef(d.sprite), d.frame, d.x, d.y, 1, 1, 0, double(tint), 1);
  }
  // Calls `each` with the GUI point and colour of every device pixel within 48 of
  // the icon's origin (a 32-pixel cell lies within 32 of it).
  static void ForEachPixel(Point view, const std::function<void(Point, uint32_t)>& each) {
    const std::vector<uint32_t> px = DevicePixels();
    ASSERT_EQ(px.size(), size_t(kDeviceWidth) * kDeviceHeight);
    for (int y = 16; y < 112; ++y)
      for (int x = 16; x < 112; ++x) each({view.first + x, view.second + y}, px[size_t(y) * kDeviceWidth + x]);
  }
  static Alone Read(const DrawnSprite& d) {
    const Point view = ViewAround(d.x, d.y);
    Show(view);
    DrawAlone(d, kWhiteTint);
    Alone a;
    ForEachPixel(view, [&](Point p, uint32_t c) {
      if ((c & 0xFFFFFF) != 0) a.covered.insert(p);
      if (White(c)) a.caption.insert(p);
    });
    return a;
  }
  // The worst contrast between the caption and the rest of its icon under `tint`.
  static double Contrast(const DrawnSprite& d, const Alone& a, uint32_t tint) {
    const Point view = ViewAround(d.x, d.y);
    Show(view);
    DrawAlone(d, tint);
    double text = 1, face = 0;
    ForEachPixel(view, [&](Point p, uint32_t c) {
      if (a.caption.count(p)) text = std::min(text, Luminance(c));
      else if (a.covered.count(p)) face = std::max(face, Luminance(c));
    });
    return (text + 0.05) / (face + 0.05);
  }
};

TEST_F(HudCaptionsTest, EveryReadyIconShowsItsWholeCaptionOnScreenAndUncovered) {
  struct Case {
    const char* what;
    Character c;
    std::function<void(const CaptionLocal&)> set;
    int key = 0;  // held while the HUD is drawn
  };
  const auto killer = [](const CaptionLocal& s) {
    s.isJumping = true;
    s.attackTimer = 0;
    s.slimeTimer = -1200;
  };
  const auto stuck = [killer](bool grounded, double dir) {
    return [=](const CaptionLocal& s) {
      killer(s);
      s.stuckTimer = 16;
      s.isGrounded = grounded;
      s.stuckDir = dir;
    };
  };
  const auto exetior = [killer](bool grounded) {
    return [=](const CaptionLocal& s) {
      killer(s);
      s.isGrounded = grounded;
      s.bringTimer = 0;
      s.canSpawnRings = true;
    };
  };
  const auto survivor = [](bool revived, std::function<void(const CaptionLocal&)> ready) {
    return [=](const CaptionLocal& s) {
      s.state = 0;  // idle: the emotion icon shows too
      s.attackTimer = 0;
      s.revivalTimes = revived ? 2 : 0;
      ready(s);
    };
  };
  const auto tails = [](const CaptionLocal& s) { s.flyTimer = -420; };
  const auto knux = [](const CaptionLocal& s) { s.glideTimer = 0; };
  const auto egg = [](const CaptionLocal& s) {
    s.djumpRecharge = 0;
    s.shieldRechrage = 0;
    s.trackerRecharge = 0;
    s.isColliding = true;
  };
  const auto amy = [](const CaptionLocal& s) { s.hjumpTimer = 0; };
  const auto cream = [](const CaptionLocal& s) {
    s.flyTimer = 0;
    s.dashTimer = 0;
    s.ringsTimer = 0;
    s.isColliding = false;
  };
  const auto sally = [](const CaptionLocal& s) {
    s.shieldRechrage = 0;
    s.isGrounded = false;
  };
  const Case cases[] = {
      {"exe", kExe,
       [&](auto& s) {
         killer(s);
         s.invisTimer = -1200;
       }},
      {"chaos on the ground", kChaos,
       [&](auto& s) {
         killer(s);
         s.isGrounded = true;
       }},
      {"chaos in the air", kChaos, killer},
      {"chaos stuck, facing right", kChaos, stuck(true, 1)},
      {"chaos stuck, facing left", kChaos, stuck(true, -1)},
      {"chaos stuck in the air", kChaos, stuck(false, 1)},
      {"exetior on the ground", kExetior, exetior(true)},
      {"exetior in the air", kExetior, exetior(false)},
      {"exeller", kExeller,
       [&](auto& s) {
         killer(s);
         s.cloneTimer = 0;
         s.cloneCount = 0;
       }},
      {"exeller switching clones", kExeller,
       [&](auto& s) {
         killer(s);
         s.cloneCount = 1;
       },
       kKeyDown},
      {"tails", kTails, survivor(false, tails)},
      {"tails revived", kTails, survivor(true, tails)},
      {"knuckles", kKnux, survivor(false, knux)},
      {"knuckles revived", kKnux, survivor(true, knux)},
      {"eggman", kEgg, survivor(false, egg)},
      {"amy", kAmy, survivor(false, amy)},
      {"cream", kCream, survivor(false, cream)},
      {"cream revived", kCream, survivor(true, cream)},
      {"sally", kSally, survivor(false, sally)},
      {"sally revived", kSally, survivor(true, sally)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const CaptionLocal s(Spawn(k.c, 500, 300));
    game::global.playerControls = true;  // some killers arrive with the controls held back
    s.isGrounded = false;
    s.isJumping = false;
    k.set(s);
    if (k.key != 0) {
      Hold(k.key);
      IO_StepInput();
    }
    const std::vector<DrawnSprite> drawn = Record();
    ASSERT_GE(drawn.size(), 2u);
    std::vector<Alone> alone;
    for (const DrawnSprite& d : drawn) {
      SCOPED_TRACE(testing::Message() << "sprite " << d.sprite << " frame " << d.frame);
      // Ready: at full opacity, as it is.
      EXPECT_EQ(d.alpha, 1);
      EXPECT_EQ(d.xscale, 1);
      alone.push_back(Read(d));
      EXPECT_GT(alone.back().caption.size(), 20u) << "a caption";
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "sprite " << drawn[i].sprite << " frame " << drawn[i].frame);
      int off = 0;
      for (const Point& p : alone[i].caption)
        off += p.first < 0 || p.second < 0 || p.first >= kWindowWidth || p.second >= kWindowHeight;
      EXPECT_EQ(off, 0) << "caption pixels outside the window";
      for (size_t j = 0; j < drawn.size(); ++j) {
        if (j == i) continue;
        int under = 0;
        for (const Point& p : alone[i].caption) under += int(alone[j].covered.count(p));
        EXPECT_EQ(under, 0) << "caption pixels under sprite " << drawn[j].sprite;
      }
      // The whole HUD, as the game draws it, around this icon.
      const Point view = ViewAround(drawn[i].x, drawn[i].y);
      Show(view);
      DrawHud();
      int lost = 0;
      ForEachPixel(view, [&](Point p, uint32_t c) { lost += alone[i].caption.count(p) && !White(c); });
      EXPECT_EQ(lost, 0) << "caption pixels not white in the HUD";
      EXPECT_GE(Contrast(drawn[i], alone[i], kWhiteTint), 7.0);
      EXPECT_GE(Contrast(drawn[i], alone[i], kRedTint), 4.5) << "under the red tint";
    }
    if (k.key != 0) {
      Release(k.key);
      IO_StepInput();
    }
    ClearScene();
  }
}

}  // namespace
