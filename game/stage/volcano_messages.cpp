// VolcanoValley's server messages: a vase broken on every client, with the
// breaker's reward on its own client (66), and a lava column's state and
// height (unreliable 65). A number that no vase or column has breaks or moves
// nothing.
#include <cmath>

#include "game/globals/globals.h"
#include "game/stage/room_reach.h"
#include "game/level/rings.h"
#include "game/net/net_match_end.h"
#include "game/player/player.h"
#include "game/stage/volcano.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sound::snd_vase_break;
constexpr int kHealthRestoreAchievement = 16;
constexpr double kHealthRestoreReward = 100;

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");
const Script net_quick_effect("kwl_Script_net_quick_effect");

struct Clock : View {
  Clock() : View(Place::Global()) {}
  Field<"timeMinutes"> timeMinutes{*this};
  Field<"timeSeconds"> timeSeconds{*this};
};

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"healthRestore"> healthRestore{*this};
};

// Six to eight pieces, a fresh bound drawn before each; most fly left.
void Shatter(CInstance* instance) {
  const Vase vase(instance);
  for (Num i = 0; i < Call(kFn<"irandom_range">, 6, 8).num(); i = i + 1) {
    const VasePiece piece(Place::Of(
        instance_create_depth(vase.x, vase.y, vase.depth, ObjectRef(object::obj_vv_vasepiece))));
    const double s = Call(kFn<"irandom">, 2).num() == 0 ? 1 : -1;
    piece.xspd = Call(kFn<"irandom_range">, 2, 4).num() * s;
    piece.yspd = Call(kFn<"irandom_range">, -4, -2).num();
  }
  vase.sndid = scr_audio_play_3d(vase.emitter.value(), SoundRef(snd_vase_break), false, 0);
  vase.visible = false;
}

void Reward(const rings::Taker& p, const Value& tier, const Value& heal) {
  const Num t = tier.num();
  if (t == 0 || t == 1 || t == 2 || t == 3) {
    PlayAndEmit(rings::sound::snd_ring);
    net_quick_effect(p.x.value(), p.y.value(), SpriteRef(rings::sprite::spr_ring_sparkle));
    p.rings += t + 1;
  }
  if (p.redRingTimer >= 60) {
    const Clock clock;
    const double k = clock.timeMinutes <= 0 && clock.timeSeconds < 60 ? 2 : 0.5;
    p.redRingTimer = Call(kFn<"max">, p.redRingTimer - k * 60, 60);
  }
  if (!(p.rings >= 10) || !(p.hp < 100) || !heal.truthy()) return;
  p.rings -= 10;
  p.hp += 20;
  PlayAndEmit(rings::sound::snd_heal);
  const Value b = cpacket_tcp(rings::kHealed);
  BufferWrite(b, buf::kU8, 0);
  send_server_tcp(b);
  if (!instance_exists(ObjectRef(object::obj_achivements))) return;
  const Records records;
  records.healthRestore += 1;
  if (records.healthRestore >= 3 && !(builtin.room == room::room_fartzone)) {
    match_end::GrantAchievement(kHealthRestoreAchievement, kHealthRestoreReward, match_end::Grant::kSaveTwice);
  }
}

}  // namespace

MatchResult OnVaseBroken(const NetClient& self, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value nid = buffer_read_s(buffer, buf::kU8);
  const Value tier = buffer_read_s(buffer, buf::kU8);
  const Value breaker = buffer_read_s(buffer, buf::kU16);
  const Value heal = buffer_read_s(buffer, buf::kBool);
  if (!instance_exists(ObjectRef(object::obj_vv_vase))) return MatchResult::kFinished;
  With(ObjectRef(object::obj_vv_vase), [&](CInstance* instance) {
    if (!Equal(Vase(instance).nid.value(), nid)) return true;
    Shatter(instance);
    return false;
  });
  const Value player = global.player.value();
  if (!instance_exists(player)) return MatchResult::kFinished;
  const rings::Taker p(Place::Of(player));
  if (p.isDead || !Equal(breaker, self.nid.value())) return MatchResult::kFinished;
  Reward(p, tier, heal);
  return MatchResult::kFinished;
}

void MoveLavaColumn(const Value& buffer, const Value& flag) {
  if (!(flag == 0)) return;
  const Value nid = buffer_read_s(buffer, buf::kU8);
  const Value state = buffer_read_s(buffer, buf::kU8);
  const Value y = buffer_read_s(buffer, buf::kF32);
  // A height that is no number (a damaged message) would end the column's
  // collisions: the column stays where it is.
  if (!std::isfinite(y.num().real())) return;
  if (!instance_exists(ObjectRef(object::obj_vv_lavacolumn))) return;
  With(ObjectRef(object::obj_vv_lavacolumn), [&](CInstance* instance) {
    const LavaColumn column(instance);
    if (!Equal(column.nid.value(), nid)) return true;
    // Beyond the room's reach (a damaged or hostile message) the column stays.
    if (!InRoomReach(column.x.num(), y.num())) return false;
    column.state = state;
    if (!Equal(column.prevState.value(), state)) column.prevState = state;
    column.y = y;
    return false;
  });
}

}  // namespace game::stage
