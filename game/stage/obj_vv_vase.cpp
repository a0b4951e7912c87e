// obj_vv_vase: a breakable vase of VolcanoValley. The client only asks: while
// the local player's breaking contact lasts, every step shakes the view and
// sends message 98; the server's message 66 breaks it on every client. A
// broken vase waits, invisible, for its break sound to end, then goes.
// obj_vv_vasepiece: a piece a break throws; it flies, stops at walls, slides
// to rest on the ground and stays until the room ends.
#include "game/hud/sound.h"
#include "game/stage/volcano.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::object::obj_floor_parent;
constexpr double kSilentAt = 700;
constexpr int kVaseContact = 98;
constexpr int kBreakingState = 15;
constexpr double kFriction = 0.1, kGravity = 0.32;

const Script scr_camera_shake("kwl_Script_scr_camera_shake");

struct Breaker : View {
  using View::View;
  Field<"isAttacking"> isAttacking{*this};
  Field<"isSpinning"> isSpinning{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"yspd"> yspd{*this};
  Field<"state"> state{*this};
  Field<"revivalTimes"> revivalTimes{*this};
};

// Whether the local player's contact breaks the vase, character c playing;
// a later rule overrides the earlier ones.
bool Breaks(const Breaker& p, const Num& c) {
  bool brk = false;
  if (p.isAttacking && (c == 4 || c == 2 || c == 3 || c == 6)) brk = true;
  if (c == 4 && p.state == kBreakingState) brk = true;
  if (p.isSpinning) brk = true;
  if (!p.isGrounded && p.yspd > 0) brk = true;
  if (p.state == kBreakingState && c == 6) brk = true;
  if (p.revivalTimes >= 2 || c == 0) brk = false;
  return brk;
}

// Friction on the ground. Repeated tenths never sum to the whole speed
// exactly: the speed that would cross zero, or end within the runtime's
// tolerance of it, is zero, or the piece would crawl on by a hair-thin speed
// flipping sign every step and never rest.
void Slow(const VasePiece& self) {
  const Num before = self.xspd;
  const Num after = before - sign(before) * kFriction;
  self.xspd = (after == 0 || sign(after) != sign(before)) ? Num(0) : after;
}

bool Floor(const Num& x, const Num& y) { return position_meeting(x, y, ObjectRef(obj_floor_parent)); }

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_vv_vase_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  Vase(selfInstance).nid = 0;
}

void kwl_Object_obj_vv_vase_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Vase self(selfInstance);
  self.sndid = 0;
  self.emitter = game::sound::MakeStageEmitter();
}

void kwl_Object_obj_vv_vase_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Vase self(selfInstance);
  const Value p = global.player.value();
  const Num c = global.character;
  // Without a camera there is nobody to hear it: the emitter keeps its gain.
  sound::HearAtCamera(self.emitter.value(), self.x, self.y, kSilentAt);
  if (!instance_exists(p)) return;
  if (self.visible && place_meeting(self.x, self.y, p) && Breaks(Breaker(Place::Of(p)), c)) {
    scr_camera_shake(25, 1, 0.2);
    const Value b = cpacket_tcp(kVaseContact, false);
    BufferWrite(b, buf::kU8, self.nid.value());
    send_server_tcp(b);
  }
  if (!self.visible && !audio_is_playing(self.sndid.value())) instance_destroy(Value(double(selfInstance->i_id)));
}

void kwl_Object_obj_vv_vase_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, Vase(selfInstance).emitter.value());
}

void kwl_Object_obj_vv_vasepiece_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const VasePiece self(selfInstance);
  self.image_index = Call(kFn<"irandom">, self.image_number.value());
  self.xspd = 0;
  self.yspd = 0;
  self.stopped = false;
  self.depth = 249;
}

void kwl_Object_obj_vv_vasepiece_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const VasePiece self(selfInstance);
  if (self.stopped) return;
  self.x += self.xspd;
  self.y += self.yspd;
  if (Floor(self.bbox_right + self.xspd, self.y - 1)) self.xspd = 0;
  if (Floor(self.bbox_left + self.xspd, self.y - 1)) self.xspd = 0;
  if (Floor(self.x, self.y + 4)) {
    Slow(self);
    self.yspd = 0;
    if (abs(self.xspd) <= 0 && abs(self.yspd) <= 0) self.stopped = true;
  } else {
    self.yspd += kGravity;
    self.image_angle += self.xspd;
  }
}
