// obj_darktower_tailsdoll: the server moves it (message 70); it turns to the
// way it last moved, judged against where the latest unreliable update found
// it, and is heard from the view's centre. Its cues are the reliable
// message's (game/net/net_stage_hazards.cpp).
#include "game/hud/sound.h"
#include "game/stage/tailsdoll.h"

using namespace kwl;
using namespace game;
using namespace game::stage;

namespace {

constexpr double kSilentAt = 700, kListenX = 240, kListenY = 135;

}  // namespace

namespace game::stage {

void MoveDoll(const Value& buffer, const Value& flag) {
  if (!(flag == 0)) return;
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  const Value frame = buffer_read_s(buffer, buf::kU8);
  const Value doll = ObjectRef(object::obj_darktower_tailsdoll);
  if (!instance_exists(doll)) instance_create_depth(x.num(), y.num(), 0, doll);
  // Reads from the first doll, writes to every one, as the script's do.
  const TailsDoll dolls(Place::Target(object::obj_darktower_tailsdoll));
  dolls.pX = dolls.x.value();
  dolls.pY = dolls.y.value();
  dolls.x = x;
  dolls.y = y;
  dolls.image_index = frame;
}

}  // namespace game::stage

void kwl_Object_obj_darktower_tailsdoll_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const TailsDoll self(selfInstance);
  self.emitter = sound::MakeStageEmitter();
  self.pX = 0;
  self.pY = 0;
}

void kwl_Object_obj_darktower_tailsdoll_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const TailsDoll self(selfInstance);
  sound::HearAt(self.emitter.value(), self.x, self.y, kSilentAt, kListenX, kListenY);
  const Num s = sign(self.x - self.pX);
  if (!(s == 0)) self.image_xscale = s;
}

void kwl_Object_obj_darktower_tailsdoll_Destroy_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, TailsDoll(selfInstance).emitter.value());
}

// Clean Up: a doll the room's end takes (Destroy does not run then) frees its
// emitter too.
void kwl_Object_obj_darktower_tailsdoll_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  game::sound::FreeEmitterIfLive(TailsDoll(selfInstance).emitter.value());
}
