// The terrain objects: the floors, walls, slopes and spikes the collision
// scripts find through obj_floor_parent, and the hiding spots' parent. Their only state is
// `canStuck`, read of the wall a side sensor meets: true lets the dashing chaos
// killer stick in it and the gliding character cling to it. A child's Create
// replaces its parent's, so a descendant without a Create of its own keeps the
// parent's true, and each one with a Create sets its own value. An empty Draw
// keeps the engine from drawing the collision shapes; the level's picture is
// drawn by the tiles.
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

struct Terrain : View {
  using View::View;
  Field<"canStuck"> canStuck{*this};
  Field<"depth"> depth{*this};
};

void Stuck(CInstance* self, CInstance* other, const char* event, bool canStuck) {
  Frame frame(event, self, other);
  Terrain(self).canStuck = canStuck;
}

// Seen terrain: the instance's own sprite with its frame, scale, angle, blend
// and alpha.
void DrawItself(CInstance* self, CInstance* other, const char* event) {
  Frame frame(event, self, other);
  Call(kFn<"draw_self">);
}

}  // namespace

void kwl_Object_obj_floor_parent_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, true); }
void kwl_Object_obj_floor_parent_Draw_0(CInstance* self, CInstance* other) { Frame frame(__func__, self, other); }
void kwl_Object_obj_solid_parent_Draw_0(CInstance* self, CInstance* other) { Frame frame(__func__, self, other); }

// Blocks and slopes: never a place to stick.
void kwl_Object_obj_solid_block2_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_ghz_slope_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_ghz_slope2_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_ghz_slope3_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_ghz_slope4_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_ghz_slope5_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_hn2_slope1_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_hn2_slope2_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_kaf_slope1_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_kaf_slope2_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_marijuna_slops_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_weed_slope_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_weed_slopus_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_ycr_slope_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_ycr_slope2_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }

// The two slopes that are seen.
void kwl_Object_obj_hn2_slope1_Draw_0(CInstance* self, CInstance* other) { DrawItself(self, other, __func__); }
void kwl_Object_obj_hn2_slope2_Draw_0(CInstance* self, CInstance* other) { DrawItself(self, other, __func__); }

// Hiding spots draw in front of the characters.
void kwl_Object_obj_hiding_parent_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Terrain(self).depth = -60;
}

// Spikes: seen, and never a place to stick. The moving spike's frame is the
// state the server gives it, so it never advances by itself.
void kwl_Object_obj_spike_Create_0(CInstance* self, CInstance* other) { Stuck(self, other, __func__, false); }
void kwl_Object_obj_spike_Draw_0(CInstance* self, CInstance* other) { DrawItself(self, other, __func__); }
void kwl_Object_obj_movingspike_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  struct Spike : View {
    using View::View;
    Field<"canStuck"> canStuck{*this};
    Field<"image_speed"> image_speed{*this};
  } spike(self);
  spike.canStuck = false;
  spike.image_speed = 0;
}
void kwl_Object_obj_movingspike_Draw_0(CInstance* self, CInstance* other) { DrawItself(self, other, __func__); }

// The moving spike is drawn only near the camera (none: hidden), and uses the
// raised-spike mask while the server holds it up (frames 1 to 4).
void kwl_Object_obj_movingspike_Step_1(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  struct Spike : View {
    using View::View;
    Field<"visible"> visible{*this};
    Field<"image_index"> image_index{*this};
    Field<"mask_index"> mask_index{*this};
  } spike(self);
  using game::object::obj_camera, game::sprite::spr_spike_raised;
  spike.visible = Call(kFn<"distance_to_object">, ObjectRef(obj_camera)).num() < 530;
  if (spike.image_index > 0 && spike.image_index < 5) {
    spike.mask_index = SpriteRef(spr_spike_raised);
  } else {
    spike.mask_index = -1;
  }
}
