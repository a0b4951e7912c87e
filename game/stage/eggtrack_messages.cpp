// In-match message 45: an egg track placed by the server, or started by a
// player (every copy closes; the egg character counts it toward two
// achievements, and the survivor indicator points at the starting player).
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sprite::spr_eggtrack_closing;
constexpr int kEggCharacter = 3;
constexpr int kIndicatorSteps = 180;

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"rEggTrack"> rEggTrack{*this};
  Field<"rExeEggTrack"> rExeEggTrack{*this};
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"show"> show{*this};
  Field<"save"> save{*this};
};

struct Indicator : View {
  using View::View;
  Field<"target"> target{*this};
  Field<"alarm"> alarm{*this};
};

// Pays an achievement once: the flag at k stops later calls, and nothing is granted in
// room_fartzone. Flag and reward are written before save is called, and show comes last.
void Grant(int k, double reward) {
  const Records records;
  if (records.achivements[k] || builtin.room == room::room_fartzone) return;
  CInstance* achievements = Instance_Resolve(object::obj_achivements);
  records.achivements[k] = true;
  records.pelcoins += reward;
  CallMethodOn(achievements, records.save.value());
  CallMethodOn(achievements, records.show.value());
}

// A start by the player whose id is exeId, while revivalTimes is at most 2, adds to rEggTrack.
// Every other start adds to rExeEggTrack, so from 3 revivals on even exeId's starts land there.
void CountForEgg(const LocalPlayer& player, const NetClient& client, const Value& starter) {
  const Records records;
  if (player.revivalTimes <= 2 && Equal(starter, client.exeId.value())) {
    records.rEggTrack += 1;
  } else {
    records.rExeEggTrack += 1;
  }
  // The counts may pass their thresholds: at 5 Grant is called again and returns on the flag it
  // set at 4.
  if (records.rEggTrack >= 4) Grant(26, 100);
  if (records.rExeEggTrack >= 3) Grant(27, 75);
}

}  // namespace

MatchResult OnEggTrack(const NetClient& self, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  if (kind == 0) {
    const Value nid = buffer_read_s(buffer, buf::kU16);
    const Value x = buffer_read_s(buffer, buf::kU16);
    const Value y = buffer_read_s(buffer, buf::kU16);
    const EggTrack track(Place::Of(instance_create_depth(x.num(), y.num(), 0, ObjectRef(object::obj_eggtrack))));
    track.nid = nid;
    track.x = x;
    track.y = y;
    return MatchResult::kFinished;
  }
  // Any kind but 0 is taken as a start.
  if (!instance_exists(ObjectRef(object::obj_eggtrack))) return MatchResult::kLeft;
  const Value nid = buffer_read_s(buffer, buf::kU16);
  const Value starter = buffer_read_s(buffer, buf::kU16);
  With(ObjectRef(object::obj_eggtrack), [&](CInstance* instance) {
    const EggTrack track(instance);
    if (!Equal(track.nid.value(), nid)) return true;
    // Makes the closing animation begin at its first frame, whatever frame the old sprite had
    // reached.
    track.image_index = 0;
    track.sprite_index = SpriteRef(spr_eggtrack_closing);
    track.activated = true;
    return false;
  });
  if (!instance_exists(ObjectRef(object::obj_player_puppet))) return MatchResult::kLeft;
  // Stays noone when no puppet has the starter's id, and the indicator then gets noone as its
  // target.
  Value starterPuppet = Noone();
  With(ObjectRef(object::obj_player_puppet), [&](CInstance* instance) {
    if (Equal(StagePuppet(instance).master_id.value(), starter)) starterPuppet = Value(double(instance->i_id));
    return true;
  });
  const Value p = global.player.value();
  // The track is already closing by now; without an indicator or a local player only the count and
  // the pointing are skipped.
  if (!instance_exists(ObjectRef(object::obj_surv_indicator)) || !instance_exists(p)) return MatchResult::kLeft;
  const LocalPlayer player(Place::Of(p));
  const bool isEgg = global.character == kEggCharacter;
  if (isEgg) CountForEgg(player, self, starter);
  bool demon = false;
  if (isEgg) {
    demon = player.revivalTimes >= 2;
  } else {
    With(ObjectRef(object::obj_player_puppet), [&](CInstance* instance) {
      const StagePuppet puppet(instance);
      if (puppet.character == kEggCharacter) demon = puppet.isDemonized.value().truthy();
      return true;
    });
  }
  const bool survivor = player.revivalTimes < 2 && !(global.character == 0);
  // Points when exactly one of the two holds. For the egg player they are opposites (1 revival:
  // survivor only; 2: demon only), so its indicator is always set. Character 0 is never a survivor
  // here and gets it only while the egg puppet is demonized; another character with fewer than 2
  // revivals gets it only while it is not.
  if (demon != survivor) {
    With(ObjectRef(object::obj_surv_indicator), [&](CInstance* instance) {
      const Indicator indicator(instance);
      indicator.target = starterPuppet;
      indicator.alarm[0] = Value(kIndicatorSteps);
      return true;
    });
  }
  return MatchResult::kFinished;
}

}  // namespace game::stage
