// Angel Island's ziplines: a handle that the local player grabs in the air
// slides from its group's start marker to its end marker, faster and faster,
// with the player hanging under it and its controls off; at the end, on a
// jump (from a tenth of the way) or on death the player is let go with the
// speed of travel, the empty handle drops out of view and comes back to the
// start, and can be grabbed again 180 steps later. Only the grab sound is
// sent: the ride is this client's own.
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::object::obj_aiz_zipline_end, game::object::obj_aiz_zipline_start;
// The grab; in the networked sound table, so the others hear it too.
using game::sound::snd_zipline_grab;
constexpr double kStartSpeed = 0.001, kSpeedUp = 0.0001, kTopSpeed = 0.016;
constexpr double kJumpOffFrom = 0.1;
constexpr double kHandX = 12, kGrabY = 16;
constexpr double kReleaseFactor = 150;
constexpr double kDropGravity = 0.32, kDropOut = 480;
constexpr int kRegrabSteps = 180;

const Script net_sound_emit("kwl_Script_net_sound_emit");

struct Handle : View {
  using View::View;
  Field<"gid"> gid{*this};
  Field<"zstart"> zstart{*this};
  Field<"zend"> zend{*this};
  Field<"progress"> progress{*this};
  Field<"zspeed"> zspeed{*this};
  Field<"zvspeed"> zvspeed{*this};
  Field<"hasPlayer"> hasPlayer{*this};
  Field<"timeout"> timeout{*this};
  Field<"camY"> camY{*this};
  Field<"_holdPlayer"> holdPlayer{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"sprite_height"> sprite_height{*this};
};

struct Marker : View {
  using View::View;
  Field<"gid"> gid{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Rider : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"isSpinning"> isSpinning{*this};
  Field<"isJumping"> isJumping{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"isHurt"> isHurt{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"isZipline"> isZipline{*this};
  Field<"angle"> angle{*this};
  Field<"hp"> hp{*this};
  Field<"isDead"> isDead{*this};
  Field<"state"> state{*this};
  Field<"isFlying"> isFlying{*this};
  Field<"isGliding"> isGliding{*this};
  Field<"isStuck"> isStuck{*this};
  Field<"canMove"> canMove{*this};
  Field<"isHJ"> isHJ{*this};
};

struct Camera : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"dist"> dist{*this};
};

// The ability state in which each character cannot grab (a killer's by kind).
bool Refused(const Rider& player) {
  const Num c = global.character;
  if (c == 0) return player.state == (global.exeCharacter == 1 ? 20 : 19);
  constexpr int kState[] = {0, 16, 17, 15, 17, 16, 17};
  for (int k = 1; k < int(std::size(kState)); ++k)
    if (c == k) return player.state == kState[k];
  return false;
}

// How far below the handle each character hangs (before the handle's
// height), with the flags the ride keeps clear; other values: none.
void Hang(const Handle& self, const Rider& player) {
  const Num c = global.character;
  if (c == 0) {
    player.y = self.y + 22;
  } else if (c == 1) {
    player.y = self.y + 11;
    player.isFlying = false;
  } else if (c == 2) {
    player.y = self.y + 22;
    player.isGliding = false;
    if (player.isStuck) {
      player.canMove = true;
      player.isStuck = false;
    }
  } else if (c == 3) {
    player.y = self.y + 25;
  } else if (c == 4) {
    player.y = self.y + 21;
    player.isHJ = false;
  } else if (c == 5) {
    player.y = self.y + 8;
    player.isFlying = false;
  } else if (c == 6) {
    player.y = self.y + 18;
  }
  player.y += self.sprite_height;
}

Value FindMarker(int32_t object, const Handle& self) {
  Value found = Noone();
  With(ObjectRef(object), [&](CInstance* i) {
    if (Marker(i).gid == self.gid) found = Value(double(i->i_id));
    return true;
  });
  return found;
}

Num Direction(const Handle& self) {
  return sign(Marker(Place::Of(self.zend.value())).x - Marker(Place::Of(self.zstart.value())).x);
}

void HoldIfRiding(CInstance* selfInstance) {
  const Handle self(selfInstance);
  if (instance_exists(global.player.value()) && self.hasPlayer) CallMethod(self.holdPlayer.value());
}

}  // namespace

}  // namespace game::stage

using namespace game;
using namespace game::stage;

// _holdPlayer(): the player still, facing the way of travel, off every move
// of its own, and without controls.
static RValue* HoldPlayer(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  Frame frame("kwl_Object_obj_aiz_zipline_Create_0 _holdPlayer", selfInstance, other);
  const Handle self(selfInstance);
  const Rider player(Place::Of(global.player.value()));
  player.xspd = 0;
  player.yspd = 0;
  player.image_xscale = Direction(self);
  player.isSpinning = false;
  player.isJumping = false;
  player.isGrounded = false;
  player.isHurt = false;
  player.isAttacking = false;
  player.isZipline = true;
  player.angle = 0;
  global.playerControls = false;
  return result;
}

void kwl_Object_obj_aiz_zipline_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  Handle(selfInstance).gid = 0;
}

void kwl_Object_obj_aiz_zipline_start_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  Marker(selfInstance).gid = 0;
}

void kwl_Object_obj_aiz_zipline_end_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  Marker(selfInstance).gid = 0;
}

void kwl_Object_obj_aiz_zipline_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Handle self(selfInstance);
  self.zstart = Noone();
  self.zend = Noone();
  self.zspeed = kStartSpeed;
  self.zvspeed = 0;
  self.hasPlayer = false;
  self.timeout = 0;
  self.camY = 0;
  self.progress = 0;
  self.holdPlayer = MethodOf(&HoldPlayer, reinterpret_cast<QkObjectBase*>(selfInstance));
}

// Held again in every phase of the frame in which the player's own code may
// have moved it.
void kwl_Object_obj_aiz_zipline_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  HoldIfRiding(selfInstance);
}

void kwl_Object_obj_aiz_zipline_Draw_72(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  HoldIfRiding(selfInstance);
}

void kwl_Object_obj_aiz_zipline_Draw_76(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  HoldIfRiding(selfInstance);
}

void kwl_Object_obj_aiz_zipline_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Handle self(selfInstance);
  if (self.timeout > 0) self.timeout -= 1;
  if (IsNoone(self.zstart.value())) self.zstart = FindMarker(obj_aiz_zipline_start, self);
  if (IsNoone(self.zend.value())) self.zend = FindMarker(obj_aiz_zipline_end, self);
  if (IsNoone(self.zstart.value()) || IsNoone(self.zend.value())) return;
  const Marker start(Place::Of(self.zstart.value())), end(Place::Of(self.zend.value()));
  const Value p = global.player.value();
  bool exists = instance_exists(p);
  if (exists) {
    const Rider player(Place::Of(p));
    if (player.hp > 0 && place_meeting(self.x, self.y, p) && !player.isGrounded && !self.hasPlayer &&
        self.progress <= 0 && self.timeout <= 0) {
      if (Refused(player)) return;
      audio_play_sound(SoundRef(snd_zipline_grab), 0, false);
      net_sound_emit(SoundRef(snd_zipline_grab));
      self.hasPlayer = true;
      self.progress = 0;
      self.zspeed = kStartSpeed;
      self.zvspeed = 0;
      player.x = self.x + kHandX;
      player.y = self.y + kGrabY;
      With(ObjectRef(stage::object::obj_camera), [&](CInstance* i) {
        const Camera camera(i);
        camera.x = floor(player.x) - 240;
        camera.y = floor(player.y) - 135;
        camera.dist = 0;
        return true;
      });
    }
  }
  if (self.hasPlayer && self.progress < 1) {
    self.x = start.x + floor((end.x - start.x) * self.progress);
    self.y = start.y + floor((end.y - start.y) * self.progress);
    // A rider destroyed mid-ride is let go like a dead one.
    exists = instance_exists(p);
    bool release = !exists;
    if (exists) {
      const Rider player(Place::Of(p));
      player.x = self.x + kHandX;
      Hang(self, player);
      release = player.isDead || player.hp <= 0 ||
                (self.progress >= kJumpOffFrom && keyboard_check_pressed(global.KeyA));
    }
    if (release) {
      Call(kFn<"keyboard_key_release">, global.KeyA.num());
      if (exists) Rider(Place::Of(p)).isZipline = false;
      self.progress = 1;
    } else {
      CallMethod(self.holdPlayer.value());
    }
    if (self.zspeed < kTopSpeed) self.zspeed += kSpeedUp;
    self.progress += self.zspeed;
    if (self.progress >= 1) {
      if (instance_exists(ObjectRef(stage::object::obj_camera))) {
        self.camY = Camera(Place::Target(stage::object::obj_camera)).y.value();
      }
      if (exists) Rider(Place::Of(p)).xspd = Direction(self) * self.zspeed * kReleaseFactor;
    }
  }
  if (self.progress >= 1) {
    self.zvspeed += kDropGravity;
    self.timeout = kRegrabSteps;
    self.y += self.zvspeed;
    if (self.y >= self.camY + kDropOut) {
      self.x = start.x.value();
      self.y = start.y.value();
      self.progress = 0;
      self.zspeed = kStartSpeed;
      self.zvspeed = 0;
    }
    if (!obj_netclient.gameEnds) global.playerControls = true;
    self.hasPlayer = false;
  }
}
