// obj_tile: one level piece, a 1024 x 1024 square of one frame of a map's level
// image (made by scr_level_split). It is shown only while it may be (isVis) and
// lies near the camera, and draws its square at its place with its own alpha.
//
// The level split writes the square's top within the frame as `yy`; the piece
// draws from `yy`, so the rows below the first show their own part of the image
// (`yOffset`, which nothing writes but the Create event, would draw every row
// from the image's top).
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

using game::object::obj_camera;
constexpr double kPiece = 1024, kViewWidth = 480, kViewHeight = 270;

struct Tile : View {
  using View::View;
  Field<"spr"> spr{*this};
  Field<"ind"> ind{*this};
  Field<"xx"> xx{*this};
  Field<"yy"> yy{*this};
  Field<"yOffset"> yOffset{*this};
  Field<"isVis"> isVis{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"visible"> visible{*this};
  Field<"image_alpha"> image_alpha{*this};
};

struct Camera : View {
  Camera() : View(Place::Target(obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

}  // namespace

void kwl_Object_obj_tile_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Tile self(selfInstance);
  self.spr = Value();
  self.ind = 0;
  self.xx = 0;
  self.yOffset = 0;
  self.yy = 0;
  self.isVis = false;
}

// Shown near the camera: within a view's width to the right of the camera's x
// and a piece's width to its left, the same with the heights.
void kwl_Object_obj_tile_Step_1(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Tile self(selfInstance);
  // Without a camera (a room entered with no local player) nothing is near.
  if (!instance_exists(ObjectRef(obj_camera))) {
    self.visible = false;
    return;
  }
  const Camera camera;
  const bool across = self.x + kPiece >= camera.x && self.x <= camera.x + kViewWidth;
  const bool down = self.y + kPiece >= camera.y && self.y <= camera.y + kViewHeight;
  self.visible = across && down && bool(self.isVis);
}

void kwl_Object_obj_tile_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Tile self(selfInstance);
  Call(kFn<"draw_sprite_part_ext">, self.spr, self.ind, self.xx, self.yy, kPiece, kPiece, self.x, self.y, 1, 1,
       16777215, self.image_alpha);
}
