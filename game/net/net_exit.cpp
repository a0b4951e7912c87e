// The server's exit: message 29 opens the exit ring (placed at one of the room's
// exit spawn points, with the chase music) or switches its look once it stands;
// message 30 tells that a player went through it (that player's puppet leaves,
// the ring flashes).
#include <cmath>
#include <functional>

#include "game/hud/camera.h"
#include "game/net/net_match.h"
#include "runtime/value/instance.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_achivements, game::object::obj_bigring_teleport, game::object::obj_bigring,
    game::object::obj_level, game::object::obj_npring, game::object::obj_bigring_spawn;
using game::room::room_dotdotdot, game::room::room_notperfect;
using game::sprite::spr_bigring_open, game::sprite::spr_bigring_closed;
using game::sound::snd_escape;
using game::sound::snd_act9_chase, game::sound::snd_act9_calm, game::sound::snd_dotdotdot_chase,
    game::sound::snd_dotdotdot_upper, game::sound::snd_dotdotdot_lower;

const Script scr_play_music("kwl_Script_scr_play_music");

// One view serves several kinds of object here, and even the plain struct of a level entry; a
// field may be used only where the thing viewed carries it.
struct Thing : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"visible"> visible{*this};
  Field<"state"> state{*this};
  Field<"master_id"> master_id{*this};
  Field<"rPlayersEscaped"> rPlayersEscaped{*this};
  Field<"chaseMusic"> chaseMusic{*this};
};

void Log(const char* text) { Call(kFn<"show_debug_message">, text); }

// Runs the setter on every instance of the object: returning true keeps the walk going, and with
// no instance the setter never runs.
void SetAll(int32_t object, const std::function<void(const Thing&)>& set) {
  With(ObjectRef(object), [&](CInstance* i) {
    set(Thing(i));
    return true;
  });
}

void StartChaseMusic(const NetClient& self) {
  if (builtin.room == room_dotdotdot) {
    Call(kFn<"audio_stop_sound">, SoundRef(snd_dotdotdot_upper));
    Call(kFn<"audio_stop_sound">, SoundRef(snd_dotdotdot_lower));
    scr_play_music(SoundRef(snd_dotdotdot_chase));
  } else if (builtin.room == room::room_act9) {
    // A one-second crossfade: only the gains change, no track is started, so the chase music is
    // heard only if it is already playing.
    Call(kFn<"audio_sound_gain">, SoundRef(snd_act9_calm), 0, 1000);
    Call(kFn<"audio_sound_gain">, SoundRef(snd_act9_chase), 1, 1000);
  } else {
    const Value levels = global.levels.value();
    const Value id = self.lvlId.value();
    // The order matters: the length is taken only once the registry is known to be an array. With
    // 12 levels, ids 0 to 11 pass, while 12 or -1 leaves the level unset and ends in the log line
    // below.
    const bool known = Call(kFn<"is_array">, levels).truthy() && Call(kFn<"is_numeric">, id).truthy() &&
                       id >= 0 && id < array_length(levels).real();
    const Value level = known ? array_get(levels, Real_ToInt32(id.num().real())) : Value();
    if (!Call(kFn<"is_struct">, level).truthy()) {
      Log("client: the exit opens on a map the registry does not hold: no chase music");
      return;
    }
    scr_play_music(Thing(Place::Of(level)).chaseMusic.value());
  }
}

}  // namespace

// Whether a ring already stands decides the message's meaning: without one it is placed and the
// music starts, with one only the sprite changes, so repeats never restart the music.
MatchResult OnExitRing(const NetClient& self, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value open = buffer_read_s(buffer, buf::kBool);
  if (self.gameEnds) return MatchResult::kFinished;
  if (instance_exists(ObjectRef(obj_bigring))) {
    const int32_t sprite = open.truthy() ? spr_bigring_open : spr_bigring_closed;
    SetAll(obj_bigring, [&](const Thing& ring) { ring.sprite_index = SpriteRef(sprite); });
    return MatchResult::kFinished;
  }
  // Only a message whose bool is false places the ring; a true one that finds no ring does
  // nothing.
  if (open.truthy()) return MatchResult::kFinished;
  StartChaseMusic(self);
  // The index follows the bool in the message and is read only on the placing path. The music has
  // started by now, even if no place is found.
  const Value index = buffer_read_s(buffer, buf::kU8);
  // The count is also the divisor below, so zero must be turned away first.
  const Num spawns = Call(kFn<"instance_number">, ObjectRef(obj_bigring_spawn)).num();
  // A room without spawn points, or an index cut off by the buffer's end, names
  // no place: the ring is not placed.
  if (!(spawns > 0) || !(index >= 0)) {
    Log("client: the exit ring has no spawn point to stand on: not placed");
    return MatchResult::kFinished;
  }
  // The index wraps around the spawn points: 7 with 3 of them picks number 1.
  const Value spawn =
      Call(kFn<"instance_find">, ObjectRef(obj_bigring_spawn), std::fmod(index.num().real(), spawns.real()));
  const Thing at(Place::Of(spawn));
  instance_create_depth(at.x, at.y, 0, ObjectRef(obj_bigring));
  // Reached only once the ring is placed, so a failed placement leaves the level's state alone.
  SetAll(obj_level, [](const Thing& level) { level.state = 1; });
  if (builtin.room == room_notperfect) SetAll(obj_npring, [](const Thing& ring) { ring.visible = true; });
  return MatchResult::kFinished;
}

MatchResult OnPlayerEscaped(const NetClient&, const Value& buffer, const Value&) {
  const Value nid = buffer_read_s(buffer, buf::kU16);
  SetAll(obj_achivements, [](const Thing& records) {
    // A count not started yet starts here.
    if (!Call(kFn<"is_numeric">, records.rPlayersEscaped.value()).truthy()) records.rPlayersEscaped = 0;
    records.rPlayersEscaped += 1;
  });
  // The escape is already counted by now; with no puppets at all, the sound and the flash are
  // skipped. If puppets exist but none is this player's, both still happen.
  if (!instance_exists(ObjectRef(object::obj_player_puppet))) return MatchResult::kLeft;
  CInstance* found = FirstOfPlayer(object::obj_player_puppet, nid);
  if (found != nullptr) {
    const Value puppet(double(found->i_id));
    // Done before the destroy, while the id still names a live instance.
    camera::ForgetSpectated(puppet);
    Call(kFn<"instance_destroy">, puppet);
  }
  audio_play_sound(SoundRef(snd_escape), 0, false);
  // The ring may be absent, and then there is no flash. Depth -100 draws it in front of the ring,
  // which is created at 0.
  if (instance_exists(ObjectRef(obj_bigring))) {
    const Thing ring(Place::Target(obj_bigring));
    instance_create_depth(ring.x, ring.y, -100, ObjectRef(obj_bigring_teleport));
  }
  return MatchResult::kFinished;
}

}  // namespace game
