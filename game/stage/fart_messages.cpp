// In-match messages of the Fart map: the hot potato's announcements (139),
// which the puppets show and which give the local player a handed-on potato,
// and the dummy's place (75, unreliable).
#include "game/net/net.h"
#include "game/stage/fart.h"

using namespace kwl;

namespace game::stage {

namespace {

constexpr int kFreshClock = 240;
constexpr int kHandedSeconds = 4;

struct PotatoPuppet : View {
  using View::View;
  Field<"potater"> potater{*this};
  Field<"potatoTimer"> potatoTimer{*this};
};

struct Dummy : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

}  // namespace

MatchResult OnPotato(const NetClient& self, const Value& buffer, const Value&) {
  const Value kind = buffer_read_s(buffer, buf::kU8);
  const Value nid = buffer_read_s(buffer, buf::kU16);
  if (kind == 0) {
    const Value seconds = buffer_read_s(buffer, buf::kU8);
    if (!instance_exists(ObjectRef(object::obj_player_puppet))) return MatchResult::kLeft;
    if (CInstance* puppet = FirstOfPlayer(object::obj_player_puppet, nid)) {
      const PotatoPuppet shown(puppet);
      shown.potater = true;
      shown.potatoTimer = seconds;
    }
    // A hand-on to the local player; off the map (no controller) there is
    // no potato to give.
    if (seconds >= kHandedSeconds && Equal(self.nid.value(), nid) &&
        instance_exists(ObjectRef(object::obj_fart_controller))) {
      const FartController controller = obj_fart_controller();
      controller.potater = true;
      controller.potatoTimer = kFreshClock;
    }
    return MatchResult::kFinished;
  }
  if (!instance_exists(ObjectRef(object::obj_player_puppet))) return MatchResult::kLeft;
  if (CInstance* puppet = FirstOfPlayer(object::obj_player_puppet, nid)) {
    const PotatoPuppet shown(puppet);
    shown.potater = false;
    shown.potatoTimer = 0;
  }
  return MatchResult::kFinished;
}

void MoveDummy(const Value& buffer) {
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  With(ObjectRef(object::obj_fart_dummy), [&](CInstance* i) {
    const Dummy dummy(i);
    dummy.x = x;
    dummy.y = y;
    return true;
  });
}

}  // namespace game::stage
