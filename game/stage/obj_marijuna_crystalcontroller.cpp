// obj_marijuna_crystalcontroller: the one controller of the Marijuna map. A
// touched crystal has it exchange the local player's left/right and up/down
// controls for a while, with a distortion that grows from the crystal and
// then shrinks around the player, drawn by its own pass over the application
// surface; an icon shows over the player meanwhile. When the level's state
// reaches 1 it wakes one statue at random and adds the noise overlay, once.
#include "game/globals/globals.h"
#include "game/net/net.h"
#include "game/player/player.h"
#include "game/stage/marijuna.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::shader::sh_distortion;
using game::sprite::spr_swap_icon;
using game::sound::snd_swap;
constexpr double kStartAcc = 6.4, kAccStep = 0.064;
constexpr double kShrinkSteps = 90;  // the last steps of a swap, when the distortion closes in
constexpr double kStepsPerSecond = 60;
constexpr double kViewWidth = 480, kViewHeight = 270;
constexpr double kOverlayDepth = -501;
constexpr double kWokenFrame = 2;

struct Level : View {
  Level() : View(Place::Target(object::obj_level)) {}
  Field<"state"> state{*this};
};

struct Statue : View {
  using View::View;
  Field<"index"> index{*this};
};

struct Camera : View {
  Camera() : View(Place::Target(object::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Surface : View {
  Surface() : View(Place::Builtins()) {}
  Field<"application_surface"> application_surface{*this};
};

// The view's top-left corner; the room's origin while no camera exists.
void ViewCorner(Num* x, Num* y) {
  if (!instance_exists(ObjectRef(object::obj_camera))) {
    *x = 0;
    *y = 0;
    return;
  }
  const Camera camera;
  *x = camera.x;
  *y = camera.y;
}

bool MatchEnded() {
  return instance_exists(ObjectRef(game::object::obj_netclient)) &&
         NetClient(Place::Target(game::object::obj_netclient)).gameEnds.value().truthy();
}

void RestoreControls(const CrystalController& self) {
  global.KeyLeft = self.left.value();
  global.KeyRight = self.right.value();
  global.KeyUp = self.up.value();
  global.KeyDown = self.down.value();
}

Num SwapStepsLeft(const CrystalController& self) { return self.alarm[0].value().num(); }

void SetAutomaticDrawing(bool on) { Call(kFn<"application_surface_draw_enable">, on); }

// swapControls(seconds, x, y): a swap centred on (x, y) on every controller;
// while one is running nothing changes, so a swap is never restarted or
// lengthened.
RValue* SwapControls(CInstance* selfInstance, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame("kwl_Object_obj_marijuna_crystalcontroller_Create_0 swapControls", selfInstance, other);
  const Value seconds = Value::Of(*Kwl_Arg(argc, args, 0));
  const Value x = Value::Of(*Kwl_Arg(argc, args, 1));
  const Value y = Value::Of(*Kwl_Arg(argc, args, 2));
  With(ObjectRef(object::obj_marijuna_crystalcontroller), [&](CInstance* instance) {
    const CrystalController self(instance);
    if (SwapStepsLeft(self) > 0) return false;
    PlayAndEmit(snd_swap);
    self.size = 0;
    self.acc = kStartAcc;
    self.posX = x;
    self.posY = y;
    global.KeyLeft = self.right.value();
    global.KeyRight = self.left.value();
    global.KeyUp = self.down.value();
    global.KeyDown = self.up.value();
    self.alarm[0] = Value((seconds.num() * kStepsPerSecond).real());
    return true;
  });
  return result;
}

// One statue chosen at random shows its woken frame, and the noise comes;
// the noise's presence makes this happen once per room.
void WakeTemple() {
  if (!instance_exists(ObjectRef(object::obj_level)) || !(Level().state == 1)) return;
  if (instance_exists(ObjectRef(object::obj_marjiuna_static))) return;
  const Num count = Call(kFn<"instance_number">, ObjectRef(object::obj_marijuna_guko)).num();
  const Num i = Call(kFn<"irandom_range">, 0, count - 1).num();
  if (i >= 0 && i < count) {
    const Value statue = Call(kFn<"instance_find">, ObjectRef(object::obj_marijuna_guko), i);
    if (instance_exists(statue)) Statue(Place::Of(statue)).index = kWokenFrame;
  }
  instance_create_depth(0, 0, kOverlayDepth, ObjectRef(object::obj_marjiuna_static));
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_marijuna_crystalcontroller_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const CrystalController self(selfInstance);
  const Value shader = ShaderRef(sh_distortion);
  self.point = Call(kFn<"shader_get_uniform">, shader, "u_point");
  self.scale = Call(kFn<"shader_get_uniform">, shader, "u_scale");
  self.radius = Call(kFn<"shader_get_uniform">, shader, "u_radius");
  self.posX = 0;
  self.posY = 0;
  self.size = 0;
  self.acc = kStartAcc;
  self.left = global.KeyLeft.value();
  self.right = global.KeyRight.value();
  self.up = global.KeyUp.value();
  self.down = global.KeyDown.value();
  self.swapControls = MethodOf(&SwapControls, reinterpret_cast<QkObjectBase*>(selfInstance));
  self.depth = -1;
  self.alarm[0] = Value(-1.0);
  // From now on the post-draw pass puts the frame on the screen.
  SetAutomaticDrawing(false);
}

void kwl_Object_obj_marijuna_crystalcontroller_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const CrystalController self(selfInstance);
  const Value p = global.player.value();
  if (!instance_exists(p) || MatchEnded()) {
    SetAutomaticDrawing(true);
    return;
  }
  const LocalPlayer player(Place::Of(p));
  if (SwapStepsLeft(self) > kShrinkSteps) {
    if (self.size < builtin.room_height) {
      self.size += self.acc;
    } else {
      self.posX = player.x.value();
      self.posY = player.y.value();
      self.size = builtin.room_height.value();
    }
    self.acc += kAccStep;
  } else {
    // Outside a swap acc keeps growing too; the next swap starts it afresh.
    self.posX = player.x.value();
    self.posY = player.y.value();
    if (self.size > 0) {
      self.size -= self.acc;
    } else {
      self.size = 0;
    }
    self.acc += kAccStep;
  }
  WakeTemple();
}

void kwl_Object_obj_marijuna_crystalcontroller_Draw_77(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const CrystalController self(selfInstance);
  if (!instance_exists(global.player.value()) || MatchEnded()) return;
  // A runner drawing without the application surface has no frame to pass on.
  const Value surface = Surface().application_surface.value();
  if (!Call(kFn<"surface_exists">, surface).truthy()) return;
  const Num w = Call(kFn<"window_get_width">).num();
  const Num h = Call(kFn<"window_get_height">).num();
  Num cx = 0, cy = 0;
  ViewCorner(&cx, &cy);
  Call(kFn<"shader_set">, ShaderRef(sh_distortion));
  Call(kFn<"shader_set_uniform_f">, self.point.value(), self.posX - cx, self.posY - cy);
  Call(kFn<"shader_set_uniform_f">, self.scale.value(), w / kViewWidth, h / kViewHeight);
  Call(kFn<"shader_set_uniform_f">, self.radius.value(), self.size.value());
  Call(kFn<"draw_surface_stretched">, surface, 0, 0, w, h);
  Call(kFn<"shader_reset">);
}

void kwl_Object_obj_marijuna_crystalcontroller_Draw_64(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const CrystalController self(selfInstance);
  const Value p = global.player.value();
  if (!instance_exists(ObjectRef(game::object::obj_netclient)) || !instance_exists(p)) return;
  if (!(SwapStepsLeft(self) > 0)) return;
  const LocalPlayer player(Place::Of(p));
  Num cx = 0, cy = 0;
  ViewCorner(&cx, &cy);
  const Num c = global.character;
  const double offset = c == 2 || c == 4 || c == 6 ? 25 : c == 3 ? 36 : 20;
  Call(kFn<"draw_sprite">, SpriteRef(spr_swap_icon), 0, ceil(player.x - cx), ceil(player.y - cy) - offset);
}

void kwl_Object_obj_marijuna_crystalcontroller_Alarm_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  RestoreControls(CrystalController(selfInstance));
}

void kwl_Object_obj_marijuna_crystalcontroller_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  RestoreControls(CrystalController(selfInstance));
  SetAutomaticDrawing(true);
}
