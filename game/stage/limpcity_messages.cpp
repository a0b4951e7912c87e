// Message 51 of LimpCity's circuits: every circuit on or off, and the map's
// sound emitters of the circuits' kind sound the switch.
#include "game/hud/sound.h"
#include "game/stage/limpcity.h"

using namespace kwl;

namespace game::stage {

namespace {
constexpr int32_t snd_circuits_on = 94, snd_circuits_off = 93;
constexpr int kCircuitEmitters = 1;  // stype
}  // namespace

MatchResult OnCircuits(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value state = buffer_read_s(buffer, buf::kU8);
  With(ObjectRef(object::obj_limpcity_echain1), [&](CInstance* i) {
    Circuit(i).active = state == 1;
    return true;
  });
  // Only the two states the server sends sound.
  if (!(state == 0) && !(state == 1)) return MatchResult::kFinished;
  const int32_t sound = state == 1 ? snd_circuits_on : snd_circuits_off;
  With(ObjectRef(game::sound::obj_soundemitter), [&](CInstance* i) {
    const game::sound::SoundEmitter e(i);
    if (!(e.stype == kCircuitEmitters)) return true;
    const Value emitter = e.emitter.value();
    if (Call(kFn<"is_numeric">, emitter).truthy()) Call(kFn<"audio_play_sound_on">, emitter, SoundRef(sound), false, 0);
    return true;
  });
  return MatchResult::kFinished;
}

}  // namespace game::stage
