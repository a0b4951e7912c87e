// obj_rmzvorpo: RavineMist's ring-eating creature. The server places, moves
// and removes it (message 47); every client fades it in, hears it, and judges
// its own player's contact: an attack the player's character can make kills
// it (reported with message 89), otherwise it eats a ring on the first step of
// contact and every 11 steps after, or hurts a player who has none.
#include "game/globals/globals.h"
#include "game/hud/sound.h"
#include "game/net/net.h"
#include "game/stage/rmzvorpo.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sprite::spr_rmzvorpo_death;
using game::sound::snd_taunt, game::sound::snd_ring_lost, game::sound::snd_rmzvorpo_death;
using game::sprite::spr_bounce;
constexpr int kKillReport = 89;
constexpr int kStates = 6;
// States 0 to 5: the sprite and the facing.
constexpr int32_t kStateSprite[kStates] = {sprite::spr_rmzvorpo_crawl, sprite::spr_rmzvorpo_crawl,
                                           sprite::spr_rmzvorpo_feed,  sprite::spr_rmzvorpo_feed,
                                           sprite::spr_rmzvorpo_rear,  sprite::spr_rmzvorpo_rear};
constexpr double kFadeIn = 0.016;
constexpr double kSilentAt = 700;
constexpr int kBiteEvery = 10;
// The state this client gives a creature it killed or that dies.
constexpr int kGone = 10;
enum Character { kKiller = 0, kTails = 1, kKnux = 2, kEgg = 3, kAmy = 4, kCream = 5, kSally = 6 };

const Script scr_player_hurt("kwl_Script_scr_player_hurt");
const Script scr_camera_shake("kwl_Script_scr_camera_shake");
const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");
const Script net_sound_emit("kwl_Script_net_sound_emit");

struct Prey : View {
  using View::View;
  Field<"hp"> hp{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"isJumping"> isJumping{*this};
  Field<"isSpinning"> isSpinning{*this};
  Field<"state"> state{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"rings"> rings{*this};
  Field<"image_xscale"> image_xscale{*this};
};

// Message 89: the creature's number, and whether a stomp ball or a Tails
// shot (true) or the local player (false) killed it.
void ReportKill(const RingEater& self, bool byObject) {
  const Value b = cpacket_tcp(kKillReport, 0);
  BufferWrite(b, buf::kU16, self.nid.value());
  BufferWrite(b, buf::kBool, byObject);
  send_server_tcp(b);
}

void FollowState(const RingEater& self) {
  const Num s = self.state;
  for (int k = 0; k < kStates; ++k) {
    if (!(s == k)) continue;
    self.sprite_index = SpriteRef(kStateSprite[k]);
    self.image_xscale = k % 2 == 0 ? 1 : -1;
    return;
  }
}

// Whether the local player's character, in its present move, kills the creature.
bool Kills(const Prey& p, const Num& c) {
  bool kill = false;
  if (p.isAttacking && (c == kKiller || c == kKnux || c == kEgg || c == kAmy || c == kSally)) {
    scr_camera_shake(25, 1, 0.2);
    kill = true;
  }
  if (c == kAmy && p.state == 15) kill = true;
  if (p.revivalTimes < 2) {
    if ((p.isJumping && !(c == kKiller)) || (p.state == 4 && c == kAmy)) {
      // Bounced up, without loss of health or rings.
      scr_player_hurt(0, 0, -5, SoundRef(snd_taunt), SpriteRef(spr_bounce), Value());
      kill = true;
    }
    if (p.isSpinning && (c == kCream || c == kKnux || c == kTails)) kill = true;
    if (p.state == 15 && c == kSally) kill = true;
  }
  return kill;
}

void Bite(const RingEater& self, const Prey& p) {
  const Num old = self.timer;
  self.timer += 1;
  if (old < kBiteEvery) return;
  if (p.rings > 0) {
    audio_play_sound(SoundRef(snd_ring_lost), 0, false);
    net_sound_emit(SoundRef(snd_ring_lost));
    p.rings -= 1;
  } else {
    scr_player_hurt(20, -4 * p.image_xscale, Value(), Value(), Value(), Value());
  }
  self.timer = 0;
}

}  // namespace

}  // namespace game::stage

// destroy(): the death animation from its first frame, with its sound.
static RValue* RingEaterDestroy(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const RingEater self(selfInstance);
  self.state = kGone;
  self.image_index = 0;
  self.sprite_index = SpriteRef(spr_rmzvorpo_death);
  scr_audio_play_3d(self.emitter.value(), SoundRef(snd_rmzvorpo_death), false, 0);
  self.isDead = true;
  return result;
}

void kwl_Object_obj_rmzvorpo_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const RingEater self(selfInstance);
  self.nid = 0;
  self.state = 0;
  self.image_alpha = 0;
  self.dead = false;
  self.isDead = false;
  self.timer = kBiteEvery;
  self.emitter = game::sound::MakeStageEmitter();
  self.destroy = MethodOf(&RingEaterDestroy, reinterpret_cast<QkObjectBase*>(selfInstance));
}

void kwl_Object_obj_rmzvorpo_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const RingEater self(selfInstance);
  sound::HearAtCamera(self.emitter.value(), self.x, self.y, kSilentAt);
  if (self.isDead) {
    if (self.image_index >= self.image_number - 1) instance_destroy(Value(double(selfInstance->i_id)));
    return;
  }
  FollowState(self);
  if (self.image_alpha < 1) {
    self.image_alpha += kFadeIn;
    return;
  }
  const Value player = global.player.value();
  if (!instance_exists(player)) return;
  const Value balls = ObjectRef(stage::object::obj_exetior_stompballs);
  if (instance_exists(balls) && place_meeting(self.x, self.y, balls)) {
    ReportKill(self, true);
    self.dead = true;
    return;
  }
  if (!IsNoone(Call(kFn<"instance_place">, self.x, self.y, ObjectRef(stage::object::obj_tails_projectile)))) {
    ReportKill(self, true);
    self.dead = true;
  }
  const Prey p(Place::Of(player));
  if (!(p.hp > 0) || self.dead || !place_meeting(self.x, self.y, player)) {
    self.timer = kBiteEvery;
    return;
  }
  const Num c = global.character;
  if (Kills(p, c)) {
    ReportKill(self, false);
    self.state = kGone;
    self.dead = true;
  } else if (c == kKiller || p.revivalTimes >= 2) {
    self.timer = kBiteEvery;
  } else {
    Bite(self, p);
  }
}

void kwl_Object_obj_rmzvorpo_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_self">);
}

void kwl_Object_obj_rmzvorpo_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, RingEater(selfInstance).emitter.value());
}
