// The server's word on rings: a ring or red ring placed at a spawn point or a
// position, or removed (57); the local player's ring taken (58) or given
// without a ring (48), which may heal or start the red-ring effect; another
// client's broken ring, scattered here too (93).
#include <cmath>

#include "game/globals/globals.h"
#include "game/level/rings.h"
#include "game/net/net_match_end.h"
#include "game/player/player.h"

using namespace kwl;

namespace game::rings {

namespace {

constexpr int kHealthRestoreAchievement = 16;
// Pieces of other players' rings alive at once: each lives seven to nine
// seconds, so a player flooding breaks would otherwise slow every other client.
constexpr double kMaxLivePieces = 64;

const Script scr_effect_quick("kwl_Script_scr_effect_quick");
const Script net_quick_effect("kwl_Script_net_quick_effect");

struct Spawner : View {
  using View::View;
  Field<"iid"> iid{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Effect : View {
  using View::View;
  Field<"depth"> depth{*this};
};

struct Clock : View {
  Clock() : View(Place::Global()) {}
  Field<"timeMinutes"> timeMinutes{*this};
  Field<"timeSeconds"> timeSeconds{*this};
};

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"healthRestore"> healthRestore{*this};
};

void Place(const Value& x, const Value& y, const Value& iid, const Value& nid, const Value& red) {
  const Ring ring(kwl::Place::Of(
      instance_create_depth(x.num(), y.num(), 0, ObjectRef(red.truthy() ? object::obj_redring : object::obj_ring))));
  ring.nid = nid;
  ring.iid = iid;
}

// The first ring (red rings are rings too) of that number goes, with a sparkle
// where a survivor sees it.
void Remove(const Value& nid) {
  With(ObjectRef(object::obj_ring), [&](CInstance* instance) {
    const Ring ring(instance);
    if (!Equal(ring.nid.value(), nid)) return true;
    if (!(global.character == 0)) {
      const Value depth = ring.depth.value();
      const Value made = scr_effect_quick(ring.x.value(), ring.y.value(), SpriteRef(sprite::spr_ring_sparkle));
      if (instance_exists(made)) Effect(kwl::Place::Of(made)).depth = depth;
    }
    Call(kFn<"instance_destroy">);
    return false;
  });
}

void StartRedRing(const Taker& p) {
  instance_create_depth(0, 0, -100, ObjectRef(object::obj_redring_screen));
  p.redRingTimer = 600;
}

// One more ring: it shortens a running red-ring effect, and at ten rings (when
// allowed) trades them for health.
void Gain(const Taker& p, const Value& heal) {
  p.rings += 1;
  if (p.redRingTimer >= 60) {
    const Clock clock;
    const double k = clock.timeMinutes <= 0 && clock.timeSeconds < 60 ? 2 : 0.5;
    p.redRingTimer = Call(kFn<"max">, p.redRingTimer - k * 60, 60);
  }
  if (!(p.rings >= 10) || !(p.hp < 100) || !heal.truthy()) {
    PlayAndEmit(sound::snd_ring);
    return;
  }
  p.rings = 0;
  p.hp += 20;
  PlayAndEmit(sound::snd_heal);
  const Value b = cpacket_tcp(kHealed, Value());
  BufferWrite(b, buf::kU8, 0);
  send_server_tcp(b);
  if (!instance_exists(ObjectRef(object::obj_achivements))) return;
  const Records records;
  records.healthRestore += 1;
  if (records.healthRestore >= 3 && !(builtin.room == room_fartzone)) {
    match_end::GrantAchievement(kHealthRestoreAchievement, 100, match_end::Grant::kSaveTwice);
  }
}

}  // namespace

MatchResult OnRingUpdate(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  if (kind == 0) {
    const Value index = buffer_read_s(buffer, buf::kU8);
    const Value nid = buffer_read_s(buffer, buf::kU16);
    const Value red = buffer_read_s(buffer, buf::kBool);
    const Value spawner = Call(kFn<"instance_find">, ObjectRef(object::obj_ring_spawner), index);
    if (!instance_exists(spawner)) return MatchResult::kFinished;
    const Spawner s(kwl::Place::Of(spawner));
    s.iid = index;
    Place(s.x.value(), s.y.value(), index, nid, red);
  } else if (kind == 1) {
    buffer_read_s(buffer, buf::kU8);
    Remove(buffer_read_s(buffer, buf::kU16));
  } else if (kind == 2) {
    const Value x = buffer_read_s(buffer, buf::kS16);
    const Value y = buffer_read_s(buffer, buf::kS16);
    const Value index = buffer_read_s(buffer, buf::kU8);
    const Value nid = buffer_read_s(buffer, buf::kU16);
    const Value red = buffer_read_s(buffer, buf::kBool);
    Place(x, y, index, nid, red);
  }
  return MatchResult::kFinished;
}

MatchResult OnRingCollected(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value player = global.player.value();
  if (!instance_exists(player) || global.character == 0) return MatchResult::kFinished;
  const Taker p(kwl::Place::Of(player));
  if (p.revivalTimes >= 2) return MatchResult::kFinished;
  buffer_read_s(buffer, buf::kU8);
  buffer_read_s(buffer, buf::kU16);
  const Value red = buffer_read_s(buffer, buf::kBool);
  const Value heal = buffer_read_s(buffer, buf::kBool);
  if (!red.truthy()) {
    Gain(p, heal);
    return MatchResult::kFinished;
  }
  if (p.redRingTimer > 0) return MatchResult::kFinished;
  PlayAndEmit(sound::snd_redring_taken);
  audio_play_sound(SoundRef(sound::snd_redring_loop), 0, false);
  StartRedRing(p);
  return MatchResult::kFinished;
}

MatchResult OnRingGranted(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value red = buffer_read_s(buffer, buf::kU8);
  const Value heal = buffer_read_s(buffer, buf::kBool);
  const Value player = global.player.value();
  if (!instance_exists(player)) return MatchResult::kFinished;
  const Taker p(kwl::Place::Of(player));
  if (p.isDead || p.revivalTimes >= 2 || global.character == 0) return MatchResult::kFinished;
  if (red.truthy()) {
    if (p.redRingTimer > 0) return MatchResult::kFinished;
    audio_play_sound(SoundRef(sound::snd_redring_loop), 0, false);
    PlayAndEmit(sound::snd_redring_taken);
    net_quick_effect(p.x.value(), p.y - 10, SpriteRef(sprite::spr_ring_sparkle));
    StartRedRing(p);
    return MatchResult::kFinished;
  }
  net_quick_effect(p.x.value(), p.y - 10, SpriteRef(sprite::spr_ring_sparkle));
  Gain(p, heal);
  return MatchResult::kFinished;
}

MatchResult OnRingPieces(const NetClient&, const Value& buffer, const Value&) {
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  const Value speed = buffer_read_s(buffer, buf::kF16);
  // In front of the local player, else of a puppet; with neither, nobody sees
  // the pieces.
  Value inFront = global.player.value();
  if (!instance_exists(inFront)) inFront = ObjectRef(object::obj_player_puppet);
  if (!instance_exists(inFront)) return MatchResult::kFinished;
  if (Call(kFn<"instance_number">, ObjectRef(object::obj_ringpart)).num() >= kMaxLivePieces) return MatchResult::kFinished;
  // A speed that is no number (a damaged message) scatters the pieces standing.
  const Num s = std::isfinite(speed.num().real()) ? speed.num() : Num(0);
  Scatter(x.num(), y.num(), Taker(kwl::Place::Of(inFront)).depth - 1, s);
  return MatchResult::kFinished;
}

}  // namespace game::rings
