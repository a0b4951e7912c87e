// The Fart map's objects (the hot potato, the dummy and its hit texts) and
// their in-match messages.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

// The hot potato's message: a holder's seconds or a hand-on (kind 0), a
// holder letting go (kind 1).
constexpr int kPotatoMessage = 139;

struct FartController : kwl::View {
  using View::View;
  Field<"potater"> potater{*this};
  Field<"potatoTimer"> potatoTimer{*this};
  Field<"over"> over{*this};
};
// The map's controller (its first instance).
inline FartController obj_fart_controller() { return FartController(kwl::Place::Target(object::obj_fart_controller)); }

// Message 139 sent: kind 0 carries the seconds, kind 1 none.
void SendPotato(int kind, const kwl::Value& nid, const kwl::Value& seconds = kwl::Value());

// The dispatcher's handlers: the potato's announcements (139), and the
// dummy placed where the server moved it (75, unreliable).
MatchResult OnPotato(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
void MoveDummy(const kwl::Value& buffer);

}  // namespace game::stage
