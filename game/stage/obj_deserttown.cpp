// DesertTown's buildings: the interior controller obj_deserttown_i fades the
// building fronts out and the rooms behind them in while the local view point
// stands in a building area, and tells the GUI drawing of other objects (its
// `coll`) which side of a wall the view is on. The three decoration objects
// keep the frame the room gave them.
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

// Level pieces of the room's creation code: the outside look at -400, the
// inside look at -300.
constexpr double kInsideDepth = -300, kOutsideDepth = -400;
constexpr double kFadeStep = 0.1;

struct Interior : View {
  using View::View;
  Field<"value"> value{*this};
  Field<"coll"> coll{*this};
  Field<"_c"> c{*this};
};

struct Camera : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Piece : View {
  using View::View;
  Field<"depth"> depth{*this};
  Field<"image_alpha"> image_alpha{*this};
};

struct ViewPoint : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
};

// The player's own place while it plays on (alive, or risen as a demon) in a
// running match; the camera's view centres otherwise.
bool ViewPointInside() {
  const Value p = global.player.value();
  if (instance_exists(p)) {
    const ViewPoint player(Place::Of(p));
    if ((player.hp > 0 || player.revivalTimes >= 2) && !obj_netclient.gameEnds) {
      return position_meeting(player.x, player.y, ObjectRef(object::obj_deserttown_interior));
    }
  }
  bool inside = false;
  With(ObjectRef(object::obj_camera), [&](CInstance* i) {
    const Camera camera(i);
    if (position_meeting(camera.x + 240, camera.y + 135, ObjectRef(object::obj_deserttown_interior))) inside = true;
    return true;
  });
  return inside;
}

void SetPieceAlpha(double depth, const Num& alpha) {
  With(ObjectRef(object::obj_tile), [&](CInstance* i) {
    const Piece piece(i);
    if (piece.depth == depth) piece.image_alpha = alpha;
    return true;
  });
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_deserttown_i_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Interior self(selfInstance);
  self.value = 0;
  self.coll = false;
  self.c = Call(kFn<"layer_background_get_id">, Call(kFn<"layer_get_id">, "TilesBalls"));
}

void kwl_Object_obj_deserttown_i_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Interior self(selfInstance);
  self.coll = false;
  if (!instance_exists(ObjectRef(object::obj_camera))) return;
  if (ViewPointInside()) {
    With(ObjectRef(object::obj_deserttown_i), [](CInstance* i) {
      Interior(i).coll = true;
      return true;
    });
  }
  if (self.coll && self.value < 1) {
    self.value += kFadeStep;
  } else if (!self.coll && self.value > 0) {
    self.value -= kFadeStep;
  }
  const Num v = self.value;
  SetPieceAlpha(kInsideDepth, v);
  SetPieceAlpha(kOutsideDepth, 1 - v);
  Call(kFn<"layer_background_alpha">, self.c.value(), 1 - v);
}

namespace {
struct Decoration : kwl::View {
  using View::View;
  Field<"image_speed"> image_speed{*this};
};
}  // namespace

void kwl_Object_obj_deserttown_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Decoration(selfInstance).image_speed = 0;
}

void kwl_Object_obj_deserttown_misc_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Decoration(selfInstance).image_speed = 0;
}

void kwl_Object_obj_deserttown_tiles_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Decoration(selfInstance).image_speed = 0;
}
