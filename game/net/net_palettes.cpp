// The other players' palettes (in-match messages 131 and 132): each message
// carries one colour list of a player's character or pet, stored on that
// player's puppet for its palette swap. A killer wearing "menace" also changes
// the look of the black rings present.
#include "game/net/net_match.h"
#include "game/puppets/puppet.h"
#include "game/stage/stage.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game {

namespace {

using game::sprite::spr_menace_ring;

// A list of `count` components read as bytes, each byte / 255. A list that
// runs past the receive buffer's end keeps zeros from there (one log line).
Value ReadComponents(const Value& buffer, const Value& count) {
  const int32_t n = count >= 0 ? Real_ToInt32(count.num().real()) : 0;
  Value list = Call(kFn<"array_create">, n, 0);
  for (int32_t k = 0; k < n; ++k) {
    const Value byte = buffer_read_s(buffer, buf::kU8);
    if (byte < 0) {
      Call(kFn<"show_debug_message">, "client: a palette message ends before its colours; the rest are left 0");
      break;
    }
    array_set(list, k, Value(byte.num().real() / 255));
  }
  return list;
}

// The first puppet of player `nid`, or null.
CInstance* PuppetOf(const Value& nid) { return FirstOfPlayer(object::obj_player_puppet, nid); }

}  // namespace

MatchResult OnPetPalette(const NetClient&, const Value& buffer, const Value&) {
  const Value from = buffer_read_s(buffer, buf::kBool);
  const Value nid = buffer_read_s(buffer, buf::kU16);
  const Value count = buffer_read_s(buffer, buf::kU8);
  if (!instance_exists(ObjectRef(object::obj_player_puppet))) return MatchResult::kLeft;
  CInstance* instance = PuppetOf(nid);
  if (instance == nullptr) return MatchResult::kFinished;
  const Puppet puppet(instance);
  const Value list = ReadComponents(buffer, count);
  if (from.truthy()) {
    puppet.petFromPallete = list;
  } else {
    puppet.petToPallete = list;
  }
  return MatchResult::kFinished;
}

MatchResult OnPlayerPalette(const NetClient&, const Value& buffer, const Value&) {
  const Value from = buffer_read_s(buffer, buf::kBool);
  const Value nid = buffer_read_s(buffer, buf::kU16);
  const Value name = buffer_read_s(buffer, buf::kString);
  const Value count = buffer_read_s(buffer, buf::kU8);
  if (!instance_exists(ObjectRef(object::obj_player_puppet))) return MatchResult::kLeft;
  if (CInstance* instance = PuppetOf(nid)) {
    const Puppet puppet(instance);
    puppet.palleteName = name;
    const Value list = ReadComponents(buffer, count);
    if (from.truthy()) {
      puppet.fromPallete = list;
    } else {
      puppet.toPallete = list;
    }
  }
  // Whoever sent it, the killer's palette decides the black rings' look.
  Value palette, killer;
  if (!stage::KillerPalette(&palette, &killer)) return MatchResult::kLeft;
  if (Equal(palette, Value("menace")) && instance_exists(ObjectRef(stage::object::obj_blackring))) {
    With(ObjectRef(stage::object::obj_blackring), [&](CInstance* i) {
      stage::BlackRing(i).sprite_index = SpriteRef(spr_menace_ring);
      return true;
    });
  }
  return MatchResult::kFinished;
}

}  // namespace game
