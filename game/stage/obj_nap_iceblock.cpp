// obj_nap_iceblock: an ice block over a spring or ring on NastyParadise. The
// client never breaks or restores one itself: it reports the local player's
// break (message 95) every step the break holds, and the server's answer
// (message 61) breaks it on every client or lets it form again.
// obj_nap_iceblock_part: one of the four pieces a breaking block throws.
#include "game/hud/sound.h"
#include "game/stage/iceblock.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::object::obj_floor_parent;
using game::object::obj_tails_projectile;
using game::sprite::spr_ice_standing;
using game::sprite::spr_ice_forming;
constexpr double kSilentAt = 700;
constexpr int kBreakReport = 95;
constexpr int kBreakingCharacter = 2;
constexpr int kBreakingState = 16;
// How far below the room a piece may fall before it is gone: nothing else
// removes a piece that never meets a visible floor.
constexpr double kBelowRoom = 64;

struct Projectile : View {
  using View::View;
  Field<"isOwner"> isOwner{*this};
};

struct Player : View {
  using View::View;
  Field<"state"> state{*this};
};

struct Piece : View {
  using View::View;
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"dir"> dir{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"visible"> visible{*this};
};

void ReportBreak(const IceBlock& self) {
  const Value b = cpacket_tcp(kBreakReport);
  BufferWrite(b, buf::kU8, self.nid.value());
  send_server_tcp(b);
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_nap_iceblock_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  IceBlock(selfInstance).nid = 0;
}

void kwl_Object_obj_nap_iceblock_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const IceBlock self(selfInstance);
  self.canStuck = false;
  self.emitter = game::sound::MakeStageEmitter();
  self.depth = -2;
}

void kwl_Object_obj_nap_iceblock_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const IceBlock self(selfInstance);
  const Value p = global.player.value();
  if (!sound::HearAtCamera(self.emitter.value(), self.x, self.y, kSilentAt)) return;
  if (!self.visible) return;
  if (Equal(self.sprite_index.value(), SpriteRef(spr_ice_forming)) && self.image_index >= self.image_number - 1) {
    self.sprite_index = SpriteRef(spr_ice_standing);
  }
  const Value shot = Call(kFn<"instance_place">, self.x, self.y, ObjectRef(obj_tails_projectile));
  if (instance_exists(shot) && Projectile(Place::Of(shot)).isOwner) ReportBreak(self);
  if (instance_exists(p) && place_meeting(self.x, self.y, p) && global.character == kBreakingCharacter &&
      Player(Place::Of(p)).state == kBreakingState) {
    ReportBreak(self);
  }
}

void kwl_Object_obj_nap_iceblock_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_self">);
}

void kwl_Object_obj_nap_iceblock_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, IceBlock(selfInstance).emitter.value());
}

void kwl_Object_obj_nap_iceblock_part_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Piece self(selfInstance);
  self.xspd = 0;
  self.yspd = 0;
  self.dir = 2;
}

void kwl_Object_obj_nap_iceblock_part_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Piece self(selfInstance);
  self.yspd += 0.2;
  self.xspd += self.dir * 0.05;
  self.x += self.xspd;
  self.y += self.yspd;
  const Value floor = Call(kFn<"instance_place">, self.x, self.y, ObjectRef(obj_floor_parent));
  if ((instance_exists(floor) && Piece(Place::Of(floor)).visible) || self.y > builtin.room_height + kBelowRoom) {
    instance_destroy(Value(double(selfInstance->i_id)));
  }
}
