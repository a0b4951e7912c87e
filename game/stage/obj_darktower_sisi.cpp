// obj_darktower_sisi: fades in, drips, is heard from the view's centre, hurts
// the local player once the server moves it, and on touching the floor is
// reported to the server and shatters. Nothing here looks at `dying`: a
// shattered sisi keeps dripping and reporting until its alarm removes it.
// obj_darktower_sisipart: a fragment that flies apart and falls until it
// meets a visible floor.
#include "game/hud/sound.h"
#include "game/player/player.h"
#include "game/stage/sisi.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;
using namespace game;
using namespace game::stage;

namespace {

constexpr double kSilentAt = 700, kListenX = 240, kListenY = 135;
constexpr double kFadeIn = 0.016;
constexpr int kDripEvery = 8;  // milliseconds of current_time
constexpr double kShakeReach = 150, kShakeFalloff = 500;
constexpr double kDamage = 20, kKnockBack = 4;
constexpr int kRemoveAfter = 60;
constexpr double kGravity = 0.2, kPull = 0.05;

const Script scr_camera_shake("kwl_Script_scr_camera_shake");

struct Shown : View {
  using View::View;
  Field<"visible"> visible{*this};
};

Num irandom_range(int low, int high) { return Call(kFn<"irandom_range">, low, high).num(); }

struct Facing : View {
  using View::View;
  Field<"image_xscale"> image_xscale{*this};
};

void ReportFloor(const Sisi& self) {
  const Value b = cpacket_tcp(sisi::kFloorReport, false);
  BufferWrite(b, buf::kU8, self.nid.value());
  send_server_tcp(b);
}

// Two fragments flying out with `dir`, their speeds 1 then 1 + step.
void Throw(const Sisi& self, int dir, double step) {
  for (int i = 0; i < 2; ++i) {
    const Num x = self.x + 40 + irandom_range(-4, 4);
    const Num y = self.y + irandom_range(-10, 10);
    const SisiPart part(Place::Of(instance_create_depth(x, y, -20, ObjectRef(stage::object::obj_darktower_sisipart))));
    part.xspd = 1 + i * step;
    part.yspd = -choose(4, 5, 6, 7).num();
    part.dir = dir;
  }
}

}  // namespace

void kwl_Object_obj_darktower_sisi_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Sisi self(selfInstance);
  self.depth = 101;
  self.image_alpha = 0;
  self.nid = 0;
  self.damage = false;
  self.dying = false;
  self.emitter = sound::MakeStageEmitter();
  self.destroy = MethodOf(kwl_Script_anon_40_163_40_kwl_Object_obj_darktower_sisi_Create_0,
                          reinterpret_cast<QkObjectBase*>(selfInstance));
}

void kwl_Object_obj_darktower_sisi_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Sisi self(selfInstance);
  sound::HearAt(self.emitter.value(), self.x, self.y, kSilentAt, kListenX, kListenY);
  if (self.image_alpha < 1) self.image_alpha += kFadeIn;
  if (Real_ToInt64(builtin.current_time.num().real()) % kDripEvery == 0) {
    // The offsets in the script's order, x then y: drawn inside one call's
    // arguments they would come in whatever order the compiler picks.
    const Num dx = irandom_range(-14, 14);
    const Num dy = irandom_range(-10, 10);
    instance_create_depth(self.x + 40 + dx, self.y + 40 + dy, self.depth, ObjectRef(stage::object::obj_darktower_kapla));
  }
  const Value floor = Call(kFn<"collision_rectangle">, self.x + 19, self.y + 18, self.x + 59, self.y + 20,
                           ObjectRef(stage::object::obj_floor_parent), false, false);
  if (!IsNoone(floor)) {
    const Value p = global.player.value();
    const Num d = Call(kFn<"distance_to_object">, p).num();
    if (d < kShakeReach) scr_camera_shake(25, 1 - d / kShakeFalloff, 0.2);
    ReportFloor(self);
    CallMethod(self.destroy.value());
  }
  const Value p = global.player.value();
  if (self.damage && instance_exists(p) && self.visible && place_meeting(self.x, self.y, p)) {
    scr_player_hurt(kDamage, -Facing(Place::Of(p)).image_xscale * kKnockBack, Value(), Value(), Value(), Value());
  }
}

void kwl_Object_obj_darktower_sisi_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  instance_destroy(Value(double(selfInstance->i_id)));
}

void kwl_Object_obj_darktower_sisi_Destroy_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, Sisi(selfInstance).emitter.value());
}

// Clean Up: a sisi the room's end takes (Destroy does not run then) frees its
// emitter too.
void kwl_Object_obj_darktower_sisi_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  game::sound::FreeEmitterIfLive(Sisi(selfInstance).emitter.value());
}

// _destroy(): the shatter, once: its sound, four fragments, and removal in 60 steps.
RValue* kwl_Script_anon_40_163_40_kwl_Object_obj_darktower_sisi_Create_0(CInstance* selfInstance, CInstance* other,
                                                                         RValue* result, int, RValue**) {
  Frame frame(__func__, selfInstance, other);
  const Sisi self(selfInstance);
  if (self.dying) return result;
  Call(kFn<"audio_play_sound_on">, self.emitter.value(), SoundRef(sisi::snd_shatter), false, 0);
  Throw(self, -1, -0.1);
  Throw(self, 1, 0.1);
  self.alarm[0] = Value(kRemoveAfter);
  self.visible = false;
  self.dying = true;
  return result;
}

void kwl_Object_obj_darktower_sisipart_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const SisiPart self(selfInstance);
  self.xspd = 0;
  self.yspd = 0;
  self.dir = 2;
  // Up to image_number itself, one past the last fragment picture.
  self.image_index = Call(kFn<"irandom_range">, 0, self.image_number).num();
}

void kwl_Object_obj_darktower_sisipart_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const SisiPart self(selfInstance);
  self.yspd += kGravity;
  self.xspd += self.dir * kPull;
  self.x += self.xspd;
  self.y += self.yspd;
  // Invisible floors let the fragment fall through.
  const Value floor = Call(kFn<"instance_place">, self.x, self.y, ObjectRef(stage::object::obj_floor_parent));
  if (!IsNoone(floor) && Shown(Place::Of(floor)).visible) {
    instance_destroy(Value(double(selfInstance->i_id)));
  }
}
