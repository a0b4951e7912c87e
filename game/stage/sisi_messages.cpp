// Message 72 of the dark tower's sisis: on the reliable channel the server
// places a sisi (kind 0), shatters one (1) or makes one creak; on the
// unreliable one it moves a sisi, which then hurts on contact. Only the first
// sisi in instance order with the message's number acts; a number no sisi has
// changes nothing.
#include "game/stage/sisi.h"

using namespace kwl;

namespace game::stage {

namespace {

CInstance* FirstSisi(const Value& nid) {
  CInstance* found = nullptr;
  if (!instance_exists(ObjectRef(object::obj_darktower_sisi))) return found;
  With(ObjectRef(object::obj_darktower_sisi), [&](CInstance* instance) {
    if (!Equal(Sisi(instance).nid.value(), nid)) return true;
    found = instance;
    return false;
  });
  return found;
}

}  // namespace

MatchResult OnSisi(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  const Value nid = buffer_read_s(buffer, buf::kU8);
  if (kind == 0) {
    const Value x = buffer_read_s(buffer, buf::kU16);
    const Value y = buffer_read_s(buffer, buf::kU16);
    const Sisi made(Place::Of(instance_create_depth(x.num(), y.num(), 0, ObjectRef(object::obj_darktower_sisi))));
    made.nid = nid;
    made.visible = true;
    return MatchResult::kFinished;
  }
  CInstance* instance = FirstSisi(nid);
  if (instance == nullptr) return MatchResult::kFinished;
  const Sisi sisi(instance);
  if (kind == 1) {
    CallMethodOn(instance, sisi.destroy.value());
  } else {
    Call(kFn<"audio_play_sound_on">, sisi.emitter.value(), SoundRef(sisi::snd_creak), false, 0);
  }
  return MatchResult::kFinished;
}

void MoveSisi(const Value& buffer, const Value& flag) {
  if (!(flag == 0)) return;
  const Value nid = buffer_read_s(buffer, buf::kU8);
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  CInstance* instance = FirstSisi(nid);
  if (instance == nullptr) return;
  const Sisi sisi(instance);
  sisi.damage = true;
  sisi.x = x;
  sisi.y = y;
}

}  // namespace game::stage
