// obj_tails_projectile: the shot of survivor 1's charged attack. Every machine
// holds its own copy, made and moved by the match server's message 44; a copy
// decides only what the shot does to this machine's player. A normal shot
// stuns the killer and survivors in their exe form (60 steps per point of
// strength); an exe shot hurts survivors in their normal form. A copy that
// hits a wall or this machine's player breaks: it plays its breaking animation,
// tells the server (message 82, which every other copy hears back as a break)
// and goes when the animation ends.
#include <iterator>

#include "game/net/net.h"
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kMsgBroke = 82, kMsgCredit = 88, kMsgStatistic = 136;
constexpr int kCreditHit = 2, kCreditDown = 4;
constexpr int kStatisticStun = 1, kStatisticDamage = 2;
using game::sound::snd_stun, game::sound::snd_shield_block, game::sprite::spr_shield_burst_exe;
constexpr int32_t kSpriteBreak[] = {sprite::spr_830, sprite::spr_831, sprite::spr_832,
                                    sprite::spr_833, sprite::spr_834, sprite::spr_834};

const Script scr_player_hurt("kwl_Script_scr_player_hurt");
const Script scr_exe_stunsound("kwl_Script_scr_exe_stunsound");
const Script net_quick_effect("kwl_Script_net_quick_effect");

struct Shot : View {
  using View::View;
  Field<"isOwner"> isOwner{*this};
  Field<"isBreaking"> isBreaking{*this};
  Field<"isExe"> isExe{*this};
  Field<"dmg"> dmg{*this};
  Field<"charge"> charge{*this};
  Field<"_destroy"> _destroy{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
};

// This machine's player, killer or survivor.
struct Target : Survivor {
  using Survivor::Survivor;
  Field<"invisTimer"> invisTimer{*this};
};

void Sound(int32_t sound) {
  audio_play_sound(SoundRef(sound), 0, false);
  net_sound_emit(SoundRef(sound));
}

void SendCredit(const Value& shooter, int event, const Value& dmg) {
  const Value buffer = cpacket_tcp(kMsgCredit, true);
  BufferWrite(buffer, buf::kU16, shooter);
  BufferWrite(buffer, buf::kU8, event);
  if (event == kCreditHit) BufferWrite(buffer, buf::kU8, dmg);
  send_server_tcp(buffer);
}

bool AnyPuppet() { return instance_exists(ObjectRef(object::obj_player_puppet)); }

// Walks the puppets of character 1 (the shooter) in instance order; `visit`
// returns false to stop.
template <class Visit>
void EachShooter(Visit visit) {
  With(ObjectRef(object::obj_player_puppet), [&](CInstance* instance) {
    const RemotePlayer puppet(instance);
    if (puppet.character == 1) return visit(puppet.master_id.value());
    return true;
  });
}

void Break(const Shot& self) { CallMethod(self._destroy.value()); }

// An exe shot: survivors in their normal form lose health.
void HitSurvivor(const Shot& self, const Target& player) {
  if (global.character == 0 || player.revivalTimes >= 2) return;
  if (player.hurttime > 0) return;
  scr_player_hurt(self.dmg.value(), -4 * sign(self.x - player.x), 2, Value(), Value(), Value());
  if (AnyPuppet()) {
    EachShooter([&](const Value& shooter) {
      SendCredit(shooter, kCreditHit, self.dmg.value());
      const Value buffer = cpacket_tcp(kMsgStatistic, false);
      BufferWrite(buffer, buf::kU8, kStatisticDamage);
      BufferWrite(buffer, buf::kU16, shooter);
      BufferWrite(buffer, buf::kU16, self.dmg.value());
      BufferWrite(buffer, buf::kU16, player.hp.value());
      send_server_tcp(buffer);
      return false;
    });
  }
  if (player.hp <= 0 && AnyPuppet()) {
    EachShooter([&](const Value& shooter) {
      SendCredit(shooter, kCreditDown, Value());
      return true;
    });
  }
  Break(self);
}

// A normal shot: the killer and survivors in their exe form are stunned.
void Stun(const Shot& self, const Target& player) {
  const bool killer = global.character == 0;
  if (!killer && player.revivalTimes < 2) return;
  if (killer && player.invisTimer > 0) return;
  if (player.hurttime > 0) return;
  if (global.character == 6) {
    if (player.shieldTimer > 0) {
      player.isHurt = true;
      player.hurttime = 60;
      player.shieldTimer = 0;
      audio_play_sound(SoundRef(snd_shield_block), 0, false);
      net_quick_effect(player.x, player.y, SpriteRef(spr_shield_burst_exe), false, 1, 0, 0, 1);
      net_sound_emit(SoundRef(snd_shield_block));
      Break(self);
      return;
    }
    player.isSliding = false;
  }
  player.shockedTimer = 60 * self.dmg;
  player.xspd = -4 * sign(self.x - player.x);
  player.yspd = -2;
  player.isGrounded = false;
  Sound(snd_stun);
  if (AnyPuppet()) {
    if (killer) scr_exe_stunsound();
    EachShooter([&](const Value& shooter) {
      if (killer) SendCredit(shooter, kCreditHit, self.dmg.value());
      const Value buffer = cpacket_tcp(kMsgStatistic, false);
      BufferWrite(buffer, buf::kU8, kStatisticStun);
      BufferWrite(buffer, buf::kU16, obj_netclient.nid.value());
      BufferWrite(buffer, buf::kU16, shooter);
      BufferWrite(buffer, buf::kU8, self.dmg.value());
      send_server_tcp(buffer);
      return false;
    });
  }
  Break(self);
}

}  // namespace

}  // namespace game

// _destroy(): the shot starts to break (once) and tells the server.
RValue* kwl_Script_anon_40_104_40_kwl_Object_obj_tails_projectile_Create_0(CInstance* selfInstance, CInstance* other,
                                                                          RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Shot self(selfInstance);
  if (self.isBreaking) return result;
  self.isBreaking = true;
  // A charge outside the table keeps the flight sprite.
  for (int level = 0; level < int(std::size(kSpriteBreak)); ++level) {
    if (self.charge == level) {
      self.sprite_index = SpriteRef(kSpriteBreak[level]);
      break;
    }
  }
  self.image_speed = 1.2;
  send_server_tcp(cpacket_tcp(kMsgBroke, false));
  return result;
}

void kwl_Object_obj_tails_projectile_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Shot self(selfInstance);
  self.isOwner = false;
  self.isBreaking = false;
  self.isExe = false;
  self.dmg = 0;
  self.charge = 0;
  self.image_speed = 1.2;
  self._destroy = MethodOf(&kwl_Script_anon_40_104_40_kwl_Object_obj_tails_projectile_Create_0,
                           reinterpret_cast<QkObjectBase*>(selfInstance));
}

void kwl_Object_obj_tails_projectile_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Shot self(selfInstance);
  if (self.isBreaking && self.image_index >= self.image_number - 1) {
    Call(kFn<"instance_destroy">);
    return;
  }
  const Value p = global.player.value();
  if (!instance_exists(p)) return;
  if (!place_meeting(self.x, self.y, p)) return;
  if (self.isBreaking) return;
  const Target player(Place::Of(p));
  if (player.isDead) return;
  if (self.isExe) {
    HitSurvivor(self, player);
  } else {
    Stun(self, player);
  }
}

void kwl_Object_obj_tails_projectile_Collision_obj_solid_parent(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  CallMethod(Shot(selfInstance)._destroy.value());
}
