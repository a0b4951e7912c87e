// The arrows of the local player's GUI layer, each drawn at the player and
// turned toward its target: the player who stepped on a tracker
// (obj_surv_indicator, 180 steps), a lantern just lit (obj_surv_lampindicator),
// the big ring once the map's shards are in (obj_surv_ringindicator), and, over
// a demon's head, the nearest killer (obj_demon_indicator).
#include "game/globals/globals.h"
#include "game/hud/camera.h"
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

using game::object::obj_bigring, game::object::obj_camera, game::object::obj_player_puppet,
    game::object::obj_ravinemist_controller;
using game::object::obj_weed_lantern_parent;
using game::sprite::spr_tracker_arrow, game::sprite::spr_ring_arrow, game::sprite::spr_lamp_arrow,
    game::sprite::spr_killer_arrow;
constexpr int kNoInstance = -4;

struct Arrow : View {
  using View::View;
  Field<"target"> target{*this};
  Field<"targetX"> targetX{*this};
  Field<"targetY"> targetY{*this};
  Field<"depth"> depth{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"visible"> visible{*this};
  Field<"alarm"> alarm{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct LocalPlayer : View {
  LocalPlayer() : View(Place::Of(game::global.player.value())) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"hp"> hp{*this};
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"shards"> shards{*this};
};

struct Located : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"character"> character{*this};
};

struct Shards : View {
  Shards() : View(Place::Target(obj_ravinemist_controller)) {}
  Field<"shardCount"> shardCount{*this};
};

bool PlayerExists() { return instance_exists(game::global.player.value()); }

void AimAt(const Arrow& self, const Value& tx, const Value& ty) {
  const LocalPlayer p;
  self.image_angle = Call(kFn<"point_direction">, p.x, p.y, tx, ty);
}

void Start(const Arrow& self) {
  self.target = kNoInstance;
  self.depth = -200;
  self.image_alpha = 0.7;
}

// The arrow at the player's place in the view, `lift` pixels above it.
void DrawArrow(const Arrow& self, int32_t sprite, double lift) {
  if (!PlayerExists()) return;
  // Without a camera there is no view to place it in.
  if (!instance_exists(ObjectRef(obj_camera))) return;
  const LocalPlayer p;
  const game::Camera camera(Place::Target(obj_camera));
  const Value gx = Call(kFn<"ceil">, p.x - camera.x), gy = Call(kFn<"ceil">, p.y - camera.y);
  Call(kFn<"draw_sprite_ext">, SpriteRef(sprite), 0, gx, gy.num() - lift, 1, 1, self.image_angle.value(), 16777215,
       1);
}

}  // namespace

// The tracker arrow: its target is set from outside (the tracker message).
void kwl_Object_obj_surv_indicator_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Start(Arrow(selfInstance));
}

void kwl_Object_obj_surv_indicator_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Arrow self(selfInstance);
  self.target = kNoInstance;
  self.visible = false;
}

void kwl_Object_obj_surv_indicator_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Arrow self(selfInstance);
  if (!PlayerExists()) return;
  if (!instance_exists(self.target.value())) {
    self.visible = false;
    return;
  }
  const Located target(Place::Of(self.target.value()));
  AimAt(self, target.x.value(), target.y.value());
  self.visible = !LocalPlayer().isDead;
}

void kwl_Object_obj_surv_indicator_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_surv_indicator_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Arrow self(selfInstance);
  if (!self.visible) return;
  DrawArrow(self, spr_tracker_arrow, 0);
}

// The lantern arrow lives at most 1200 steps and ends when the player cannot
// use it any more.
void kwl_Object_obj_surv_lampindicator_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Arrow self(selfInstance);
  self.depth = -200;
  self.image_alpha = 0.7;
  self.alarm[0] = Value(1200);
  self.targetX = 0;
  self.targetY = 0;
}

void kwl_Object_obj_surv_lampindicator_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"instance_destroy">);
}

void kwl_Object_obj_surv_lampindicator_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Arrow self(selfInstance);
  if (!PlayerExists()) return;
  if (!instance_exists(ObjectRef(obj_weed_lantern_parent))) return;
  const LocalPlayer p;
  if (p.revivalTimes >= 2 || p.isDead) {
    Call(kFn<"instance_destroy">);
    return;
  }
  AimAt(self, self.targetX.value(), self.targetY.value());
}

void kwl_Object_obj_surv_lampindicator_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_surv_lampindicator_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  DrawArrow(Arrow(selfInstance), spr_lamp_arrow, 0);
}

// The ring arrow: toward the big ring nearest its spawn point, once the map's
// shard count has reached 6, while the player carries shards.
void kwl_Object_obj_surv_ringindicator_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Start(Arrow(selfInstance));
}

void kwl_Object_obj_surv_ringindicator_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Arrow self(selfInstance);
  self.visible = false;
  if (!PlayerExists() || !instance_exists(ObjectRef(obj_bigring))) return;
  const LocalPlayer p;
  if (p.revivalTimes >= 2 || p.hp <= 0 || p.shards <= 0) return;
  // Outside the shard map there is no count to wait for.
  if (!instance_exists(ObjectRef(obj_ravinemist_controller)) || Shards().shardCount < 6) return;
  self.target = Call(kFn<"instance_nearest">, self.x, self.y, ObjectRef(obj_bigring));
  if (!instance_exists(self.target.value())) return;
  const Located target(Place::Of(self.target.value()));
  AimAt(self, target.x.value(), target.y.value());
  self.visible = true;
}

void kwl_Object_obj_surv_ringindicator_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_surv_ringindicator_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Arrow self(selfInstance);
  if (!self.visible) return;
  DrawArrow(self, spr_ring_arrow, 0);
}

// The demon's arrow: toward the killer's puppet nearest the indicator, drawn
// over the player's head.
void kwl_Object_obj_demon_indicator_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Start(Arrow(selfInstance));
}

void kwl_Object_obj_demon_indicator_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Arrow self(selfInstance);
  if (!PlayerExists()) return;
  self.target = kNoInstance;
  if (instance_exists(ObjectRef(obj_player_puppet))) {
    Num best = 999999999;
    for (int i = 0; i < Call(kFn<"instance_number">, ObjectRef(obj_player_puppet)).integer(); ++i) {
      const Value inst = Call(kFn<"instance_find">, ObjectRef(obj_player_puppet), i);
      const Num distance = Call(kFn<"distance_to_object">, inst).num();
      if (Located(Place::Of(inst)).character == 0 && best > distance) {
        best = distance;
        // The puppet itself (its place in the walk would name another instance).
        self.target = inst;
      }
    }
  }
  if (self.target == kNoInstance) return;
  const Located target(Place::Of(self.target.value()));
  AimAt(self, target.x.value(), target.y.value());
  self.visible = true;
}

void kwl_Object_obj_demon_indicator_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_demon_indicator_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Arrow self(selfInstance);
  if (!self.visible) return;
  const Num c = game::global.character;
  const double offset = c == 1 || c == 5 ? 20 : c == 3 ? 36 : 25;
  DrawArrow(self, spr_killer_arrow, offset + 9);
}
