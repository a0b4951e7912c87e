// Server messages about one player's standing: a player caught cheating (138:
// a mark on that player's puppet, or a marker where the server saw the local
// player), a teleport of the local player (43) and its confirmed escape (122:
// out of play, the camera spectating, a last-second escape's achievement).
#include <cmath>

#include "game/hud/playerui.h"
#include "game/stage/room_reach.h"
#include "game/net/net_match.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_player_POVODOK;
using game::object::obj_achivements, game::object::obj_camera, game::object::obj_deserttown_i,
    game::object::obj_redring_screen;
using game::sound::snd_redring_loop;
constexpr int kLastSecondEscape = 10;
constexpr double kLastSecondReward = 100;

struct Escapee : View {
  using View::View;
  Field<"hp"> hp{*this};
};

struct Achievements : View {
  using View::View;
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"save"> save{*this};
  Field<"show"> show{*this};
};

struct Overlay : View {
  using View::View;
  Field<"show"> show{*this};
};

struct Camera : View {
  using View::View;
  Field<"spectatingObj"> spectatingObj{*this};
};

struct MatchClock : View {
  MatchClock() : View(Place::Global()) {}
  Field<"timeSeconds"> timeSeconds{*this};
  Field<"timeMinutes"> timeMinutes{*this};
};

// Escaping with at most 20 health in the match's last five seconds.
void GrantLastSecondEscape(const Escapee& player) {
  if (builtin.room == room::room_fartzone) return;
  CInstance* instance = Instance_Resolve(obj_achivements);
  if (instance == nullptr) return;
  const Achievements records(instance);
  const Value table = records.achivements.value();
  if (!Call(kFn<"is_array">, table).truthy() || array_get(table, kLastSecondEscape).truthy()) return;
  const MatchClock clock;
  if (!(player.hp <= 20) || !(clock.timeMinutes == 0) || !(clock.timeSeconds <= 5)) return;
  records.pelcoins += kLastSecondReward;
  CallMethodOn(instance, records.save.value());
  records.achivements[kLastSecondEscape] = true;
  CallMethodOn(instance, records.save.value());
  CallMethodOn(instance, records.show.value());
}

struct Puppet : View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"is_cheating"> is_cheating{*this};
};

struct Placed : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// A position the game can stand a player or a marker on: one that is no number
// or beyond the room's reach (a damaged or hostile message) is dropped with one
// log line.
bool Usable(const Value& x, const Value& y, const char* what) {
  if (stage::InRoomReach(x.num(), y.num())) return true;
  Call(kFn<"show_debug_message">,
       Call(kFn<"string_concat">, "client: ", what, " at a position out of the room's reach: ignored"));
  return false;
}

}  // namespace

MatchResult OnCheatDetected(const NetClient& self, const Value& buffer, const Value&) {
  const Value nid = buffer_read_s(buffer, buf::kU16);
  const Value x = buffer_read_s(buffer, buf::kF32);
  const Value y = buffer_read_s(buffer, buf::kF32);
  if (Equal(nid, self.nid.value())) {
    if (Usable(x, y, "a cheat marker")) instance_create_depth(x.num(), y.num(), 0, ObjectRef(obj_player_POVODOK));
    return MatchResult::kFinished;
  }
  if (!instance_exists(ObjectRef(object::obj_player_puppet))) return MatchResult::kFinished;
  With(ObjectRef(object::obj_player_puppet), [&](CInstance* i) {
    const Puppet puppet(i);
    if (Equal(puppet.master_id.value(), nid)) puppet.is_cheating = 1;
    return true;
  });
  return MatchResult::kFinished;
}

MatchResult OnTeleport(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value x = buffer_read_s(buffer, buf::kF32);
  const Value y = buffer_read_s(buffer, buf::kF32);
  const Value player = global.player.value();
  if (!instance_exists(player) || !Usable(x, y, "a teleport")) return MatchResult::kFinished;
  const Placed placed(Place::Of(player));
  placed.x = x;
  placed.y = y;
  return MatchResult::kFinished;
}

MatchResult OnEscapeConfirmed(const NetClient&, const Value&, const Value&) {
  const Value player = global.player.value();
  if (!instance_exists(player)) return MatchResult::kFinished;
  With(ObjectRef(obj_deserttown_i), [&](CInstance* i) {
    Overlay(i).show = false;
    return true;
  });
  With(ObjectRef(obj_camera), [&](CInstance* i) {
    Camera(i).spectatingObj = -4;
    return true;
  });
  if (!(global.cameraMode == 2) && !(global.cameraMode == 3)) global.cameraMode = 3;
  GrantLastSecondEscape(Escapee(Place::Of(player)));
  With(player, [&](CInstance*) {
    Call(kFn<"instance_destroy">);
    return true;
  });
  if (instance_exists(ObjectRef(obj_redring_screen))) {
    Call(kFn<"audio_stop_sound">, SoundRef(snd_redring_loop));
    Call(kFn<"instance_destroy">, ObjectRef(obj_redring_screen));
  }
  return MatchResult::kFinished;
}

}  // namespace game
