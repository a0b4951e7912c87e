// The survivors' Step event: movement (or the shock that freezes the survivor,
// or tails's charged attack), the collision pass, the revival puppet, the red
// ring, the after-hurt period and the down gate, then the touch of demonized
// players with its reports to the match server.
#include "game/net/net.h"
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game::survivor {

namespace {

using game::sound::snd_redring_loop;
using game::sound::snd_bounce;
using game::sound::snd_hurt;
using game::sprite::spr_bounce;

const Script scr_exe_checkwin("kwl_Script_scr_exe_checkwin");
const Script scr_move_basic("kwl_Script_scr_move_basic");

struct NetId : View {
  NetId() : View(Place::Target(object::obj_netclient)) {}
  Field<"nid"> nid{*this};
};
const NetId netclient;

// The blood overlay of the level controller, on every instance.
struct BloodOverlay : View {
  BloodOverlay() : View(Place::Target(object::obj_level)) {}
  Field<"bloodFade"> bloodFade{*this};
};
const BloodOverlay level;

bool Bounces(Kind kind) { return kind == Kind::Knux || kind == Kind::Cream || kind == Kind::Tails; }

void ShockBranch(const Survivor& self, Kind kind) {
  if (kind == Kind::Tails) {
    self.recoil = 0;
    self.attackAfter = 0;
  }
  if (kind == Kind::Cream) self.dashing = 0;
  self.isBoosting = false;
  self.isLookingDown = false;
  self.isLookingUp = false;
  self.isAttacking = false;
  self.isJumping = false;
  // At most acc off each speed's magnitude, never through 0.
  self.gspd -= min(abs(self.gspd), self.acc) * sign(self.gspd);
  self.xspd -= min(abs(self.xspd), self.acc) * sign(self.xspd);
  self.shockedTimer -= 1;
  self.hurttime = 120;
  if (kind == Kind::Cream) self.ringsSpawn = 0;
}

void MoveOrShock(const Survivor& self, Kind kind) {
  if (kind == Kind::Tails && !self.canMove) {
    CallMethod(self.specialFunc.value());
    return;
  }
  if (self.shockedTimer <= 0) {
    scr_move_basic();
  } else {
    ShockBranch(self, kind);
  }
}

// Tails's charged attack is dropped whenever tails is hurt, down, dead, shocked
// or on a zipline.
void ChargeCancel(const Survivor& self) {
  if (self.isHurt || self.hp <= 0 || self.isDead || self.shockedTimer > 0 || self.isZipline) {
    self.recoil = 0;
    self.attackCharge = 0;
    self.attackAfter = 0;
  }
}

void FollowWithPuppet(const Survivor& self) {
  const Value puppet = self.reviveObj.value();
  if (IsNoone(puppet)) return;
  const RevivalPuppet p(Place::Of(puppet));
  p.x = self.x;
  p.y = self.y - 40;
  p.master_id = netclient.nid;
}

void RedRingCountdown(const Survivor& self) {
  if (!(self.redRingTimer > 0)) return;
  if (self.redRingTimer == 1) {
    audio_stop_sound(SoundRef(snd_redring_loop));
    instance_destroy(ObjectRef(object::obj_redring_screen));
  }
  self.redRingTimer -= 1;
}

// True when the character's own attack keeps it from being touched.
bool Guarded(const Survivor& self, Kind kind) {
  switch (kind) {
    case Kind::Amy: return self.isAttacking || (self.isHJ && self.image_index <= 3);
    case Kind::Sally: return self.isAttacking && self.image_index <= 2;
    case Kind::Egg: return false;
    default: return self.bounceTimer > 0;
  }
}

bool Touches(const Survivor& self, Kind kind, const Value& inst) {
  if (kind == Kind::Tails && IsNoone(inst)) return false;
  const RemotePlayer other(Place::Of(inst));
  if (!other.isDemonized || !other.visible) return false;
  if (!(other.state == 3 || other.state == 12)) return false;
  if (kind != Kind::Amy && kind != Kind::Tails && self.isAttacking) return false;
  if (other.character == 3 || other.character == 4 || other.character == 6) return false;
  if (!(self.revivalTimes < 2)) return false;
  return !(other.character == 0 && other.exeCharacter == 1 && other.slimeMode);
}

// Message 88: a fatal hit by an attacker that has turned to the killer's side.
void ReportKill(const Survivor& self, const RemotePlayer& other) {
  if (!(self.hp <= 0 && other.revivalTimes >= 2)) return;
  const Value buffer = cpacket_tcp(88, true);
  Call(kFn<"buffer_write">, buffer, buf::kU16, other.master_id);
  Call(kFn<"buffer_write">, buffer, buf::kU8, 4);
  send_server_tcp(buffer);
}

void CheckWin(const RemotePlayer& other) {
  if (other.character == 0) scr_exe_checkwin();
}

// Message 136: the hurt report.
void ReportHurt(const Survivor& self, const RemotePlayer& other) {
  const Value buffer = cpacket_tcp(136, false);
  Call(kFn<"buffer_write">, buffer, buf::kU8, 2);
  Call(kFn<"buffer_write">, buffer, buf::kU16, other.master_id);
  Call(kFn<"buffer_write">, buffer, buf::kU16, 20);
  Call(kFn<"buffer_write">, buffer, buf::kU16, self.hp);
  send_server_tcp(buffer);
}

void BloodOverlayOn() { level.bloodFade = 0.4; }

// Sally's shield absorbs the damage; the knock-back is applied here, through
// the object of the local player's character (this survivor in a match).
void ShieldKnockBack(Num knockX) {
  const Survivor player(Place::Of(global.player.value()));
  player.isHurt = true;
  player.isJumping = false;
  player.isGrounded = false;
  player.isSpinning = false;
  player.isLookingDown = false;
  player.isLookingUp = false;
  player.xspd = knockX;
  player.yspd = -4;
}

void Hit(const Survivor& self, Kind kind, const Value& inst) {
  const RemotePlayer other(Place::Of(inst));
  const Num knockX = -3 * sign(other.x - self.x);
  if (!Bounces(kind)) {
    const bool shielded = kind == Kind::Sally && self.shieldTimer > 0;
    scr_player_hurt(20, knockX, -4, SoundRef(snd_hurt), SpriteRef(spr_bounce), Value());
    ReportKill(self, other);
    if (kind == Kind::Sally) {
      if (shielded) ShieldKnockBack(knockX);
      CheckWin(other);
      BloodOverlayOn();
      ReportHurt(self, other);
      return;
    }
    CheckWin(other);
    ReportHurt(self, other);
    BloodOverlayOn();
    return;
  }
  // Jumping or rolling into a demonized player is a harmless bounce away from it.
  const bool jumpOrRoll = self.isJumping || self.isSpinning;
  const Num damage = jumpOrRoll ? 0 : 20;
  const Num knockY = jumpOrRoll ? -4 * sign(other.y - self.y) : Num(-4);
  const int32_t sound = jumpOrRoll ? snd_bounce : snd_hurt;
  scr_player_hurt(damage, knockX, knockY, SoundRef(sound), SpriteRef(spr_bounce), true);
  ReportKill(self, other);
  if (damage > 0 && (kind == Kind::Tails || self.hurttime >= 0)) {
    if (kind == Kind::Cream) {
      BloodOverlayOn();
      CheckWin(other);
      ReportHurt(self, other);
    } else {
      CheckWin(other);
      ReportHurt(self, other);
      BloodOverlayOn();
    }
  }
  if (damage <= 0 && self.bounceTimer <= -1) self.bounceTimer = 6;
}

void TouchScan(const Survivor& self, Kind kind) {
  const Value list = ds_list_create();
  Call(kFn<"instance_place_list">, self.x, self.y, ObjectRef(object::obj_player_puppet), list, false);
  for (int32_t i = 0; Call(kFn<"ds_list_size">, list).num() > i; ++i) {
    const Value inst = ds_list_find_value(list, i);
    if (Touches(self, kind, inst)) Hit(self, kind, inst);
  }
  ds_list_destroy(list);
}

}  // namespace

void Step(CInstance* selfInstance, Kind kind) {
  const Survivor self(selfInstance);
  MoveOrShock(self, kind);
  if (kind == Kind::Tails) ChargeCancel(self);
  scr_collision_basic();
  FollowWithPuppet(self);
  RedRingCountdown(self);
  if (self.hurttime > 0) self.hurttime -= 1;
  if (self.hurttime > 0) return;
  if (self.hp <= 0 && self.revivalTimes < 2) return;
  if (Guarded(self, kind)) return;
  TouchScan(self, kind);
}

}  // namespace game::survivor
