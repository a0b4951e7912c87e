// The survivors' Create event. All six set the same shared variables in one
// order; each inserts its own ability variables at fixed places, and tails sets
// a few shared ones earlier. The order is kept because it is the order in which
// the instance's variables come into being.
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game::survivor {

namespace {

// One row of starting values per character. special points at one of the Script constants below,
// which must outlive it; RemainingVariables turns it into the specialFunc reference.
struct Parameters {
  bool canSpin;
  const Script* special;
  double acc, maxHSpeed, jumpForce;
};

const Script scr_amy_special("kwl_Script_scr_amy_special");
const Script scr_cream_special("kwl_Script_scr_cream_special");
const Script scr_egg_special("kwl_Script_scr_egg_special");
const Script scr_knux_special("kwl_Script_scr_knux_special");
const Script scr_sally_special("kwl_Script_scr_sally_special");
const Script scr_tails_special("kwl_Script_scr_tails_special");

// The kind must be one of the six, since the fallback row has a null special and
// RemainingVariables dereferences it. SlowEnd in survivor_overlay.cpp repeats acc and maxHSpeed as
// literals, for example 0.045835 and 9 for egg, so a change here must be made there too.
Parameters ParametersOf(Kind kind) {
  switch (kind) {
    case Kind::Amy: return {false, &scr_amy_special, 0.046875, 11, 7};
    case Kind::Cream: return {true, &scr_cream_special, 0.046875, 11, 7};
    case Kind::Egg: return {false, &scr_egg_special, 0.045835, 9, 6.2};
    case Kind::Knux: return {true, &scr_knux_special, 0.046835, 11, 6.5};
    case Kind::Sally: return {false, &scr_sally_special, 0.046875, 11, 6.5};
    case Kind::Tails: return {true, &scr_tails_special, 0.046875, 11, 7};
  }
  return {};
}

void CreateAt(const Survivor& self, int32_t object) {
  instance_create_depth(self.x, self.y, 0, ObjectRef(object));
}

// Shared variables 1 to 12 with the extras that come before the puppet.
void FirstVariables(const Survivor& self, Kind kind) {
  self.gspd = 0;
  self.xspd = 0;
  self.yspd = 0;
  self.state = 0;
  self.angle = 0;
  self.hurttime = 0;
  self.rings = 0;
  self.effectTime = 0;
  switch (kind) {
    case Kind::Egg:
      // EndStep picks egg's state 14 for a value below 0, so starting at 0 gives the plain air
      // state 4.
      self.djumpRecharge = 0;
      self.trackerRecharge = 0;
      self.shieldRechrage = 0;
      break;
    case Kind::Knux:
      self.attackTimer = 0;
      self.glideTimer = 0;
      self.glideTimeout = 0;
      break;
    case Kind::Sally:
      self.attackTimer = 0;
      self.shieldTimer = 0;
      self.shieldRechrage = 0;
      break;
    case Kind::Tails:
      self.flyTimer = -420;
      self.flyGrv = 0;
      self.attackTimer = 0;
      self.attackCharge = 0;
      self.attackAfter = 0;
      self.attackKDir = 0;
      break;
    default: break;
  }
  self.revivalTimes = 0;
  if (kind == Kind::Tails) self.shockedTimer = 0;
  self.deadTimer = 0;
  self.deadColor = 16777215;
  // Tails gets redRingTimer before the puppet exists and the others after it, which is why this
  // branch returns early and RemainingVariables skips tails for the same variable.
  if (kind == Kind::Tails) {
    self.redRingTimer = 0;
    return;
  }
  self.shockedTimer = 0;
  if (kind == Kind::Cream) {
    self.ringsTimer = 0;
    self.ringsSpawn = 0;
  }
}

// Shared variables 14 to 46 with the extras that come after the puppet.
void RemainingVariables(const Survivor& self, Kind kind) {
  if (kind != Kind::Tails) self.redRingTimer = 0;
  if (kind == Kind::Knux) self.glide_xspd = 0;
  if (kind == Kind::Sally) self.slideSpeed = 5;
  self.bounceTimer = 0;
  self.shards = 0;
  self.chunkX = -1000;
  self.chunkY = -1000;
  self.chunkTimer = 0;
  if (kind == Kind::Amy) {
    self.attackTimer = 0;
    self.hjumpTimer = 0;
    self.isHJ = false;
  } else if (kind == Kind::Cream) {
    self.isColliding = false;
    self.dashing = 0;
    self.flyTimer = 0;
    self.flyTimeout = 0;
    self.dashTimer = 0;
  }
  self.hp = 100;
  self.isGrounded = false;
  self.isJumping = false;
  self.isLookingUp = false;
  self.isLookingDown = false;
  self.isDead = false;
  self.isHurt = false;
  self.isFlying = false;
  self.isSpinning = false;
  // Tails creates justJumped then isHiding before isAttacking; the others create isHiding then
  // justJumped after it. Merging the branches would change the creation order.
  if (kind == Kind::Tails) {
    self.justJumped = false;
    self.isHiding = false;
  }
  self.isAttacking = false;
  if (kind == Kind::Egg || kind == Kind::Knux || kind == Kind::Sally) self.isGliding = false;
  if (kind != Kind::Tails) self.isHiding = false;
  if (kind == Kind::Sally) self.isSliding = false;
  if (kind != Kind::Tails) self.justJumped = false;
  if (kind == Kind::Egg) self.isColliding = false;
  self.emotion = false;
  self.isBoosting = false;
  self.isZipline = false;
  if (kind == Kind::Knux) self.isStuck = false;
  self.isOnEdge = false;
  // PreDraw copies edgeDir into image_xscale, so it must start nonzero.
  self.edgeDir = 1;
  // MoveOrShock tests canMove for tails alone; while it is false, specialFunc runs in place of
  // both normal movement and the shock.
  if (kind == Kind::Tails) self.canMove = true;
  self.canLookDown = true;
  self.canLookUp = true;
  const Parameters p = ParametersOf(kind);
  self.canSpin = p.canSpin;
  self.specialFunc = ScriptReference(*p.special);
  self.acc = p.acc;
  self.maxHSpeed = p.maxHSpeed;
  self.maxYSpeed = 12;
  self.yAccel = 0.21875;
  self.jumpForce = p.jumpForce;
  self.isSlow = false;
  if (kind == Kind::Tails) self.recoil = 0;
}

}  // namespace

void Create(CInstance* selfInstance, Kind kind) {
  const Survivor self(selfInstance);
  FirstVariables(self, kind);
  // instance_create_depth runs the puppet's Create event before it returns, so that event can see
  // the first group of variables but not the remaining ones, nor reviveObj. FollowWithPuppet later
  // uses the stored reference to keep the puppet 40 pixels above the survivor.
  self.reviveObj = instance_create_depth(self.x, self.y, 0, ObjectRef(object::obj_revival_puppet));
  RemainingVariables(self, kind);
  if (kind == Kind::Tails) CreateAt(self, object::obj_tails_tail);
  // The sensors come last, once the survivor's variables are set, so their Create events can read
  // a complete survivor. Their references are not kept here.
  for (int32_t sensor : {object::obj_player_sensorTL, object::obj_player_sensorTR, object::obj_player_sensorL,
                         object::obj_player_sensorR, object::obj_player_sensorBL, object::obj_player_sensorBR,
                         object::obj_player_sensorAL, object::obj_player_sensorAR}) {
    CreateAt(self, sensor);
  }
}

}  // namespace game::survivor
