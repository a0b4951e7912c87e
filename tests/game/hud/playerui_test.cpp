// The ability HUD drawn on the live device and read back: for a table of
// player states, each icon's place (its readiness times its step), its tint
// (white when ready, red otherwise) and its opacity (its readiness), the
// killers' jump-state icon, the survivors' emotion icon, and nothing at all
// with the HUD off or the player missing or dead.
#include <functional>
#include <string>
#include <vector>

#include "../game_device.h"
#include "../scene.h"
#include "hud_character.h"
#include "game/hud/playerui.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/input/input_state.h"
#include "runtime/run/instance_create.h"

namespace {

using namespace gametest;
using kwl::Value;

constexpr int32_t kPlayerUi = 199;
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF;  // as the game writes colours: red in the low byte

using PlayerUiLocal = HudCharacter;

// One read-back point in GUI coordinates: the icon expected there (by its
// sprite, frame and origin) with its tint and alpha; sprite -1 for nothing.
struct Probe {
  // gx, gy is the GUI pixel read back; cx, cy is where the sprite's origin should stand. Their
  // difference picks the pixel of the sprite to compare: {25, 242, 456, 0, 10, 240} expects the
  // pixel 15 right of and 2 below the origin of sprite 456, frame 0. A wrong icon position
  // therefore shows up as a wrong colour.
  int gx, gy;
  int sprite = -1, frame = 0;
  int cx = 0, cy = 0;
  uint32_t tint = kWhite;
  double alpha = 1;
};
// Leaves sprite at -1, so Expect compares with plain black. Placed one pixel past a lit probe, as
// (26, 242) after (25, 242), it pins the icon's right edge.
Probe Black(int gx, int gy) { return {gx, gy}; }

// The GUI area shown on the 320 x 240 device: from (left, top).
void ShowGui(int left, int top) {
  ResetGameDevice();
  // The view is as large as the device, so one GUI pixel is one device pixel and GUI (gx, gy) is
  // read at (gx - left, gy - top).
  GR_D3D_SetView(float(left), float(top), kDeviceWidth, kDeviceHeight, 0);
}

class PlayerUiTest : public HudDeviceTest {
 protected:
  // The colour of the sprite's frame at (ox, oy) from its origin, drawn alone.
  static uint32_t Reference(int sprite, int frame, int ox, int oy) {
    // This draws on the same device as the HUD, so the colour has to be read out before Draw is
    // called, as Expect does.
    ShowGui(0, 0);
    kwl::Frame f("test", nullptr, nullptr);
    kwl::Call(kwl::kFn<"draw_sprite">, kwl::SpriteRef(sprite), frame, 100, 100);
    return DevicePixel(100 + ox, 100 + oy);
  }
  // The HUD keeps nothing between frames: a new one draws each time.
  static void Draw(int left, int top) {
    ShowGui(left, top);
    CInstance* ui = Instance_CreateDepth(kPlayerUi, 0, nullptr, nullptr, 0, 0);
    kwl_Object_obj_playerui_Draw_64(ui, ui);
    Instance_Destroy(ui);
  }
  // Draws the HUD for the area of each probe and compares.
  void Expect(const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
      SCOPED_TRACE(testing::Message() << "at (" << p.gx << ", " << p.gy << ")");
      uint32_t expected = 0;
      if (p.sprite >= 0) {
        const uint32_t ref = Reference(p.sprite, p.frame, p.gx - p.cx, p.gy - p.cy);
        for (int c = 0; c < 3; ++c) {
          // Models the blend over black: the sprite's channel times the tint's, times the opacity.
          // A channel of 200 under kRed at 0.5 becomes 100 in red and 0 in green and blue.
          const double v = ChannelOf(ref, c) * ((p.tint >> (8 * c)) & 0xFF) / 255.0 * std::min(p.alpha, 1.0);
          // Adding 0.5 before the cast rounds to nearest; the channel then goes back to its own
          // byte, red lowest.
          expected |= uint32_t(v + 0.5) << (8 * c);
        }
        // A black reference would match an empty screen and prove nothing. The assertion returns
        // from Expect alone, so the remaining probes of this case are skipped but the caller still
        // clears the scene and goes on to its next case.
        ASSERT_NE(ref & 0xFFFFFF, 0u) << "the probe must fall on the sprite";
      }
      // The GUI is wider than the device, so probes from x 320 on use a view starting at 160: the
      // emotion icon's x 460 is read at device x 300. Starting 40 down brings the rows up to y 279
      // into the view.
      const int left = p.gx >= kDeviceWidth ? 160 : 0, top = 40;
      Draw(left, top);
      const uint32_t got = DevicePixel(p.gx - left, p.gy - top);
      // Two steps of 255 are allowed for rounding in the device's blending.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(ChannelOf(got, c), ChannelOf(expected, c), 2) << "channel " << c;
    }
  }
  CInstance* Local(Character c) { return Spawn(c, 500, 300); }
};

TEST_F(PlayerUiTest, TheHudSitsInFrontOfTheOtherGuiLayers) {
  CInstance* ui = Instance_CreateDepth(kPlayerUi, 0, nullptr, nullptr, 0, 0);
  struct Depth : kwl::View {
    using View::View;
    Field<"depth"> depth{*this};
  };
  // Lower depths are drawn later, and so in front.
  EXPECT_EQ(Num(Depth(ui).depth), -1001);
}

TEST_F(PlayerUiTest, KillerIconsShowTheirReadiness) {
  struct Case {
    const char* what;
    Character c;
    // The view passed in is const, but assigning to its fields writes to the player's instance,
    // which is where the HUD finds the values.
    std::function<void(const ::PlayerUiLocal&)> set;
    std::vector<Probe> probes;
  };
  // The expected x follows from the timer. For exe's attack, readiness is 1 - attackTimer / 180
  // and the step is 10: a timer of 0 gives x 10, 90 gives x 5 at half opacity, and -90 gives x 15,
  // where the opacity stays at 1.
  const Case cases[] = {
      {"exe ready, not jumping", kExe, [](auto& s) { s.attackTimer = 0; s.invisTimer = -1200; },
       {{25, 242, 456, 0, 10, 240}, Black(26, 242), {10, 218, 457, 0, 3, 218, kRed, 0.5},
        {10, 250, 458, 0, 4, 250}, Black(20, 250)}},
      {"exe recharging, jumping", kExe,
       [](auto& s) {
         s.attackTimer = 90;
         // This timer counts the other way: -1200 is fully ready at x 4, so -600 is half ready at
         // x 2.
         s.invisTimer = -600;
         s.isJumping = true;
       },
       {{20, 242, 456, 0, 5, 240, kRed, 0.5}, Black(21, 242), {10, 218, 457, 0, 3, 218, kWhite, 1},
        {10, 250, 458, 0, 2, 250, kRed, 0.5}, Black(18, 250)}},
      {"exe's attack timer below 0 puts the icon further right, red", kExe,
       [](auto& s) { s.attackTimer = -90; }, {{30, 242, 456, 0, 15, 240, kRed, 1}, Black(31, 242)}},
      {"exe invisible: no invisibility icon", kExe, [](auto& s) { s.invisTimer = 300; }, {Black(10, 250)}},
      {"chaos in its slime form", kChaos,
       [](auto& s) {
         // Both the attack's place and the jump icon's place are expected black here, even with
         // isJumping set.
         s.slimeTimer = 300;
         s.isJumping = true;
       },
       {Black(10, 218), {10, 250, 447, 0, 4, 250}, Black(10, 240)}},
      {"chaos stuck on the ground facing right", kChaos,
       [](auto& s) {
         // 16 on the ground expects sprite 448, while 15 in the air, in the next case, expects the
         // attack's 446. The two cases differ in ground contact as well as in the timer.
         s.stuckTimer = 16;
         s.isGrounded = true;
         s.stuckDir = 1;
       },
       {{25, 242, 448, 1, 10, 240}}},
      {"chaos attack recharging in the air", kChaos,
       [](auto& s) {
         s.stuckTimer = 15;
         s.slimeTimer = 0;
         s.attackTimer = 60;
       },
       {{12, 242, 446, 1, 5, 240, kRed, 0.5}, Black(13, 242)}},
      {"exetior attack ready on the ground", kExetior,
       [](auto& s) {
         s.isGrounded = true;
         s.bringTimer = 2520;
       },
       {{17, 240, 461, 0, 10, 240}, Black(18, 240), Black(10, 250)}},
      {"exetior rings ready where none may spawn", kExetior,
       [](auto& s) {
         s.attackTimer = 180;
         s.bringTimer = 0;
         // Tint and opacity part here: the recharge is complete, so the icon is opaque and at its
         // full x, but it is red because the rings can't be used.
         s.canSpawnRings = false;
       },
       {{19, 250, 462, 0, 4, 250, kRed, 1}, Black(20, 250)}},
      {"exetior rings ready", kExetior,
       [](auto& s) {
         s.attackTimer = 180;
         s.bringTimer = 0;
         s.canSpawnRings = true;
       },
       {{19, 250, 462, 0, 4, 250}}},
      {"exeller clone recharging", kExeller,
       [](auto& s) {
         s.attackTimer = 180;
         // 900 of 1800 left gives readiness 0.5, so x 2 with a step of 4.
         s.cloneTimer = 900;
         s.cloneCount = 0;
       },
       {{10, 250, 459, 0, 2, 250, kRed, 0.5}}},
      {"exeller with two clones", kExeller,
       [](auto& s) {
         s.attackTimer = 180;
         s.cloneTimer = 0;
         s.cloneCount = 2;
       },
       {Black(10, 250)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const ::PlayerUiLocal s(Local(k.c));
    // These defaults must come before set, which overrides them; the other way round, a case that
    // asks for jumping or standing would lose it.
    s.isGrounded = false;
    s.isJumping = false;
    k.set(s);
    Expect(k.probes);
    ClearScene();
  }
}

TEST_F(PlayerUiTest, ExellerShowsItsCloneSwitchWhileAnUpOrDownKeyIsHeld) {
  for (int key : {kKeyDown, kKeyUp}) {
    SCOPED_TRACE(key);
    const ::PlayerUiLocal s(Local(kExeller));
    s.attackTimer = 180;
    // With the clone's recharge at its full 1800 the switch icon is still expected white, opaque
    // and at its full x 4, so it doesn't depend on that timer.
    s.cloneTimer = 1800;
    s.cloneCount = 2;
    Hold(key);
    // The key's new state has to be stepped in before the HUD draws.
    IO_StepInput();
    Expect({{10, 250, 460, 0, 4, 250}});
    Release(key);
    // Without this second step, Down could still count as held in the Up pass and light the icon
    // by itself.
    IO_StepInput();
    ClearScene();
  }
}

TEST_F(PlayerUiTest, SurvivorIconsShowTheirReadiness) {
  struct Case {
    const char* what;
    Character c;
    std::function<void(const ::PlayerUiLocal&)> set;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"tails flight ready", kTails,
       [](auto& s) {
         s.flyTimer = -420;
         s.attackTimer = 1380;
       },
       {{25, 242, 468, 0, 10, 240}, Black(26, 242), Black(20, 250)}},
      {"tails revived, attack half recharged", kTails,
       [](auto& s) {
         s.revivalTimes = 2;
         s.flyTimer = 0;
         // Half ready at 360 means a full wait of 720 once revived; the step is 12, hence x 6.
         s.attackTimer = 360;
       },
       {{21, 250, 467, 0, 6, 250, kRed, 0.5}, Black(22, 250)}},
      {"knux revived: glide frame 1, attack ready sooner", kKnux,
       [](auto& s) {
         s.revivalTimes = 2;
         s.glideTimer = 0;
         s.attackTimer = 0;
       },
       {{25, 242, 464, 1, 10, 240}, {25, 260, 463, 0, 10, 258}}},
      {"knux attack recharging", kKnux,
       [](auto& s) {
         s.glideTimer = 900;
         s.attackTimer = 600;
       },
       {Black(25, 242), {20, 260, 463, 0, 5, 258, kRed, 0.5}, Black(21, 260)}},
      {"egg ready, the tracker needs its contact", kEgg,
       [](auto& s) {
         s.djumpRecharge = 0;
         s.shieldRechrage = 0;
         s.trackerRecharge = 0;
         // Without contact the tracker is expected red though its recharge is over: opaque, at its
         // full x of 10.
         s.isColliding = false;
       },
       {{25, 222, 452, 0, 10, 222}, {25, 240, 453, 0, 10, 240}, {25, 260, 454, 0, 10, 258, kRed, 1}}},
      {"egg's tracker in contact", kEgg,
       [](auto& s) {
         // Unlike exe's attack timer, a value below 0 doesn't push this icon past x 10.
         s.trackerRecharge = -5;  // below 0 counts as ready
         s.isColliding = true;
       },
       {{25, 260, 454, 0, 10, 258}}},
      {"amy's hammer jump half recharged", kAmy,
       [](auto& s) {
         // 270 of 540 left gives readiness 0.5, so x 5.
         s.hjumpTimer = 270;
         s.attackTimer = 0;
       },
       {{20, 240, 445, 0, 5, 240, kRed, 0.5}, {25, 260, 444, 0, 10, 258}}},
      {"cream's rings stand a pixel higher and need no contact", kCream,
       [](auto& s) {
         s.ringsTimer = 0;
         // Contact works against the rings, the reverse of egg's tracker: true turns a ready icon
         // red, and false in the next case leaves it white.
         s.isColliding = true;
         s.flyTimer = 900;
         s.dashTimer = 1800;
       },
       {{25, 260, 451, 0, 10, 257, kRed, 1}, Black(25, 261)}},
      {"cream revived: flight and rings frame 1", kCream,
       [](auto& s) {
         s.revivalTimes = 2;
         s.flyTimer = 0;
         s.dashTimer = 0;
         s.ringsTimer = 0;
         s.isColliding = false;
       },
       {{25, 222, 450, 1, 10, 222}, {25, 240, 449, 0, 10, 240}, {25, 260, 451, 1, 10, 257}}},
      {"sally's ready attack is red on the ground", kSally,
       [](auto& s) {
         s.isGrounded = true;
         s.attackTimer = 0;
         s.shieldRechrage = 1800;
       },
       {{25, 242, 465, 0, 10, 240, kRed, 1}, Black(25, 260)}},
      {"sally revived in the air", kSally,
       [](auto& s) {
         s.revivalTimes = 2;
         s.attackTimer = 0;
         // Half ready at 450 means a full wait of 900 once revived.
         s.shieldRechrage = 450;
       },
       {{25, 242, 465, 1, 10, 240}, {20, 260, 466, 1, 5, 258, kRed, 0.5}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const ::PlayerUiLocal s(Local(k.c));
    s.isGrounded = false;
    s.revivalTimes = 0;
    k.set(s);
    Expect(k.probes);
    ClearScene();
  }
}

TEST_F(PlayerUiTest, TheEmotionIconShowsForAnIdleOrEmotingSurvivorOnly) {
  struct Case {
    const char* what;
    Character c;
    double state;
    bool emotion, shown;
  };
  const Case cases[] = {
      {"an idle survivor", kAmy, 0, false, true},
      {"a survivor emoting", kTails, 9, true, true},
      {"a running survivor", kKnux, 2, false, false},
      {"an idle killer", kExe, 0, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const ::PlayerUiLocal s(Local(k.c));
    s.state = k.state;
    s.emotion = k.emotion;
    // The probe lies 10 pixels left of the icon's origin at (470, 222).
    Expect({k.shown ? Probe{460, 222, 455, 0, 470, 222} : Black(460, 222)});
    ClearScene();
  }
}

TEST_F(PlayerUiTest, NothingIsDrawnWithTheHudOffOrNoLivingPlayer) {
  enum class Off { Hud, Dead, Missing };
  for (Off off : {Off::Hud, Off::Dead, Off::Missing}) {
    SCOPED_TRACE(int(off));
    // The Hud pass turns this off, so it is turned on again for the passes after it.
    game::global.showHud = true;
    const ::PlayerUiLocal s(Local(kAmy));
    // Idle, with both timers at 0, all three probed places would be lit; black can then come only
    // from the condition under test.
    s.state = 0;
    s.attackTimer = 0;
    s.hjumpTimer = 0;
    if (off == Off::Hud) game::global.showHud = false;
    if (off == Off::Dead) s.isDead = true;
    // From here on s refers to a removed instance and must not be used.
    if (off == Off::Missing) ClearScene();
    Expect({Black(25, 242), Black(25, 260), Black(460, 222)});
    ClearScene();
  }
}

TEST_F(PlayerUiTest, ACharacterNumberOutsideTheTablesGetsOnlyTheEmotionIcon) {
  const ::PlayerUiLocal s(Local(kAmy));
  s.state = 0;
  s.hjumpTimer = 0;
  // Set after the spawn, so that 9 is the number in force when the HUD draws. The instance is
  // still an idle amy with her hammer jump ready, whose icon would otherwise light (25, 242).
  game::global.character = 9;
  Expect({Black(25, 242), {460, 222, 455, 0, 470, 222}});
}

}  // namespace
