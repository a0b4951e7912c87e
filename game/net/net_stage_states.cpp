// Stage objects whose state only the server changes, so that every client shows
// the same hazard at once: the crystals (message 78) and the judger (77) of the
// Marijuna map. Each instance takes the new value and, when switched on, plays
// its sound on its own emitter.
#include "game/net/net_match.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_marijuna_crystal, game::object::obj_marijuna_judger;
using game::sound::snd_marijuna_crystal, game::sound::snd_judger_wake;

struct StageObject : View {
  using View::View;
  Field<"activated"> activated{*this};
  Field<"state"> state{*this};
  Field<"emitter"> emitter{*this};
};

// The sound on the instance's emitter, not looping; an instance whose emitter
// is missing (or already freed) stays silent.
void PlayOn(const StageObject& object, int32_t sound) {
  const Value emitter = object.emitter.value();
  if (!Call(kFn<"is_numeric">, emitter).truthy() || !Call(kFn<"audio_emitter_exists">, emitter).truthy()) {
    Call(kFn<"show_debug_message">, "client: a stage object without a sound emitter stays silent");
    return;
  }
  Call(kFn<"audio_play_sound_on">, emitter, SoundRef(sound), false, 0);
}

}  // namespace

MatchResult OnStageActivation(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value activated = buffer_read_s(buffer, buf::kBool);
  if (!instance_exists(ObjectRef(obj_marijuna_crystal))) return MatchResult::kLeft;
  With(ObjectRef(obj_marijuna_crystal), [&](CInstance* i) {
    const StageObject crystal(i);
    crystal.activated = activated;
    if (crystal.activated.value().truthy()) PlayOn(crystal, snd_marijuna_crystal);
    return true;
  });
  return MatchResult::kFinished;
}

MatchResult OnStageState(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value state = buffer_read_s(buffer, buf::kBool);
  if (!instance_exists(ObjectRef(obj_marijuna_judger))) return MatchResult::kLeft;
  With(ObjectRef(obj_marijuna_judger), [&](CInstance* i) {
    const StageObject judger(i);
    judger.state = state;
    if (judger.state == 1) PlayOn(judger, snd_judger_wake);
    return true;
  });
  return MatchResult::kFinished;
}

}  // namespace game
