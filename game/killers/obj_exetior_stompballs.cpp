// obj_exetior_stompballs: one explosion of the shockwave that exetior's stomp
// sends along the ground to each side. Every client runs the balls for its own
// player: a visible ball hurts the local survivor it touches and reports the
// hit; on the killer's own client it hurts nobody. When its animation reaches
// the last frame a ball places the next one 25 px further out (two per side can
// hurt) and hides; it lives as long as its explosion sound, and only over the
// terrain.
#include "game/hud/sound.h"
#include "game/killers/killer.h"
#include "runtime/value/instance.h"

using namespace kwl;

namespace game::killer {

namespace {

using game::object::obj_exetior_stompballs;
using game::object::obj_floor_parent;
using game::sound::snd_stompball_explosion;
constexpr double kMenaceBlend = 16734126, kAct9Blend = 4210752;
// The map room of the Act9 registry entry: the balls are dark grey there.
using game::room::room_act9;
constexpr double kDamage = 20;
constexpr int kMsgPlayerCredit = 88, kMsgPlayerStat = 136, kMsgKillerHit = 107;
constexpr int kCreditShockwave = 7, kStatDamage = 2;
// The emitter and voice of a ball made on a survivor's client that shows no
// other player at all: it has no sound to live by, and its step removes it.
constexpr double kNoSound = -1;
// The listening point in the view, and the distance at which a ball is silent.
constexpr double kListenX = 213, kListenY = 120, kSilentAt = 700;

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");
const Script scr_exe_checkwin("kwl_Script_scr_exe_checkwin");

struct Ball : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"dir"> dir{*this};
  Field<"cnt"> cnt{*this};
  Field<"target"> target{*this};
  Field<"emitter"> emitter{*this};
  Field<"expsid"> expsid{*this};
};

struct Puppet : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"character"> character{*this};
  Field<"palleteName"> palleteName{*this};
  Field<"master_id"> master_id{*this};
};

struct LocalSurvivor : View {
  using View::View;
  Field<"hp"> hp{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"revivalTimes"> revivalTimes{*this};
};

// Gain 1 at the listening point, falling linearly to 0 at 700 px. Without a
// camera there is nobody to measure from: the emitter keeps its gain.
void Listen(const Ball& self) {
  Call(kFn<"audio_emitter_position">, self.emitter.value(), self.x, self.y, 0);
  if (!instance_exists(ObjectRef(sound::obj_camera))) return;
  const sound::Camera camera;
  const Num d = Call(kFn<"distance_to_point">, camera.x + kListenX, camera.y + kListenY).num();
  Call(kFn<"audio_emitter_gain">, self.emitter.value(), Num(1) - min(d, kSilentAt) / kSilentAt);
}

void Vanish(const Ball& self) {
  Call(kFn<"instance_destroy">);
  self.visible = false;
}

// The hit on the local survivor and its reports, sent as the killer's puppet.
void Hurt(const Ball& self) {
  scr_player_hurt(kDamage, self.dir * 3, Value(), Value(), Value(), Value());
  scr_exe_checkwin();
  if (!instance_exists(ObjectRef(obj_player_puppet))) return;
  With(ObjectRef(obj_player_puppet), [](CInstance* i) {
    const Puppet killer(i);
    if (killer.character != 0) return true;
    const LocalSurvivor local(Place::Of(global.player.value()));
    Value b = cpacket_tcp(kMsgPlayerCredit, true);
    BufferWrite(b, buf::kU16, killer.master_id.value());
    BufferWrite(b, buf::kU8, kCreditShockwave);
    send_server_tcp(b);
    b = cpacket_tcp(kMsgPlayerStat);
    BufferWrite(b, buf::kU8, kStatDamage);
    BufferWrite(b, buf::kU16, killer.master_id.value());
    BufferWrite(b, buf::kU16, kDamage);
    BufferWrite(b, buf::kU16, local.hp.value());
    send_server_tcp(b);
    b = cpacket_tcp(kMsgKillerHit, true);
    BufferWrite(b, buf::kU16, killer.master_id.value());
    BufferWrite(b, buf::kU16, killer.x.value());
    BufferWrite(b, buf::kU16, killer.y.value());
    BufferWrite(b, buf::kU16, 0);
    send_server_tcp(b);
    return false;
  });
}

}  // namespace

}  // namespace game::killer

void kwl_Object_obj_exetior_stompballs_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::killer;
  Frame frame(__func__, selfInstance, other);
  const Ball self(selfInstance);
  self.dir = -1;
  self.cnt = 0;
  self.image_index = 0;
  self.target = -4;
  self.emitter = kNoSound;
  self.expsid = kNoSound;
  if (global.character == 0) {
    if (Equal(global.palleteName.value(), Value("menace"))) self.image_blend = kMenaceBlend;
  } else {
    if (!instance_exists(ObjectRef(obj_player_puppet))) return;
    // The last killer puppet in instance order.
    Value candidate(-4);
    With(ObjectRef(obj_player_puppet), [&](CInstance* i) {
      if (Puppet(i).character == 0) candidate = Value(double(i->i_id));
      return true;
    });
    self.target = candidate;
  }
  const Value target = self.target.value();
  if (!IsNoone(target) && Equal(Puppet(Place::Of(target)).palleteName.value(), Value("menace"))) {
    self.image_blend = kMenaceBlend;
  }
  if (builtin.room == room_act9) self.image_blend = kAct9Blend;
  self.emitter = Call(kFn<"audio_emitter_create">);
  Call(kFn<"audio_emitter_falloff">, self.emitter.value(), 250, 500, 1);
  Listen(self);
  self.expsid = scr_audio_play_3d(self.emitter.value(), SoundRef(snd_stompball_explosion), 0, false);
}

void kwl_Object_obj_exetior_stompballs_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::killer;
  Frame frame(__func__, selfInstance, other);
  const Ball self(selfInstance);
  if (self.emitter == kNoSound) return Vanish(self);
  Listen(self);
  if (!audio_is_playing(self.expsid.value())) return Vanish(self);
  if (!place_meeting(self.x, self.y, ObjectRef(obj_floor_parent)) || self.cnt > 1) return Vanish(self);
  if (self.image_index < self.image_number - 1) {
    if (!self.visible) return;
    self.image_xscale = -self.dir.num();
    if (!place_meeting(self.x, self.y, global.player.value())) return;
    if (global.character == 0) return;
    const LocalSurvivor local(Place::Of(global.player.value()));
    if (local.revivalTimes >= 2 || local.hp <= 0 || local.hurttime > 0) return;
    return Hurt(self);
  }
  if (self.cnt <= 1) {
    const Value next = instance_create_depth(self.dir > 0 ? self.x + 25 : self.x - 25, self.y, self.depth,
                                             ObjectRef(obj_exetior_stompballs));
    self.cnt += 1;
    const Ball spawned(Place::Of(next));
    spawned.cnt = self.cnt.value();
    spawned.dir = self.dir.value();
  }
  self.visible = false;
}

void kwl_Object_obj_exetior_stompballs_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::killer;
  Frame frame(__func__, selfInstance, other);
  const Ball self(selfInstance);
  if (self.emitter != kNoSound) Call(kFn<"audio_emitter_free">, self.emitter.value());
}
