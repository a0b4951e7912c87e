// What the three match-end messages share: the achievement grants and the close
// of the match, either at once back to the lobby (no level controller left) or
// through the level controller's end sequence with the camera on the killer.
#include "game/globals/globals.h"
#include "game/net/net_match_end.h"
#include "runtime/value/instance.h"

using namespace kwl;

namespace game::match_end {

namespace {

constexpr int kReturnToLobby = 123;
constexpr int kCameraSpectate = 2;

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"save"> save{*this};
  Field<"show"> show{*this};
};

struct Puppet : View {
  using View::View;
  Field<"master_id"> master_id{*this};
};

struct CameraLock : View {
  CameraLock() : View(Place::Target(object::obj_camera)) {}
  Field<"spectatingObj"> spectatingObj{*this};
  Field<"locked"> locked{*this};
};

struct Player : View {
  using View::View;
  Field<"won"> won{*this};
  Field<"lost"> lost{*this};
};

struct LevelAlarm : View {
  using View::View;
  Field<"alarm"> alarm{*this};
};

// Runs when no obj_level exists. gameEnds is cleared first, since a handler such as OnSurvivorsWin
// has already set it to true by then. kStop, unlike the kFinished of the normal end, tells the
// caller that the match was left.
MatchResult BackToLobby(const NetClient& self) {
  self.gameEnds = false;
  ResetMatchAndEnterLobby(self);
  send_server_tcp(cpacket_tcp(kReturnToLobby, false));
  return MatchResult::kStop;
}

}  // namespace

// A flag already set returns before anything is paid, so a reward is given once. Only kSaveTwice
// saves here; after the other two orders the caller must save, as Granting::Save does for message
// 88.
void GrantAchievement(int k, double reward, Grant sequence) {
  const Records records;
  if (records.achivements[k]) return;
  CInstance* achievements = Instance_Resolve(object::obj_achivements);
  switch (sequence) {
    case Grant::kSaveTwice:
      records.pelcoins += reward;
      // This save runs with the reward added but the flag still unset; the second one takes in the
      // flag.
      CallMethodOn(achievements, records.save.value());
      records.achivements[k] = true;
      CallMethodOn(achievements, records.save.value());
      break;
    case Grant::kFlagFirst:
      records.achivements[k] = true;
      records.pelcoins += reward;
      break;
    case Grant::kRewardFirst:
      records.pelcoins += reward;
      records.achivements[k] = true;
      break;
  }
  CallMethodOn(achievements, records.show.value());
}

MatchResult FinishMatch(const NetClient& self, Side winner) {
  if (!instance_exists(ObjectRef(object::obj_level))) return BackToLobby(self);
  // Returning true carries the walk on, so alarm 1 is set on every obj_level instance.
  With(ObjectRef(object::obj_level), [](CInstance* instance) {
    LevelAlarm(Place::Self(instance)).alarm[1] = Value(kCloseSteps);
    return true;
  });
  if (winner == Side::kKiller && instance_exists(ObjectRef(object::obj_bigring))) {
    instance_destroy(ObjectRef(object::obj_bigring));
  }
  const Value killer = self.exeId.value();
  With(ObjectRef(object::obj_player_puppet), [&](CInstance* instance) {
    // True moves on to the next puppet; the first one whose master_id equals exeId ends the walk,
    // so the camera gets one target.
    if (!Equal(Puppet(Place::Self(instance)).master_id.value(), killer)) return true;
    // Without a camera (a room that has none) there is nothing to lock.
    if (!instance_exists(ObjectRef(object::obj_camera))) return false;
    global.cameraMode = kCameraSpectate;
    const CameraLock camera;
    camera.spectatingObj = Value(double(instance->i_id));
    camera.locked = true;
    return false;
  });
  const Value player = global.player.value();
  // Character 0 is the killer's side, so only that client marks a result here: with
  // Side::kSurvivors it gets lost = true, with Side::kKiller won = true. Other characters keep
  // both fields and their controls as they were.
  if (instance_exists(player) && global.character == 0) {
    if (winner == Side::kKiller) {
      Player(Place::Of(player)).won = true;
    } else {
      Player(Place::Of(player)).lost = true;
    }
    global.playerControls = false;
  }
  return MatchResult::kFinished;
}

}  // namespace game::match_end
