// obj_camera: Create (view 0's camera, placed on the local player), the
// pre-draw placement by camera mode with its common tail (look offset return,
// shake, room edges, the view and the audio listener), and Alarm 1, which
// turns a dead player's camera to spectating. obj_camerachecker keeps itself
// visible.
#include "game/hud/camera.h"
#include "runtime/value/instance.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_player_puppet;
using game::object::obj_netclient;
constexpr int kModeFollow = 0;
constexpr int kModeSpectate = 2;
constexpr int kModeHold = 3;
constexpr int kModeTarget = 4;
constexpr double kLookLimit = 100;
// How far the view may stand from its centred height while the followed player is off the ground.
constexpr double kDeadZone = 32;

struct Views : View {
  Views() : View(Place::Builtins()) {}
  Field<"view_camera"> view_camera{*this};
  Field<"view_enabled"> view_enabled{*this};
  Field<"view_visible"> view_visible{*this};
};
const Views views;

struct Followed : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"isLookingDown"> isLookingDown{*this};
  Field<"isLookingUp"> isLookingUp{*this};
  Field<"hp"> hp{*this};
};

struct Spectated : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"master_id"> master_id{*this};
  Field<"isDemonized"> isDemonized{*this};
  Field<"state"> state{*this};
  Field<"character"> character{*this};
};

struct Players : View {
  Players() : View(Place::Target(obj_netclient)) {}
  Field<"players"> players{*this};
  Field<"exeId"> exeId{*this};
};
const Players netclient;

// Turns a point to be centred into the view's top left corner, which is what the camera's x and y
// hold: a point at 500, 400 gives 260, 265.
void Centre(const Camera& self, Num x, Num y) {
  self.x = floor(x) - camera::kViewWidth / 2;
  self.y = floor(y) - camera::kViewHeight / 2;
}

// Sets the view from the local player. `dist` is the view's vertical offset from being centred on
// the player, positive when the view sits lower. Without a player the position stays as it was,
// though Tail still runs.
void Follow(const Camera& self) {
  const Value player = global.player.value();
  if (!instance_exists(player)) return;
  const Followed p(Place::Of(player));
  if (!p.isGrounded) {
    const Num neutral = floor(p.y) - camera::kViewHeight / 2;
    // In the air the view's height is held and only the offset is measured, so small jumps do not
    // move it. Past 32 pixels the view is dragged along: with the player at y 400 the centred
    // height is 265, so a view at 310 is 45 off and moves to 297. On landing, the grounded branch
    // goes on from this same `dist`, so the view does not jump.
    self.dist = self.y - neutral;
    self.x = floor(p.x) - camera::kViewWidth / 2;
    if (abs(self.dist) > kDeadZone) {
      self.dist = sign(self.dist) * kDeadZone;
      self.y = neutral + self.dist;
    }
    return;
  }
  if (p.isLookingDown) {
    self.look_timer += 1;
    // Looking must last more than 90 draws before the view moves, then it shifts 2 pixels a draw;
    // from 0 it takes 50 draws to reach 100.
    if (self.look_timer > 90 && self.dist < kLookLimit) self.dist += 2;
  } else if (p.isLookingUp) {
    self.look_timer += 1;
    if (self.look_timer > 90 && self.dist > -kLookLimit) self.dist -= 2;
  } else {
    self.look_timer = 0;
  }
  self.x = floor(p.x) - camera::kViewWidth / 2;
  self.y = floor(p.y) - camera::kViewHeight / 2 + self.dist;
}

// The next position in the players map, back to 0 past its last entry.
void NextIndex(const Camera& self) {
  self.spectatingInd += 1;
  // With three entries, index 2 goes to 3, which is past 2, and so back to 0. An empty map also
  // gives 0.
  if (self.spectatingInd > Call(kFn<"ds_map_size">, netclient.players.value()).num() - 1) self.spectatingInd = 0;
}

// Walks the players map to position `spectatingInd` and looks for the puppet whose master_id is
// that key. `spectatingObj` stays noone if there is no such puppet, if the key is exeId, or if the
// puppet is demonized or in state 6.
void Search(const Camera& self) {
  const Value players = netclient.players.value();
  Value key = Call(kFn<"ds_map_find_first">, players);
  for (Num count = 0; RValue_Kind(&key) != VALUE_UNDEFINED; count = count + 1) {
    if (self.spectatingInd == count) {
      const Value exeId = netclient.exeId.value();
      With(ObjectRef(obj_player_puppet), [&](CInstance* puppet) {
        const Spectated p(puppet);
        if (p.master_id.CompareWith(key.num()) != 0) return true;
        if (Compare(exeId, key.num()) == 0) return false;
        if (p.isDemonized || p.state == 6) return false;
        self.spectatingObj = Value(double(puppet->i_id));
        return true;
      });
      // Moving the index on during the walk lets the next key be tried in the same pass. Once the
      // index wraps to 0 the walk is already past it, so the earlier entries wait for the next
      // draw's search.
      if (IsNoone(self.spectatingObj.value())) NextIndex(self);
    }
    key = Call(kFn<"ds_map_find_next">, players, key);
  }
}

void Spectate(const Camera& self) {
  if (IsNoone(self.spectatingObj.value())) Search(self);
  const Value watched = self.spectatingObj.value();
  if (!IsNoone(watched)) {
    const Spectated p(Place::Of(watched));
    const Num toX = floor(p.x) - camera::kViewWidth / 2, toY = floor(p.y) - camera::kViewHeight / 2;
    if (Call(kFn<"distance_to_object">, watched).num() > 10) {
      // Closes half of the remaining gap on each draw, so 200 pixels become 100 and then 50.
      self.x = self.x + (toX - self.x) * 0.5;
      self.y = self.y + (toY - self.y) * 0.5;
    } else {
      self.x = toX;
      self.y = toY;
    }
  }
  // Dropping the watched puppet makes the next draw search again, from the entry after the current
  // one. `locked` turns this switching off.
  if (!self.locked && keyboard_check_pressed(1)) {
    self.spectatingObj = Noone();
    NextIndex(self);
  }
}

// Runs after every mode, and its order matters: the shake is added before the clamp, so it cannot
// show anything beyond the room, and the view and the listener take the final position.
void Tail(const Camera& self) {
  // Updated only after the mode's own code has run, so that code can still see that the mode has
  // just changed.
  if (!(self.prevMode == global.cameraMode.num())) self.prevMode = global.cameraMode.value();
  if (self.look_timer == 0) {
    // Takes the look offset back by up to 2 pixels a draw, in single steps that stop at 0. A
    // non-zero `look_timer` means the player is still looking, so the offset is kept.
    for (int i = 0; i < 2 && !(self.dist == 0); ++i) self.dist -= sign(self.dist);
  }
  if (self.shake) {
    self.shakeTime -= 1;
    const Num m = self.shakeMagnitude;
    self.x += choose(-m, m).num();
    self.y += choose(-m, m).num();
    // The shake runs at full strength until its time is up, then weakens by `shakeFade` each draw.
    // Time 30, magnitude 2 and fade 0.25 begin to weaken on draw 30 and end on draw 37.
    if (self.shakeTime <= 0) {
      self.shakeMagnitude -= self.shakeFade;
      if (self.shakeMagnitude <= 0) self.shake = false;
    }
  }
  self.x = clamp(self.x, 0, builtin.room_width - camera::kViewWidth);
  self.y = clamp(self.y, 0, builtin.room_height - camera::kViewHeight);
  Call(kFn<"camera_set_view_pos">, views.view_camera[0].value(), self.x, self.y);
  Call(kFn<"audio_listener_orientation">, 0, 0, 1, 0, -1, 0);
  Call(kFn<"audio_listener_position">, self.x + camera::kViewWidth / 2, self.y + camera::kViewHeight / 2, 0);
}

}  // namespace

void camera::ForgetSpectated(const Value& instance) {
  With(ObjectRef(camera::obj_camera), [&](CInstance* i) {
    const Camera c(i);
    // Only the instance is cleared; `spectatingInd` stays, so the next search starts at the same
    // position in the map.
    if (Equal(c.spectatingObj.value(), instance)) c.spectatingObj = Noone();
    return true;
  });
}

}  // namespace game

using namespace game;

void kwl_Object_obj_camera_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Camera c(self);
  global.cameraMode = kModeFollow;
  c.target = Noone();
  // Matches none of the modes, so the first draw counts as a change of mode.
  c.prevMode = -1;
  // If the player starts on the ground, the view begins 32 pixels low and Tail brings it level
  // over 16 draws.
  c.dist = 32;
  c.look_timer = 0;
  c.shake = false;
  c.shakeTime = 0;
  c.shakeMagnitude = 0;
  c.shakeFade = 0.25;
  c.spectatingInd = 0;
  c.spectatingObj = Noone();
  c.locked = false;
  views.view_camera[0] = Call(kFn<"camera_create_view">, 0, 0, camera::kViewWidth, camera::kViewHeight);
  views.view_enabled = true;
  views.view_visible[0] = true;
  // The spawn code makes the local player first; a camera made without one
  // stays where it was put.
  const Value player = global.player.value();
  if (instance_exists(player)) {
    const Followed p(Place::Of(player));
    Centre(c, p.x, p.y);
  }
}

void kwl_Object_obj_camera_Draw_76(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Camera c(self);
  const Num mode = global.cameraMode;
  if (mode == kModeFollow) {
    Follow(c);
  } else if (mode == kModeSpectate) {
    Spectate(c);
  } else if (mode == kModeHold) {
    // Set only on the draw that enters this mode. Setting it on every draw would keep putting the
    // alarm back to 180, and it would never run out and switch to spectating.
    if (!(c.prevMode == kModeHold)) c.alarm[1] = Value(180);
  } else if (mode == kModeTarget) {
    const Value target = c.target.value();
    if (!IsNoone(target)) {
      const Followed t(Place::Of(target));
      Centre(c, t.x, t.y);
    }
  }
  Tail(c);
}

// Leaves the mode alone if the player still exists with hp above 0, or if the watched instance has
// character 0. Otherwise it starts spectating from the first entry of the map.
void kwl_Object_obj_camera_Alarm_1(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Camera c(self);
  const Value player = global.player.value();
  if (instance_exists(player) && Followed(Place::Of(player)).hp > 0) return;
  const Value watched = c.spectatingObj.value();
  if (!IsNoone(watched) && Spectated(Place::Of(watched)).character == 0) return;
  c.spectatingObj = Noone();
  c.spectatingInd = 0;
  global.cameraMode = kModeSpectate;
}

void kwl_Object_obj_camerachecker_Step_1(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  struct Visible : View {
    using View::View;
    Field<"visible"> visible{*this};
  };
  Visible(self).visible = true;
}

// Works from any caller, since it finds the camera itself. A new shake replaces one still running,
// and with a positive magnitude the fade must be above 0 for the shake to end.
RValue* kwl_Script_scr_camera_shake(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  // An argument the caller left out becomes an empty Value, so `args` is not read past `argc`.
  const auto arg = [&](int i) { return i < argc ? Value::Of(*args[i]) : Value(); };
  const Value time = arg(0), magnitude = arg(1), fade = arg(2);
  With(ObjectRef(camera::obj_camera), [&](CInstance* camera) {
    const Camera c(camera);
    c.shake = true;
    c.shakeTime = time;
    c.shakeMagnitude = magnitude;
    c.shakeFade = fade;
    return true;
  });
  return result;
}

// The script file's top-level code: the shake under its global name, which is
// how most of its callers reach it.
RValue* kwl_GlobalScript_scr_camera_shake(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  struct Binding : View {
    Binding() : View(Place::Global()) {}
    Field<"scr_camera_shake"> scr_camera_shake{*this};
  };
  // The method is bound to this call's self, which does not affect the shake because the script
  // does not use its own self to reach the camera.
  Binding().scr_camera_shake = MethodOf(&kwl_Script_scr_camera_shake, reinterpret_cast<QkObjectBase*>(self));
  return result;
}
