// scr_collision_objects: the object interactions of the local player's
// collision pass. Before the move, the ice blocks of the nasty paradise; after
// it, ten steps in a fixed order, each reading what the earlier ones left:
// springs, special springs, the sweep hazard, spikes, speed monitors, moving
// spikes, straightening at walls, hiding spots and the shock field.
#include "game/player/scr_collision_objects.h"

#include "game/net/net.h"
#include "runtime/value/instance.h"

using namespace kwl;

namespace game {

namespace {

struct IceBlock : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"bbox_top"> bbox_top{*this};
  Field<"nid"> nid{*this};
};

// A block without its number (placed without its pre-create) has nothing to
// ask the server about.
void SendIceBlock(const IceBlock& block, const Value& self) {
  if (!Carries(self, "nid")) return;
  const Value b = cpacket_tcp(contact::kIceBlock);
  BufferWrite(b, buf::kU8, block.nid.value());
  send_server_tcp(b);
}

// A player dropping into the top of a block bounces out of it; one attacking
// into it asks the server to break it. The block itself changes only when the
// server answers.
void IceBlocks() {
  With(ObjectRef(contact::obj_nap_iceblock), [](CInstance* instance) {
    const IceBlock block(instance);
    const Value self(double(instance->i_id));
    const Contact player(ThePlayer());
    if (player.y + 19 > block.bbox_top) {
      const bool landed =
          position_meeting(obj_player_sensorBL.x, obj_player_sensorBL.y + 2 + player.yspd, self) ||
          position_meeting(obj_player_sensorBR.x, obj_player_sensorBR.y + 2 + player.yspd, self);
      if (landed) {
        player.yspd = -5;
        player.isJumping = true;
        player.isGrounded = false;
        SendIceBlock(block, self);
      }
    }
    if (player.isAttacking && place_meeting(block.x, block.y, global.player.value())) SendIceBlock(block, self);
    return true;
  });
}

// Straightening: a wall sensor's point inside a straightening point, or the
// player's mask placed there touching a straightening area, levels the angle.
void Straighten(const Contact& self) {
  for (const Sensor* sensor : {&obj_player_sensorL, &obj_player_sensorR}) {
    if (position_meeting(sensor->x, sensor->y, ObjectRef(contact::obj_straighten_point)) ||
        place_meeting(sensor->x, sensor->y, ObjectRef(contact::obj_straighten))) {
      self.angle = 0;
    }
  }
}

struct Camera : View {
  explicit Camera(CInstance* i) : View(i) {}
  Field<"look_timer"> look_timer{*this};
};

// Hiding: crouched (looking down, not up) inside a hiding spot; a sliding
// Sally never hides. A hiding player holds every camera's look timer at 0.
void Hide(const Contact& self) {
  self.isHiding = place_meeting(self.x, self.y, ObjectRef(contact::obj_hiding_parent)) && self.isLookingDown &&
                  !self.isLookingUp;
  if (global.character == 6 && Contact(ThePlayer()).isSliding) self.isHiding = false;
  if (self.isHiding) {
    With(ObjectRef(contact::obj_camera), [](CInstance* camera) {
      Camera(camera).look_timer = 0;
      return true;
    });
  }
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_collision_objects_before(CInstance* selfInstance, CInstance* other, RValue* result, int,
                                                RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Contact self(selfInstance);
  if (self.isDead) return result;
  if (!instance_exists(ObjectRef(contact::obj_nap_iceblock))) return result;
  IceBlocks();
  return result;
}

RValue* kwl_Script_scr_collision_objects_after(CInstance* selfInstance, CInstance* other, RValue* result, int,
                                               RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Contact self(selfInstance);
  if (self.isDead) return result;
  SpringStep(self, false);
  SpringStep(self, true);
  SweepHazardStep(self);
  SpikeStep(self);
  SpeedMonitorStep(self);
  MovingSpikeStep(self);
  Straighten(self);
  Hide(self);
  ShockFieldStep(self);
  return result;
}

// The script file's top-level code: both passes as methods, under their names.
RValue* kwl_GlobalScript_scr_collision_objects(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_collision_objects_before">, kwl_Script_scr_collision_objects_before},
                     {kVar<"scr_collision_objects_after">, kwl_Script_scr_collision_objects_after}});
  return result;
}
