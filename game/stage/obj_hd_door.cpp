// HauntDream's doors. obj_hd_door rises by its height to open and comes back
// down to close; obj_hd_door2 slides left by its width and back. Both follow
// `state`, which only the server's toggle sets, a pixel an end step, and a
// closing door tests the line just beyond its leading edge against the local
// player: a survivor dies there, the killer and a twice-revived survivor are
// moved to the nearest safe spot. A dead player left inside a vertical door
// is pushed out to the right.
#include "game/hud/sound.h"
#include "game/player/player.h"
#include "game/stage/hauntdream.h"

using namespace kwl;

namespace game::stage {

namespace {

constexpr double kSilentAt = 700;

const Script scr_player_instakill("kwl_Script_scr_player_instakill");

struct Caught : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
};

struct Spot : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

void Create(const HdDoor& self) {
  self.canStuck = false;
  self.state = false;
}

// A point of the closing edge met the local player.
void Crush(const Caught& p) {
  if (global.character == 0 || p.revivalTimes >= 2) {
    const Value spot = instance_nearest(p.x, p.y, ObjectRef(object::obj_respawn_fallback));
    // A map without safe spots leaves the player where it is, not a script error.
    if (IsNoone(spot)) return;
    const Spot at(Place::Of(spot));
    p.x = at.x.value();
    p.y = at.y.value();
    return;
  }
  scr_player_instakill();
}

// Emitter and movement; true when the door has just moved a pixel towards its
// closed position, and the local player exists for the crush test.
bool Slide(const HdDoor& self, bool vertical) {
  if (!instance_exists(ObjectRef(object::obj_camera))) return false;
  game::sound::HearAtCamera(self.emitter.value(), self.x, self.y, kSilentAt);
  if (vertical) {
    if (self.state) {
      if (self.y > self.sY - self.sprite_height) self.y -= 1;
      return false;
    }
    if (!(self.y < self.sY)) return false;
    self.y += 1;
  } else {
    if (self.state) {
      if (self.x > self.sX - self.sprite_width) self.x -= 1;
      return false;
    }
    if (!(self.x < self.sX)) return false;
    self.x += 1;
  }
  return instance_exists(global.player.value());
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_hd_door_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const HdDoor self(selfInstance);
  Create(self);
  self.sY = self.y.value();
  self.emitter = game::sound::MakeStageEmitter();
}

void kwl_Object_obj_hd_door2_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const HdDoor self(selfInstance);
  Create(self);
  self.sX = self.x.value();
  self.emitter = game::sound::MakeStageEmitter();
}

// Clean Up (the end of the instance, the room's end included): the emitter goes.
void kwl_Object_obj_hd_door_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, HdDoor(selfInstance).emitter.value());
}

void kwl_Object_obj_hd_door2_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, HdDoor(selfInstance).emitter.value());
}

void kwl_Object_obj_hd_door_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const HdDoor self(selfInstance);
  const Value player = global.player.value();
  if (!instance_exists(player)) return;
  const Caught p(Place::Of(player));
  if (!p.isDead) return;
  while (place_meeting(self.x, self.y, player)) p.x += 1;
}

void kwl_Object_obj_hd_door_Step_2(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const HdDoor self(selfInstance);
  if (!Slide(self, true)) return;
  const Caught p(Place::Of(global.player.value()));
  const Num edge = self.y + self.sprite_height + 1;
  for (Num i = self.x.value().num(); i < self.x + self.sprite_width; i += 1) {
    // The body between the local player's top-left and bottom-right sensors.
    if (Call(kFn<"point_in_rectangle">, i, edge, obj_player_sensorTL.x, obj_player_sensorTL.y,
             obj_player_sensorBR.x, obj_player_sensorBR.y)
            .truthy())
      Crush(p);
  }
}

void kwl_Object_obj_hd_door2_Step_2(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const HdDoor self(selfInstance);
  if (!Slide(self, false)) return;
  const Caught p(Place::Of(global.player.value()));
  const Num edge = self.x + self.sprite_width + 1;
  // The top and bottom two rows of the edge leave a player alone.
  for (Num j = self.y + 2; j < self.y + self.sprite_height - 2; j += 1) {
    if (Call(kFn<"point_in_rectangle">, edge, j, p.x - 8, p.y - 18, p.x + 8, p.y + 18).truthy()) Crush(p);
  }
}

// Seen, unlike the plain terrain whose empty Draw they would inherit.
void kwl_Object_obj_hd_door_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_self">);
}

void kwl_Object_obj_hd_door2_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_self">);
}
