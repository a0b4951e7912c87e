// Another player's sound (in-match message 108, the relay of what
// net_sound_emit sends): the sound by its index in net_snds, played on the
// sending player's puppet, and plainly here when it was meant for the local
// player.
#include "game/net/net_match.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game {

namespace {

struct SoundGlobals : View {
  SoundGlobals() : View(Place::Global()) {}
  Field<"net_snds"> net_snds{*this};
};

struct Puppet : View {
  using View::View;
  Field<"emitter"> emitter{*this};
};

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");

}  // namespace

MatchResult OnNetSound(const NetClient& self, const Value& buffer, const Value&) {
  const Value player = buffer_read_s(buffer, buf::kU16);
  const Value index = buffer_read_s(buffer, buf::kU8);
  const Value at = buffer_read_s(buffer, buf::kBool);
  const Value table = SoundGlobals().net_snds.value();
  const double length = Call(kFn<"is_array">, table).truthy() ? array_length(table).real() : 0;
  // An index past the table (a sound the sender's table lacks, or a message cut
  // short) names no sound.
  if (!(index >= 0) || !(index < length)) return MatchResult::kFinished;
  const Value sound = array_get(table, Real_ToInt32(index.num().real()));
  if (at.truthy() && self.nid.CompareWith(player) == 0) audio_play_sound(sound, 0, false);
  // A player without a puppet here (the local player, or one who has left)
  // is heard nowhere else.
  CInstance* puppet = FirstOfPlayer(object::obj_player_puppet, player);
  if (puppet != nullptr) scr_audio_play_3d(Puppet(puppet).emitter.value(), sound, false, 0);
  return MatchResult::kFinished;
}

}  // namespace game
