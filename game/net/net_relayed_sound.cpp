// Another player's networked sound (in-match message 108, the relay of what
// net_sound_emit sends): the sound, by its index in net_snds, played on the
// emitter of that player's puppet, or plainly when it was aimed at this player.
#include "game/net/net_match.h"

using namespace kwl;

namespace game {

namespace {

struct SoundGlobals : View {
  SoundGlobals() : View(Place::Global()) {}
  Field<"net_snds"> net_snds{*this};
};

struct Listener : View {
  using View::View;
  Field<"emitter"> emitter{*this};
};

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");

}  // namespace

MatchResult OnNetSound(const NetClient&, const Value& buffer, const Value&) {
  const Value player = buffer_read_s(buffer, buf::kU16);
  const Value index = buffer_read_s(buffer, buf::kU8);
  const Value at = buffer_read_s(buffer, buf::kBool);
  const Value table = SoundGlobals().net_snds.value();
  const double length = Call(kFn<"is_array">, table).truthy() ? array_length(table).real() : 0;
  // 255 (a sound the sender's table lacks) or any index past ours plays nothing.
  if (!(index >= 0) || !(index < length)) return MatchResult::kFinished;
  const Value sound = array_get(table, int32_t(index.num().real()));
  if (at.truthy() && Equal(player, obj_netclient.nid.value())) audio_play_sound(sound, 0, false);
  if (!instance_exists(ObjectRef(object::obj_player_puppet))) return MatchResult::kFinished;
  if (CInstance* puppet = FirstOfPlayer(object::obj_player_puppet, player)) {
    scr_audio_play_3d(Listener(puppet).emitter, sound, false, 0);
  }
  return MatchResult::kFinished;
}

}  // namespace game
