// Message 53 of KindaFair's speed monitors. The server names a monitor by its
// place in the instance order (wrapping round the number of monitors); a
// break sounds at the monitor and, on the named player's own client, starts
// its boosting run; a restore, and a break that launched this client's
// player, show the burst at the monitor.
#include "game/stage/kindafair.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sound::snd_monitor_break, game::sprite::spr_monitor_burst;

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");
const Script net_quick_effect("kwl_Script_net_quick_effect");

struct Booster : View {
  using View::View;
  Field<"isBoosting"> isBoosting{*this};
  Field<"isSpinning"> isSpinning{*this};
  Field<"isJumping"> isJumping{*this};
};

}  // namespace

MatchResult OnSpeedMonitor(const NetClient& self, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value state = buffer_read_s(buffer, buf::kU8);
  const Value n = buffer_read_s(buffer, buf::kU8);
  const Value monitor = ObjectRef(object::obj_kaf_speedboobster);
  if (!instance_exists(monitor)) return MatchResult::kFinished;
  const Num count = Call(kFn<"instance_number">, monitor).num();
  const SpeedBooster m(Place::Of(Call(kFn<"instance_find">, monitor, mod(n.num(), count))));
  m.nid = n;
  if (state == 1) {
    m.image_index = 0;
    m.isBroken = false;
  } else if (state == 2) {
    m.image_index = 1;
    m.isBroken = true;
    scr_audio_play_3d(m.emitter.value(), SoundRef(snd_monitor_break), false, 0);
    const Value player = global.player.value();
    if (!instance_exists(player)) return MatchResult::kFinished;
    const Value breaker = buffer_read_s(buffer, buf::kU16);
    if (!Equal(breaker, self.nid.value())) return MatchResult::kFinished;
    const Booster p(Place::Of(player));
    if (p.isBoosting) return MatchResult::kFinished;
    p.isBoosting = true;
    p.isSpinning = false;
    p.isJumping = false;
  }
  net_quick_effect(m.x + 15, m.y + 15, SpriteRef(spr_monitor_burst));
  return MatchResult::kFinished;
}

}  // namespace game::stage
