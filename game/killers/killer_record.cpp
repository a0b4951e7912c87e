// The killers' record: the Create event that gives exe, exeller and exetior
// their starting values, ability, taunts and companions, and the alarm that
// ends a slow. The three differ only in the values of one table.
#include "game/killers/killer.h"

using namespace kwl;

namespace game::killer {

namespace {

struct Differences {
  double acc, maxHSpeed, invisTimer;
  const Script* special;
  const char* taunt1;
  const char* taunt2;
  bool blocksControls;
};

const Script scr_exe_special("kwl_Script_scr_exe_special");
const Script scr_exeller_special("kwl_Script_scr_exeller_special");
const Script scr_exetior_special("kwl_Script_scr_exetior_special");

// exe's taunt ids run the other way round.
Differences Of(Kind kind) {
  switch (kind) {
    case Kind::Exe: return {0.056875, 12, -1200, &scr_exe_special, "texe1", "texe0", false};
    case Kind::Exeller: return {0.056875, 12, 0, &scr_exeller_special, "texeller0", "texeller1", true};
    case Kind::Exetior: return {0.051875, 11, 0, &scr_exetior_special, "texetior0", "texetior1", true};
  }
  return {};
}

struct Unlockables : View {
  Unlockables() : View(Place::Target(obj_unlockables)) {}
  Field<"trades"> trades{*this};
};
const Unlockables unlockables;

void Motion(const Killer& self) {
  self.gspd = 0;
  self.xspd = 0;
  self.yspd = 0;
  self.angle = 0;
  self.isGrounded = false;
  self.isJumping = false;
  self.isSpinning = false;
  self.isLookingUp = false;
  self.isLookingDown = false;
  self.isBoosting = false;
  self.isZipline = false;
  self.isOnEdge = false;
  self.edgeDir = 1;
  self.isHiding = false;
  self.justJumped = false;
}

void Status(const Killer& self, const Differences& d) {
  self.state = 0;
  self.emotion = false;
  self.hp = 10000;
  self.isHurt = false;
  self.hurttime = 0;
  self.isDead = false;
  self.shockedTimer = 0;
  self.bounceTimer = 0;
  self.isAttacking = false;
  self.attackTimer = 0;
  self.attackSpeed = 0;
  self.won = false;
  self.lost = false;
  self.effectTime = 0;
  self.invisTimer = d.invisTimer;
  // Fields the survivor rules, the player list and the network client read on
  // whichever character is the local player.
  self.rings = 0;
  self.shards = 0;
  self.revivalTimes = 0;
  self.redRingTimer = 0;
  self.deadTimer = 31;
  self.deadColor = 16777215;
}

void OwnVariables(const Killer& self, Kind kind) {
  if (kind == Kind::Exeller) {
    Value clones = Call(kFn<"@@NewKwLArray@@">);
    array_set(clones, 0, -1);
    array_set(clones, 1, -1);
    self.clones = clones;
    self.cloneCount = 0;
    self.cloneTimer = 0;
  } else if (kind == Kind::Exetior) {
    self.canMove = true;
    self.prevGrounded = true;
    self.isStomping = false;
    self.justLanded = false;
    self.canSpawnRings = true;
    self.bringTimer = 0;
  }
}

}  // namespace

void CreateCompanion(const Killer& self, int32_t object) { instance_create_depth(self.x, self.y, 0, ObjectRef(object)); }

void CreateSensors(const Killer& self) {
  for (int32_t sensor : {object::obj_player_sensorTL, object::obj_player_sensorTR, object::obj_player_sensorL,
                         object::obj_player_sensorR, object::obj_player_sensorBL, object::obj_player_sensorBR,
                         object::obj_player_sensorAL, object::obj_player_sensorAR}) {
    CreateCompanion(self, sensor);
  }
}

bool OwnsTaunt(const char* id) {
  // Without the owned-items record (no unlockables instance, or one that has
  // not built its list) nothing is owned: a taunt is never worth a killer
  // that cannot be made.
  if (!instance_exists(ObjectRef(obj_unlockables))) return false;
  const Value instance = Call(kFn<"instance_find">, ObjectRef(obj_unlockables), 0);
  if (!Call(kFn<"variable_instance_exists">, instance, "trades").truthy()) return false;
  const Value trades = unlockables.trades.value();
  if (trades.kindOf() != VALUE_ARRAY) return false;
  return Call(kFn<"array_contains">, trades, id).truthy();
}

void Create(CInstance* selfInstance, Kind kind) {
  const Killer self(selfInstance);
  const Differences d = Of(kind);
  Motion(self);
  Status(self, d);
  OwnVariables(self, kind);
  self.taunt1 = OwnsTaunt(d.taunt1);
  self.taunt2 = OwnsTaunt(d.taunt2);
  self.canLookDown = true;
  self.canLookUp = true;
  self.canSpin = true;
  self.specialFunc = ScriptReference(*d.special);
  self.acc = d.acc;
  self.maxHSpeed = d.maxHSpeed;
  self.maxYSpeed = 12;
  self.yAccel = 0.21875;
  self.jumpForce = 7;
  self.isSlow = false;
  if (kind == Kind::Exeller) self.lostState = choose(18, 20);
  switch (kind) {
    case Kind::Exe:
      for (int32_t object : {obj_exe_indicator, obj_exe_sprindicator}) CreateCompanion(self, object);
      break;
    case Kind::Exeller:
      for (int32_t object : {obj_exetior_indicator, obj_exeller_indicator, obj_exeller_indicator_down,
                             obj_exeller_indicator_up, obj_exe_sprindicator}) {
        CreateCompanion(self, object);
      }
      break;
    case Kind::Exetior:
      for (int32_t object : {obj_exetior_indicator, obj_exe_sprindicator}) CreateCompanion(self, object);
      break;
  }
  CreateSensors(self);
  if (d.blocksControls) global.playerControls = false;
}

// The normal speeds come back whatever the slow had set.
void EndSlow(CInstance* selfInstance, Kind kind) {
  const Killer self(selfInstance);
  const Differences d = Of(kind);
  self.maxHSpeed = d.maxHSpeed;
  self.acc = d.acc;
  self.isSlow = false;
}

}  // namespace game::killer
