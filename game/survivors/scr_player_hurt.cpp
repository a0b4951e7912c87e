// scr_player_hurt: one hit on the local player (the instance of global.player),
// and scr_player_instakill, its death. Both act on the local player whoever
// calls them: every client applies hits only to its own player, and tells the
// match server and the other players through its messages, sounds and effects.
#include "game/net/net.h"
#include "game/survivors/sally_shield.h"
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_deserttown_i;

const Script scr_player_instakill("kwl_Script_scr_player_instakill");
const Script scr_camera_shake("kwl_Script_scr_camera_shake");
const Script net_quick_effect("kwl_Script_net_quick_effect");

// The local player, with what the hit reads of a killer as well.
struct Hurtable : Survivor {
  using Survivor::Survivor;
  // This and the next two are read only for character 0, where any one of them being set makes the
  // hit do nothing.
  Field<"invisTimer"> invisTimer{*this};
  Field<"won"> won{*this};
  Field<"lost"> lost{*this};
  Field<"alarm"> alarm{*this};
};

struct MatchState : View {
  MatchState() : View(Place::Target(object::obj_netclient)) {}
  Field<"gameEnds"> gameEnds{*this};
};
const MatchState netclient;

struct Clock : View {
  Clock() : View(Place::Global()) {}
  Field<"timeMinutes"> timeMinutes{*this};
  Field<"timeSeconds"> timeSeconds{*this};
};
const Clock clock;

struct HurtRecords : View {
  HurtRecords() : View(Place::Target(object::obj_achivements)) {}
  Field<"wasHurt"> wasHurt{*this};
  Field<"rShardsCollected"> rShardsCollected{*this};
};
const HurtRecords records;

struct DesertTownI : View {
  DesertTownI() : View(Place::Target(obj_deserttown_i)) {}
  Field<"show"> show{*this};
};
const DesertTownI deserttown_i;

struct HurtMethods : View {
  HurtMethods() : View(Place::Global()) {}
  Field<"scr_player_instakill"> instakill{*this};
  Field<"scr_player_hurt"> hurt{*this};
};
const HurtMethods methods;

// Argument i, or undefined when the caller passed fewer.
Value Argument(int argc, RValue** args, int i) { return i < argc ? Value::Of(*args[i]) : Value(); }
bool IsUndefined(const Value& v) { return v.kindOf() == VALUE_UNDEFINED; }

// Both speeds are replaced, not added to, so repeated calls can't build up speed. Setting hurttime
// is left to the callers.
void KnockBack(const Hurtable& player, const Value& xspd, const Value& yspd) {
  player.isGrounded = false;
  player.isSpinning = false;
  player.isLookingDown = false;
  player.isLookingUp = false;
  player.xspd = xspd;
  player.yspd = yspd;
}

// Message 136 with first field 3: the hit points the hit took.
void ReportDamage(Num lost) {
  // Both fields are single bytes, so the amount has to stay within 0 to 255. On a fatal hit the
  // caller passes the hit points that were left, not the full damage.
  const Value buffer = cpacket_tcp(136, false);
  Call(kFn<"buffer_write">, buffer, buf::kU8, 3);
  Call(kFn<"buffer_write">, buffer, buf::kU8, lost);
  send_server_tcp(buffer);
}

// Survivor 6's shield takes a damaging hit: no hit points, rings or knock-back.
void ShieldBlock(const Hurtable& player) {
  // hp is read as it stood before the hit, which takes none of it. 20 counts as low, 21 doesn't,
  // and after two revivals no save is counted.
  if (player.revivalTimes < 2 && player.hp <= 20) survivor::CountLowShieldSave();
  // hurttime makes the next hits return early for as long as it runs, and clearing shieldTimer
  // means one raised shield stops one hit here.
  player.hurttime = 60;
  player.shieldTimer = 0;
  survivor::ShieldEffect(player);
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_player_hurt(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value damageValue = Argument(argc, args, 0);
  Value knockX = Argument(argc, args, 1), knockY = Argument(argc, args, 2);
  Value sound = Argument(argc, args, 3), sprite = Argument(argc, args, 4), always = Argument(argc, args, 5);
  // Left-out knock-back arguments become a push of 4 to the right and 6 upwards, since y grows
  // downwards.
  if (IsUndefined(knockX)) knockX = 4;
  if (IsUndefined(knockY)) knockY = -6;
  if (IsUndefined(sound)) sound = SoundRef(game::sound::snd_hurt);
  if (IsUndefined(sprite)) sprite = SpriteRef(game::sprite::spr_hurt);
  if (IsUndefined(always)) always = false;
  if (!instance_exists(global.player.value())) return result;
  if (netclient.gameEnds) return result;
  const Hurtable player(Place::Of(global.player.value()));
  if (player.isDead) return result;
  // A hit during hurttime costs nothing and makes no sound or effect. With always set it still
  // pushes the player, but hurttime isn't renewed.
  if (player.hurttime > 0) {
    if (always) KnockBack(player, knockX, knockY);
    return result;
  }
  const Num damage = damageValue.num();
  const bool damaging = damage > 0;
  // Character 0 skips the hit point branch entirely, but still goes on to the rings, sound and
  // knock-back below.
  if (global.character == 0) {
    if (player.invisTimer > 0 || player.won || player.lost) return result;
  } else {
    if (damaging && global.character == 6 && player.shieldTimer > 0) {
      ShieldBlock(player);
      return result;
    }
    // From the second revival on, hp isn't touched and no damage is reported, though ring loss,
    // knock-back and hurttime still apply.
    if (player.revivalTimes < 2) {
      records.wasHurt = true;
      player.hp -= damage;
      if (player.hp <= 0) {
        // hp is already lowered, so adding damage back gives what the player had: 15 hp and 40
        // damage leave -25, and 15 is reported. scr_player_instakill then sets hp to 0, and the
        // return skips the ring loss and knock-back.
        ReportDamage(player.hp + damage);
        scr_player_instakill();
        return result;
      }
      ReportDamage(damage);
    }
  }
  // Rings don't soften the hit, as hp was taken above: they are all lost, and sound 182 replaces
  // the hit's own. A hit without damage keeps them and is silent unless its sound is snd_bounce.
  if (player.rings > 0 && damaging) {
    player.rings = 0;
    PlayAndEmit(182);
    net_quick_effect(player.x, player.y, SpriteRef(game::sprite::spr_773));
    scr_camera_shake(25, 1, 0.2);
  } else if (damaging || Equal(sound, SoundRef(game::sound::snd_bounce))) {
    audio_play_sound(sound, 0, false);
    net_sound_emit(sound);
    scr_camera_shake(25, 1, 0.2);
  }
  if (damaging) {
    player.isHurt = true;
    player.isJumping = false;
    net_quick_effect(player.x, player.y, sprite, false, sign(knockX.num()), 0, 0, 1);
  }
  KnockBack(player, knockX, knockY);
  // Zero damage leaves no grace time, so the next hit can land at once. Otherwise the clock
  // decides: 0:59 gives 60, 1:00 gives 180.
  if (damage == 0) {
    player.hurttime = 0;
  } else {
    player.hurttime = clock.timeMinutes <= 0 && clock.timeSeconds < 60 ? 60 : 180;
  }
  return result;
}

RValue* kwl_Script_scr_player_instakill(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Hurtable player(Place::Of(global.player.value()));
  // Makes a repeated call do nothing, so one death sends message 120 once; isDead is set further
  // down in the same run.
  if (player.isDead) return result;
  if (netclient.gameEnds) return result;
  const Value buffer = cpacket_tcp(120, false);
  Call(kFn<"buffer_write">, buffer, buf::kBool, true);
  Call(kFn<"buffer_write">, buffer, buf::kU8, player.revivalTimes);
  send_server_tcp(buffer);
  global.cameraMode = 3;
  player.hp = 0;
  player.deadTimer = 31;
  player.alarm[0] = 60;
  player.rings = 0;
  // self is whoever runs the script, not necessarily the player. Its facing gives the sideways
  // push, so an image_xscale of -1 sets xspd to -2; yspd is left as it was.
  const Player caller(self);
  player.xspd = caller.image_xscale * 2;
  player.isGrounded = false;
  player.isSpinning = false;
  player.isLookingDown = false;
  player.isLookingUp = false;
  player.isDead = true;
  player.shards = 0;
  player.chunkX = -1000;
  player.chunkY = -1000;
  player.chunkTimer = 0;
  records.rShardsCollected = 0;
  // The object may have no instance at this moment, so show is written only when one exists.
  if (instance_exists(ObjectRef(obj_deserttown_i))) deserttown_i.show = false;
  audio_play_sound(SoundRef(game::sound::snd_instant_kill), 0, false);
  net_quick_effect(player.x, player.y, SpriteRef(game::sprite::spr_bounce), false, 1, 0, 0, 1);
  net_sound_emit(SoundRef(game::sound::snd_instant_kill));
  return result;
}

// The top-level code of the script file: both scripts as method variables of
// the global object.
RValue* kwl_GlobalScript_scr_player_hurt(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  methods.instakill = MethodOf(&kwl_Script_scr_player_instakill, reinterpret_cast<QkObjectBase*>(self));
  methods.hurt = MethodOf(&kwl_Script_scr_player_hurt, reinterpret_cast<QkObjectBase*>(self));
  return result;
}
