// obj_ring: a ring the server placed. It fades in, shows the frame all rings
// share, and on this client asks the server for itself when the local survivor
// touches it; the killer and demons attacking it break it instead, as does
// this client's killer-side tails projectile.
#include "game/globals/globals.h"
#include "game/level/rings.h"
#include "game/player/player.h"

using namespace kwl;
using namespace game::rings;

RValue* kwl_Script_anon_40_122_40_kwl_Object_obj_ring_Create_0(CInstance* self, CInstance* other, RValue* result,
                                                               int argc, RValue** args);

namespace {

struct Projectile : View {
  using View::View;
  Field<"isOwner"> isOwner{*this};
  Field<"isExe"> isExe{*this};
};

void AskFor(const Ring& self) {
  const Value b = game::cpacket_tcp(kCollect);
  game::BufferWrite(b, game::buf::kU8, self.iid.value());
  game::BufferWrite(b, game::buf::kU16, self.nid.value());
  game::send_server_tcp(b);
}

}  // namespace

void kwl_Object_obj_ring_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Ring self(selfInstance);
  self.nid = 0;
  self.iid = 0;
  self.image_alpha = 0;
  self.depth = 2;
  self.used = false;
  if (builtin.room == room_act9) self.image_blend = kAct9Tint;
  self.ringBreak = MethodOf(kwl_Script_anon_40_122_40_kwl_Object_obj_ring_Create_0,
                            reinterpret_cast<QkObjectBase*>(selfInstance));
}

void kwl_Object_obj_ring_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Ring self(selfInstance);
  if (self.image_alpha < 1) self.image_alpha += 1.0 / 30;
  self.image_index = game::global.ringFrame.value();
  if (self.used) return;
  const Value p = game::global.player.value();
  if (self.visible && self.image_alpha >= 1 && instance_exists(p) && place_meeting(self.x, self.y, p)) {
    const Taker player(Place::Of(p));
    const Num c = game::global.character;
    if (c == 0 || player.revivalTimes >= 2) {
      // Tails and cream as demons pass through rings.
      if (!(c == 1) && !(c == 5) && player.isAttacking) CallMethod(self.ringBreak.value());
      return;
    }
    if (player.hp <= 0) return;
    AskFor(self);
    self.used = true;
  }
  const Value shot = Call(kFn<"instance_place">, self.x, self.y, ObjectRef(object::obj_tails_projectile));
  if (self.visible && self.image_alpha >= 1 && instance_exists(shot)) {
    const Projectile projectile(Place::Of(shot));
    if (projectile.isOwner && projectile.isExe) CallMethod(self.ringBreak.value());
  }
}

void kwl_Object_obj_ring_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_self">);
}

// ringBreak(): the ring bursts into four pieces here and on the other clients,
// and is asked for as if taken, so the server removes it everywhere.
RValue* kwl_Script_anon_40_122_40_kwl_Object_obj_ring_Create_0(CInstance* selfInstance, CInstance* other,
                                                               RValue* result, int, RValue**) {
  Frame frame(__func__, selfInstance, other);
  const Ring self(selfInstance);
  game::PlayAndEmit(sound::snd_ring_break);
  // Without a local player (a spectator's projectile) the pieces fly straight up.
  const Value p = game::global.player.value();
  const Num speed = instance_exists(p) ? Taker(Place::Of(p)).xspd.num() : Num(0);
  Scatter(self.x, self.y, self.depth - 1, speed);
  const Value b = game::cpacket_tcp(kPieces, 1);
  game::BufferWrite(b, game::buf::kU16, self.x.value());
  game::BufferWrite(b, game::buf::kU16, self.y.value());
  game::BufferWrite(b, game::buf::kF16, Value(speed));
  game::send_server_tcp(b);
  AskFor(self);
  self.used = true;
  return result;
}
