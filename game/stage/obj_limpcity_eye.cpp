// LimpCity's eyes, hanging from the chains' ends. obj_limpcity_eyeA, the
// terminal: a local player standing on it looking down or up asks the server
// for a camera eye (message 90) and gives it back on letting go or stepping
// off; it shows its charge as its frame and a prompt while the player is on
// it. obj_limpcity_eyeB, the camera eye: while someone looks through it, it
// turns its pupil towards the nearest player within reach.
#include "game/stage/limpcity.h"

using namespace kwl;

namespace game::stage {

namespace {

constexpr int kCameraRequest = 90;
using game::sprite::spr_prompt, game::sprite::spr_eye_idle, game::sprite::spr_eye_looking;
constexpr double kMinCharge = 20, kReach = 512, kSeesWithin = 270, kHang = 14;
constexpr double kWhite = 16777215;

// Serves two readers: the terminal's step reads the look flags and isDead of the local player, and
// the camera eye's draw reads the position of puppets and players, plus visible on puppets.
struct Looker : View {
  using View::View;
  Field<"isDead"> isDead{*this};
  Field<"isLookingDown"> isLookingDown{*this};
  Field<"isLookingUp"> isLookingUp{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"visible"> visible{*this};
};

// Shared by both eyes' Create events. The placed position becomes the anchor, which Hang later
// overwrites once a link's sid equals this eye's tid; with no match the eye keeps swaying where it
// was placed.
void Create(const Eye& self) {
  self.offset = kHang;
  self.oX = self.x.value();
  self.oY = self.y.value();
  self.delay = 40;
  self.tid = -1;
  self.nid = 0;
}

// Sways x by up to 2 px about the anchor, with delay as a phase in radians. The timer is tested
// before its decrement, so after a reset to 60 the next tilt is picked on the 61st call.
void Swing(const Eye& self) {
  self.x = self.oX + 2 * sin(builtin.current_time / 200 + self.delay);
  self.y = self.oY + self.offset;
  const Num before = self.angle_timer;
  self.angle_timer -= 1;
  if (before <= 0) {
    self.angle = choose(-16, 16, -8, 8);
    self.angle_timer = 60;
  }
  self.image_angle = self.angle.value();
}

// Eases the tilt half a degree a step towards 0. The picks of 8 and 16 are multiples of 0.5, so
// they land exactly on 0, after 16 and 32 steps, well before the next pick.
void Decay(const Eye& self) {
  if (abs(self.angle) > 0) self.angle -= sign(self.angle) * 0.5;
}

// The same message takes and gives back an eye, told apart by the leading bool. The write order is
// the wire layout: bool, terminal nid, camera id, the last two one byte each (0 to 255).
void Ask(const Eye& self, bool take, const Value& camera) {
  const Value b = cpacket_tcp(kCameraRequest);
  BufferWrite(b, buf::kBool, take);
  BufferWrite(b, buf::kU8, self.nid.value());
  BufferWrite(b, buf::kU8, camera);
  send_server_tcp(b);
}

// The end of a hanging chain (below it) or of a standing one (above it).
void Hang(CInstance* eye) {
  const Eye self(eye);
  const Value tid = self.tid.value();
  for (const int32_t kind : {object::obj_limpcity_eyechain, object::obj_limpcity_eyechain2}) {
    // The side mirrors the geometry: a hanging chain gives -1 and an offset of +14, so the eye
    // sits below the end; a standing one gives 1 and -14, above it.
    const double side = kind == object::obj_limpcity_eyechain ? -1 : 1;
    With(ObjectRef(kind), [&](CInstance* i) {
      const ChainLink chain(i);
      if (!Equal(chain.sid.value(), tid)) return true;
      const Num h = chain.sprite_height, a = chain.image_angle;
      const Num dx = Call(kFn<"lengthdir_x">, h, a).num(), dy = Call(kFn<"lengthdir_y">, h, a).num();
      const Eye e(eye);
      // (-dy, dx) is the link's length turned a quarter. An untilted hanging link of height 32 has
      // dx 32 and dy 0, so the anchor is 30 px below its origin, and half its width plus 2 px to
      // the left.
      e.oX = chain.x - dy + side * (chain.sprite_width / 2 + 2);
      e.oY = chain.y + dx + side * 2;
      e.offset = -side * kHang;
      return true;
    });
  }
}

}  // namespace

}  // namespace game::stage

using namespace game::stage;

void kwl_Object_obj_limpcity_eyeA_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Eye self(selfInstance);
  self.used = false;
  self.useID = -1;
  self.requested = false;
  self.charge = 100;
  self.over = false;
  Create(self);
  self.target1 = 0;
  self.target2 = 0;
  self.angle_timer = 60;
  self.angle = 0;
  // Needs charge set first. 100 gives frame 5, 99 gives 4 and 20 gives 1; frame 0 means below 20,
  // the same limit under which Step sends no request.
  self.image_index = floor(self.charge / 100 * 5);
  self.depth = 90;
}

void kwl_Object_obj_limpcity_eyeB_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Eye self(selfInstance);
  self.image_index = 0;
  self.depth = 90;
  Create(self);
  self.used = false;
  self.angle_timer = 60;
  self.angle = 0;
}

void kwl_Object_obj_limpcity_eyeA_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Eye self(selfInstance);
  Swing(self);
  self.image_index = floor(self.charge / 100 * 5);
  Decay(self);
  // Asking does not make the eye ours: these events only read used and useID after Create, so a
  // request changes nothing here until both are set elsewhere.
  const bool mine = self.used && Equal(self.useID.value(), obj_netclient.nid.value());
  const Value player = global.player.value();
  if (!instance_exists(player)) return;
  const Looker p(Place::Of(player));
  if (p.isDead) return;
  if (place_meeting(self.x, self.y, player)) {
    const bool down = p.isLookingDown.value().truthy(), up = p.isLookingUp.value().truthy();
    self.over = true;
    // One request per visit: requested is cleared below only when the player steps off, so holding
    // the key does not send a message every step.
    if (!mine && !self.requested) {
      if (self.charge < kMinCharge) return;
      // Down asks for target1 and up for target2; with both held, down wins.
      if (down) {
        Ask(self, true, self.target1.value());
        self.requested = true;
      } else if (up) {
        Ask(self, true, self.target2.value());
        self.requested = true;
      }
    }
    // The view returns to mode 0 at once, without waiting for an answer, while the message repeats
    // each step until used or useID changes.
    if (mine && !down && !up) {
      Ask(self, false, self.target2.value());
      global.cameraMode = 0;
    }
    return;
  }
  // Reached only when the player is alive and no longer touching the terminal.
  if (mine) {
    Ask(self, false, self.target2.value());
    global.cameraMode = 0;
  }
  self.requested = false;
  self.over = false;
}

void kwl_Object_obj_limpcity_eyeB_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Eye self(selfInstance);
  Swing(self);
  Decay(self);
}

// End Step runs after every instance's Step, so the links have already swung. The new anchor is
// used by Swing in the next step, one step behind the chain.
void kwl_Object_obj_limpcity_eyeA_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Hang(selfInstance);
}

void kwl_Object_obj_limpcity_eyeB_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Hang(selfInstance);
}

void kwl_Object_obj_limpcity_eyeA_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Eye self(selfInstance);
  Call(kFn<"draw_self">);
  if (self.over) {
    Call(kFn<"draw_sprite">, SpriteRef(spr_prompt), mod(floor(builtin.current_time / 400), 4), self.x, self.y);
  }
}

void kwl_Object_obj_limpcity_eyeB_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Eye self(selfInstance);
  // draw_sprite ignores image_angle, so the tilt from Swing does not show on this eye's body.
  Call(kFn<"draw_sprite">, self.sprite_index.value(), self.image_index.value(), self.x, self.y);
  if (!self.used) return;
  // The nearest visible puppet within reach.
  Num best = kReach;
  Value candidate = Noone();
  With(ObjectRef(game::stage::object::obj_player_puppet), [&](CInstance* i) {
    const Looker puppet(i);
    if (!puppet.visible) return true;
    // Distances are measured from the eye, bound through selfInstance, since the loop visits the
    // puppets. The strict test below leaves out a puppet at exactly 512 and keeps the first of two
    // equally near.
    const Num d = Call(kFn<"point_distance">, Eye(selfInstance).x, Eye(selfInstance).y, puppet.x, puppet.y).num();
    if (d < best) {
      best = d;
      candidate = Value(double(i->i_id));
    }
    return true;
  });
  const Value local = instance_nearest(self.x, self.y, global.player.value());
  Value target = Noone();
  if (IsNoone(candidate)) {
    target = local;
  } else if (IsNoone(local)) {
    target = candidate;
  } else {
    const Looker l(Place::Of(local));
    const Num toLocal = Call(kFn<"point_distance">, self.x, self.y, l.x, l.y).num();
    // A tie goes to the local player. With a puppet at 200 and the local player at 250, the puppet
    // is followed.
    target = best < toLocal ? candidate : local;
  }
  Num direction = 0;
  bool looking = false;
  if (!IsNoone(target)) {
    const Looker t(Place::Of(target));
    const Num d = Call(kFn<"point_distance">, self.x, self.y, t.x, t.y).num();
    // Being nearest is not enough: a target at 270 px or more leaves the idle pupil at angle 0, as
    // does having no target.
    if (d < kSeesWithin) {
      direction = point_direction(self.x, self.y, t.x, t.y);
      looking = true;
    }
  }
  Call(kFn<"draw_sprite_ext">, SpriteRef(looking ? spr_eye_looking : spr_eye_idle), 5, self.x, self.y, 1, 1, direction,
       kWhite, self.image_alpha.value());
}
