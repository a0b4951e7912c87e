// obj_playerui: the local player's ability HUD on the GUI layer. Each icon
// shows how far its ability has recharged: readiness r places it at r times
// its step from the left edge, at alpha r, white when ready and red otherwise.
// Killers add a jump-state icon, survivors an emotion icon. Nothing is kept
// between frames.
#include "game/globals/globals.h"
#include "game/hud/playerui.h"

using namespace kwl;

namespace {

constexpr int32_t kWhite = 16777215, kRed = 255;
using game::sprite::spr_jump_state, game::sprite::spr_emotion;

// The local player's character, whichever it is.
struct Character : View {
  using View::View;
  Field<"isDead"> isDead{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"isJumping"> isJumping{*this};
  Field<"isColliding"> isColliding{*this};
  Field<"state"> state{*this};
  Field<"emotion"> emotion{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"attackTimer"> attackTimer{*this};
  Field<"invisTimer"> invisTimer{*this};
  Field<"slimeTimer"> slimeTimer{*this};
  Field<"stuckTimer"> stuckTimer{*this};
  Field<"stuckDir"> stuckDir{*this};
  Field<"bringTimer"> bringTimer{*this};
  Field<"canSpawnRings"> canSpawnRings{*this};
  Field<"cloneTimer"> cloneTimer{*this};
  Field<"cloneCount"> cloneCount{*this};
  Field<"flyTimer"> flyTimer{*this};
  Field<"glideTimer"> glideTimer{*this};
  Field<"djumpRecharge"> djumpRecharge{*this};
  Field<"shieldRechrage"> shieldRechrage{*this};
  Field<"trackerRecharge"> trackerRecharge{*this};
  Field<"hjumpTimer"> hjumpTimer{*this};
  Field<"dashTimer"> dashTimer{*this};
  Field<"ringsTimer"> ringsTimer{*this};
};

struct Depth : View {
  using View::View;
  Field<"depth"> depth{*this};
};

// The standard icon at readiness r: x = r * k, alpha r, white only when ready.
void Icon(int32_t sprite, Num frame, Num r, double k, double y, bool extraReady = true) {
  // extraReady affects only the tint: a fully recharged icon whose extra condition fails sits at
  // its final place with full alpha, but red.
  const int32_t tint = r == 1 && extraReady ? kWhite : kRed;
  Call(kFn<"draw_sprite_ext">, SpriteRef(sprite), frame, r * k, y, 1, 1, 0, tint, r);
}

// 1 - min(t, n) / n: ready when the timer has run down to 0.
Num Recharged(Num t, double n) { return 1 - min(t, n) / n; }
// 1 - max(t, 0) / n.
Num RechargedFrom0(Num t, double n) { return 1 - max(t, 0) / n; }

// Unlike the ability icons this one stays at a fixed place: white and opaque in a jump with
// controls enabled, red at half alpha otherwise, and invisible while Chaos has slimeTimer above 0.
// The chaos flag is tested first, so slimeTimer is not read for the other killers.
void JumpState(const Character& c, bool chaos) {
  const bool j = game::global.playerControls && c.isJumping;
  const bool slime = chaos && c.slimeTimer > 0;
  const int32_t tint = j && !slime ? kWhite : kRed;
  const double alpha = slime ? 0 : j ? 1 : 0.5;
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_jump_state), 0, 3, 218, 1, 1, 0, tint, alpha);
}

void Exe(const Character& c) {
  // With attackTimer at 90 the readiness is 1 - 90 / 180 = 0.5, so the icon is red at x 5 with
  // alpha 0.5; at 0 it is white at x 10. Values above 180 count as 180 and hide it.
  Icon(game::sprite::spr_456, 0, Recharged(c.attackTimer, 180), 10, 240);
  JumpState(c, false);
  // This timer recharges below zero: -600 gives 0.5 and -1200 gives 1, while a positive value is
  // held at 0 and hides the icon.
  Icon(game::sprite::spr_458, 0, min(c.invisTimer, 0) / -1200, 4, 250);
}

void Chaos(const Character& c) {
  if (c.stuckTimer <= 15) {
    // A running slimeTimer forces readiness 0, which hides the attack icon whatever attackTimer
    // says.
    const Num r = c.slimeTimer > 0 ? Num(0) : Recharged(c.attackTimer, 120);
    Icon(game::sprite::spr_446, c.isGrounded ? 0 : 1, r, 10, 240);
  } else {
    // The stuck icon faces the wall the killer sticks to.
    int frame = 2;
    // Frame 2 remains in the air, or on the ground when stuckDir is 0.
    if (c.isGrounded && c.stuckDir > 0) frame = 1;
    if (c.isGrounded && c.stuckDir < 0) frame = 0;
    Icon(game::sprite::spr_448, frame, 1, 10, 240);
  }
  JumpState(c, true);
  // The icon is held fully ready while slimeTimer is positive, drops to 0 when the timer reaches
  // 0, then climbs back as it goes negative: -300 gives 0.25.
  Icon(game::sprite::spr_447, 0, c.slimeTimer > 0 ? Num(1) : min(c.slimeTimer, 0) / -1200, 4, 250);
}

void Exetior(const Character& c) {
  Icon(game::sprite::spr_461, c.isGrounded ? 0 : 1, Recharged(c.attackTimer, 180), 10, 240);
  JumpState(c, false);
  // At bringTimer 1260 the readiness is 0.5. At 0 the icon is in place but stays red until
  // canSpawnRings is set.
  Icon(game::sprite::spr_462, 0, 1 - c.bringTimer / 2520, 4, 250, bool(c.canSpawnRings));
}

void Exeller(const Character& c) {
  Icon(game::sprite::spr_456, 0, Recharged(c.attackTimer, 180), 10, 240);
  JumpState(c, false);
  int32_t sprite = 459;
  Num r = 1 - c.cloneTimer / 1800;
  // Holding down or up with at least one clone swaps in the other icon, shown as ready regardless
  // of cloneTimer.
  if ((keyboard_check(game::global.KeyDown) || keyboard_check(game::global.KeyUp)) && c.cloneCount > 0) {
    sprite = 460;
    r = 1;
  }
  // Two or more clones hide the clone icon. The test on 459 spares the swapped icon, which must
  // still show at that count.
  if (sprite == 459 && c.cloneCount >= 2) r = 0;
  Icon(sprite, 0, r, 4, 250);
}

// From the second revival on, R selects frame 1 of some icons and several recharge lengths get
// shorter. The same timer then reads differently: for character 2, an attackTimer of 300 gives
// 0.75 out of 1200 but 0 out of 300.
void Survivor(const Character& c, int character) {
  const bool revived = c.revivalTimes >= 2;
  const int R = revived ? 1 : 0;
  switch (character) {
    case 1:
      // Counts below zero like the killers' invisTimer: -210 gives 0.5.
      Icon(game::sprite::spr_468, R, min(c.flyTimer, 0) / -420, 10, 240);
      Icon(game::sprite::spr_467, 0, 1 - c.attackTimer / (revived ? 720 : 1380), 12, 250);
      break;
    case 2: {
      Icon(game::sprite::spr_464, R, Recharged(c.glideTimer, 900), 10, 240);
      const double m = revived ? 300 : 1200;
      Icon(game::sprite::spr_463, 0, Recharged(c.attackTimer, m), 10, 258);
      break;
    }
    case 3:
      // RechargedFrom0 holds the timer at 0 or above, so one that has run below zero still gives
      // exactly 1, which the white tint depends on.
      Icon(game::sprite::spr_452, 0, RechargedFrom0(c.djumpRecharge, 600), 10, 222);
      Icon(game::sprite::spr_453, 0, RechargedFrom0(c.shieldRechrage, 1200), 10, 240);
      // Turns white only while isColliding is set; the rings icon of character 5 needs the
      // reverse.
      Icon(game::sprite::spr_454, 0, RechargedFrom0(c.trackerRecharge, 1800), 10, 258, bool(c.isColliding));
      break;
    case 4:
      Icon(game::sprite::spr_445, 0, RechargedFrom0(c.hjumpTimer, 540), 10, 240);
      Icon(game::sprite::spr_444, 0, RechargedFrom0(c.attackTimer, revived ? 300 : 1200), 10, 258);
      break;
    case 5:
      Icon(game::sprite::spr_450, R, RechargedFrom0(c.flyTimer, 900), 10, 222);
      Icon(game::sprite::spr_449, 0, RechargedFrom0(c.dashTimer, 1800), 10, 240);
      // The rings icon sits one pixel higher than the other third-row icons.
      Icon(game::sprite::spr_451, R, RechargedFrom0(c.ringsTimer, 1800), 10, 257, !c.isColliding);
      break;
    case 6:
      // Even when recharged, this icon is white only off the ground.
      Icon(game::sprite::spr_465, R, RechargedFrom0(c.attackTimer, revived ? 240 : 900), 10, 240, !c.isGrounded);
      Icon(game::sprite::spr_466, R, RechargedFrom0(c.shieldRechrage, revived ? 900 : 1800), 10, 258);
      break;
    default: break;
  }
}

}  // namespace

void kwl_Object_obj_playerui_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  // Lower depths are drawn later in GameMaker, so this puts the HUD in front of instances with a
  // higher depth.
  Depth(self).depth = -1001;
}

void kwl_Object_obj_playerui_Draw_64(CInstance* self, CInstance* other) {
  using game::global;
  Frame frame(__func__, self, other);
  if (!global.showHud) return;
  const Value player = global.player.value();
  // The instance must exist before its fields are read through the view.
  if (!instance_exists(player)) return;
  const Character c(Place::Of(player));
  if (c.isDead) return;
  // Character 0 is the killer side, where exeCharacter picks the icon set; a value outside 0 to 3
  // draws none.
  if (global.character == 0) {
    if (global.exeCharacter == 0) Exe(c);
    if (global.exeCharacter == 1) Chaos(c);
    if (global.exeCharacter == 2) Exetior(c);
    if (global.exeCharacter == 3) Exeller(c);
  } else {
    // Comparing against 1 to 6 hands Survivor a plain int for its switch, and any other value
    // draws no ability icons.
    for (int character = 1; character <= 6; ++character) {
      if (global.character == character) Survivor(c, character);
    }
  }
  // Tested apart from the ability icons, so a survivor whose number matched none of them can still
  // get the emotion icon.
  if (global.character != 0 && (c.state == 0 || c.emotion)) {
    Call(kFn<"draw_sprite">, SpriteRef(spr_emotion), 0, 470, 222);
  }
}
