// The Weed zone's smaller objects. obj_weed_convejor: pushes the local player
// 4 px to the left every step while one of its ground sensors is on it (up to
// 4 px short of its left edge counts). obj_weed_ghost, obj_weed_ghost2: twin
// ghosts that drift across the view at a bobbing height and go once past its
// far edge; they differ only in which way they face. obj_weed_selfinsert: its
// own picture once the level controller's state is 1, before that another
// picture at a fixed room position.
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::object::obj_player_sensorBL, game::object::obj_player_sensorBR;
using game::sprite::spr_selfinsert_other;
constexpr double kPush = 4;
constexpr double kViewWidth = 480;

struct Conveyor : View {
  using View::View;
  Field<"canStuck"> canStuck{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_right"> bbox_right{*this};
  Field<"bbox_top"> bbox_top{*this};
  Field<"bbox_bottom"> bbox_bottom{*this};
};

struct Point : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Ghost : View {
  using View::View;
  Field<"dir"> dir{*this};
  Field<"xx"> xx{*this};
  Field<"pY"> pY{*this};
  Field<"curY"> curY{*this};
  Field<"rand"> rand{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"sprite_width"> sprite_width{*this};
};

struct Level : View {
  Level() : View(Place::Target(object::obj_level)) {}
  Field<"state"> state{*this};
};

bool OnConveyor(const Conveyor& self, int32_t sensor) {
  const Point s(Place::Target(sensor));
  return s.x >= self.bbox_left - kPush && s.x <= self.bbox_right && s.y >= self.bbox_top && s.y <= self.bbox_bottom;
}

void GhostCreate(CInstance* instance) {
  const Ghost self(instance);
  self.dir = 1;
  self.xx = 0;
  self.pY = self.y.value();
  self.curY = self.y.value();
  self.rand = Call(kFn<"random_range">, 0, 2000);
}

// `facing` is the ghost's mirror: -1 for the one whose picture faces left.
void GhostDrift(CInstance* instance, double facing) {
  if (!instance_exists(ObjectRef(object::obj_camera))) return;
  const Ghost self(instance);
  self.xx += self.dir;
  self.curY = self.pY + sin(builtin.current_time / 300 + self.rand) * 10;
  self.image_xscale = sign(self.dir) * facing;
  if ((self.dir > 0 && self.xx >= kViewWidth + self.sprite_width + 64) || (self.dir < 0 && self.xx <= -128)) {
    instance_destroy(Value(double(instance->i_id)));
  }
  const Point camera(Place::Target(object::obj_camera));
  self.x = camera.x + self.xx;
  self.y = camera.y + self.curY;
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_weed_convejor_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Conveyor(selfInstance).canStuck = false;
}

void kwl_Object_obj_weed_convejor_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Conveyor self(selfInstance);
  if (!instance_exists(ObjectRef(obj_player_sensorBL)) || !instance_exists(ObjectRef(obj_player_sensorBR))) return;
  const bool on = OnConveyor(self, obj_player_sensorBL) || OnConveyor(self, obj_player_sensorBR);
  if (on) Point(Place::Of(global.player.value())).x -= kPush;
}

void kwl_Object_obj_weed_convejor_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_self">);
}

void kwl_Object_obj_weed_ghost_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  game::stage::GhostCreate(selfInstance);
}

void kwl_Object_obj_weed_ghost_Draw_72(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  game::stage::GhostDrift(selfInstance, -1);
}

void kwl_Object_obj_weed_ghost2_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  game::stage::GhostCreate(selfInstance);
}

void kwl_Object_obj_weed_ghost2_Draw_72(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  game::stage::GhostDrift(selfInstance, 1);
}

void kwl_Object_obj_weed_selfinsert_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  if (Level().state >= 1) {
    Call(kFn<"draw_self">);
  } else {
    Call(kFn<"draw_sprite">, SpriteRef(spr_selfinsert_other), 0, 3968, 974);
  }
}
