// scr_collision_basic: moves the local player's character by its speeds and
// keeps it out of the terrain. Speed limits, a fall out of the room, gravity,
// the object interactions before the move, the terrain within 80 pixels
// gathered once, then wall check, x move, ceiling check, y move, ground check,
// and the object interactions after the move.
#include "game/player/player.h"

using namespace kwl;

namespace game {

namespace {

// The terrain near the character, nearest first, as an array of instances.
Value GatherTerrain(const Player& self) {
  const Value list = ds_list_create();
  const Num n = collision_circle_list(self.x, self.y, 80, ObjectRef(object::obj_floor_parent), false, true, list, true);
  Value candidates = Call(kFn<"@@NewKwLArray@@">);
  for (int32_t i = 0; n > i; ++i) array_set(candidates, i, ds_list_find_value(list, i));
  ds_list_destroy(list);
  return candidates;
}

// A character 30 pixels or more below the room reappears at the nearest respawn
// point, hurt.
void FallOutOfTheRoom(const Player& self) {
  Value target = instance_nearest(self.x, self.y, ObjectRef(object::obj_respawn));
  if (IsNoone(target)) target = instance_nearest(self.x, self.y, ObjectRef(object::obj_respawn_fallback));
  if (IsNoone(target)) return;
  const Player respawn(Place::Of(target));
  self.x = respawn.x;
  self.y = respawn.y;
  const Player player(Place::Of(global.player.value()));
  player.xspd = 0;
  player.gspd = 0;
  player.yspd = 0;
  if (global.character == 6) player.isSliding = false;
  if (global.character == 0 || player.revivalTimes >= 2) player.shockedTimer += 30;
  scr_player_hurt(20, 0, 0, Value(), Value(), Value());
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_collision_basic(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Player self(selfInstance);
  self.xspd = clamp(self.xspd, -self.maxHSpeed, self.maxHSpeed);
  self.yspd = clamp(self.yspd, -self.maxYSpeed, self.maxYSpeed);
  if (self.y - 30 >= builtin.room_height) FallOutOfTheRoom(self);
  if (!self.isGrounded) {
    // The torture cave holds an airborne character still until the server is ready.
    if (builtin.room == room::room_torturecave && !obj_netclient.isServerReady) return result;
    self.yspd += self.yAccel;
  }
  scr_collision_objects_before();
  const Value candidates = GatherTerrain(self);
  scr_collision_check(candidates);
  self.x += self.xspd;
  scr_collision_check_top(candidates);
  self.y += self.yspd;
  scr_collision_check_bottom(candidates);
  scr_collision_objects_after();
  return result;
}

// The script file's top-level code: its five scripts as methods of the object it
// runs on (the global object), under their names.
RValue* kwl_GlobalScript_scr_collision_basic(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  const Place place = Place::Object(object);
  auto bind = [&](const Var& name, CompiledScriptFn script) {
    Value method = MethodOf(script, object);
    place.Set(name, &method);
  };
  bind(kVar<"scr_collision_check_top">, kwl_Script_scr_collision_check_top);
  bind(kVar<"scr_collision_check">, kwl_Script_scr_collision_check);
  bind(kVar<"scr_collision_check_angle">, kwl_Script_scr_collision_check_angle);
  bind(kVar<"scr_collision_check_bottom">, kwl_Script_scr_collision_check_bottom);
  bind(kVar<"scr_collision_basic">, kwl_Script_scr_collision_basic);
  return result;
}
