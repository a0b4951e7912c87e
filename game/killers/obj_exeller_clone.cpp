// obj_exeller_clone: the exeller's decoy, made on every client by the server's
// clone message. It stands still in the exeller's idle pose. On the exeller's
// own client it wears the local palette, carries its slot's number above it and
// points its slot's marker at the nearest living survivor within 240 pixels;
// on the survivors' clients it wears the killer puppet's palette and shows the
// player's name like a real player.
#include "game/killers/exeller.h"
#include "game/puppets/puppet.h"
#include "runtime/value/instance.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_floor_parent;  // the ground it stands on
using game::object::obj_hd_door;       // a stage object no clone may stand in
using game::object::obj_deserttown_i;
using game::object::obj_deserttown_interior;
using game::sprite::spr_exeller_clone_standing, game::sprite::spr_exeller_clone_falling, game::sprite::spr_exeller_idle,
    game::sprite::spr_exeller_clone_slot;
using game::room::room_act9;        // the Act9 map: a black clone, a dark grey name
using game::room::room_notperfect;  // the NotPerfect map: clones are lifted out of the terrain
constexpr double kSearchDistance = 240;

const Script scr_palette_swap("kwl_Script_scr_palette_swap");
const Script scr_text_spr("kwl_Script_scr_text_spr");

struct Camera : View {
  Camera() : View(Place::Target(killer::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};
const Camera camera;

struct Interior : View {
  Interior() : View(Place::Target(obj_deserttown_i)) {}
  Field<"coll"> coll{*this};
};

// Whether the interior controller stands and has told which side the view is
// on (its Create sets `coll`; a controller made by other means may lack it:
// then nothing is known and every clone shows, as on a map without interiors).
bool InteriorKnown() {
  if (!instance_exists(ObjectRef(obj_deserttown_i))) return false;
  const Value controller = Call(kFn<"instance_find">, ObjectRef(obj_deserttown_i), 0);
  return Call(kFn<"variable_instance_exists">, controller, "coll").truthy();
}

struct Marker : View {
  using View::View;
  Field<"show"> show{*this};
  Field<"sprX"> sprX{*this};
  Field<"sprY"> sprY{*this};
};
// The marker of each slot: 81 for slot 0, 80 for slot 1.
const Marker slot0Marker{Place::Target(killer::obj_exeller_indicator_down)};
const Marker slot1Marker{Place::Target(killer::obj_exeller_indicator_up)};

struct Runner : View {
  Runner() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};

Value IdOf(CInstance* instance) { return Value(double(instance->i_id)); }

bool Shows(const ExellerClone& self, int32_t sprite) { return IsEqual(self.sprite_index.CompareWith(SpriteRef(sprite))); }

// The exeller's side: the idle pose copied, and the nearest survivor marked.
void StepOwnSide(CInstance* selfInstance) {
  const ExellerClone self(selfInstance);
  const Value player = global.player.value();
  if (instance_exists(player) && Killer(Place::Of(player)).state == 0 && Shows(self, spr_exeller_clone_standing)) {
    self.sprite_index = SpriteRef(spr_exeller_idle);
  }
  CInstance* best = nullptr;
  Num bestDistance = 99999999;
  const Value me = IdOf(selfInstance);
  With(ObjectRef(object::obj_player_puppet), [&](CInstance* i) {
    const Puppet puppet(i);
    if (puppet.hp <= 0 || puppet.revivalTimes >= 2) return true;
    const Num d = Call(kFn<"distance_to_object">, me).num();
    if (d < kSearchDistance && d < bestDistance) {
      best = i;
      bestDistance = d;
    }
    return true;
  });
  if (best == nullptr) return;
  const Puppet target(best);
  const Marker* marker = self.pindex == 0 ? &slot0Marker : self.pindex == 1 ? &slot1Marker : nullptr;
  // A slot's marker may be gone (with the killer that made it): nothing to point.
  if (marker == nullptr || !instance_exists(ObjectRef(marker->place().target()))) return;
  marker->show = true;
  marker->sprX = target.x;
  marker->sprY = target.y;
}

// The survivors' side: the idle pose of the killer's puppet.
void StepOtherSide(CInstance* selfInstance) {
  if (!instance_exists(ObjectRef(object::obj_player_puppet))) return;
  const ExellerClone self(selfInstance);
  With(ObjectRef(object::obj_player_puppet), [&](CInstance* i) {
    const Puppet puppet(i);
    if (puppet.character == 0 && puppet.state == 0 && Shows(self, spr_exeller_clone_standing)) {
      self.sprite_index = SpriteRef(spr_exeller_idle);
    }
    return true;
  });
}

}  // namespace

}  // namespace game

void kwl_Object_obj_exeller_clone_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const ExellerClone self(selfInstance);
  self.nid = 0;
  self.pname = "";
  self.pindex = 0;
  self.nicknameWidth = 0;
  if (builtin.room == room_act9) self.image_blend = 0;
  self.depth = 8;
  self.target = -4;
  if (global.character != 0 && instance_exists(ObjectRef(object::obj_player_puppet))) {
    Value candidate(-4);
    With(ObjectRef(object::obj_player_puppet), [&](CInstance* i) {
      if (Puppet(i).character == 0) candidate = IdOf(i);
      return true;
    });
    self.target = candidate;
  }
}

void kwl_Object_obj_exeller_clone_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const ExellerClone self(selfInstance);
  self.sprite_index =
      SpriteRef(position_meeting(self.x, self.y + 18, ObjectRef(obj_floor_parent)) ? spr_exeller_clone_standing
                                                                                   : spr_exeller_clone_falling);
  if (instance_exists(ObjectRef(obj_hd_door))) {
    while (place_meeting(self.x, self.y, ObjectRef(obj_hd_door))) self.x += 1;
  }
  if (global.character == 0) {
    StepOwnSide(selfInstance);
  } else {
    StepOtherSide(selfInstance);
  }
}

// Lifted out of the terrain, one pixel at a time, on the one map that needs it.
void kwl_Object_obj_exeller_clone_Draw_76(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  if (builtin.room != room_notperfect) return;
  const ExellerClone self(selfInstance);
  while (!IsNoone(Call(kFn<"collision_rectangle">, self.x - 7, self.y - 20, self.x + 7, self.y + 18,
                       ObjectRef(obj_floor_parent), false, false))) {
    self.y -= 1;
  }
}

void kwl_Object_obj_exeller_clone_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const ExellerClone self(selfInstance);
  const Value target = self.target.value();
  // A killer's puppet that has left since (its player gone) lends no palette:
  // the clone is drawn in the local one, as with no killer at all.
  if (IsNoone(target) || !instance_exists(target)) {
    scr_palette_swap(global.palleteFrom, global.palleteTo);
  } else {
    const Puppet puppet(Place::Of(target));
    scr_palette_swap(puppet.fromPallete, puppet.toPallete);
  }
  Call(kFn<"draw_self">);
  Call(kFn<"shader_reset">);
}

void kwl_Object_obj_exeller_clone_Draw_64(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  // Without a camera there is no screen place to draw at.
  if (!instance_exists(ObjectRef(killer::obj_camera))) return;
  const ExellerClone self(selfInstance);
  if (global.character == 0) {
    const Num bob = sin(Runner().current_time / 200);
    Call(kFn<"draw_sprite">, SpriteRef(spr_exeller_clone_slot), self.pindex, floor(self.x - camera.x),
         floor(self.y - camera.y - 35 - bob));
    return;
  }
  // In an interior map the name shows only on the side (inside or out) the view is on.
  if (InteriorKnown() &&
      position_meeting(self.x, self.y, ObjectRef(obj_deserttown_interior)) != Interior().coll.value().truthy()) {
    return;
  }
  if (self.nicknameWidth == 0) self.nicknameWidth = scr_text_spr(0, 0, self.pname, Value(), Value());
  const int colour = builtin.room == room_act9 ? 4210752 : 255;
  scr_text_spr(floor(self.x - camera.x) - self.nicknameWidth / 2, floor(self.y - camera.y) - 43, self.pname, colour, 1);
}
