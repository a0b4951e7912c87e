// The player selector the server opens on the lobby (obj_lobby_votekick) and on
// the waiting screen (obj_menu_waitkick): each lists its own players; both are
// walked, confirmed and drawn alike.
#pragma once

#include <cstdint>

#include "game/lobby/lobby.h"

namespace game::lobby::kick {

// Message 127, the vote to kick, until the server names another in `packet`.
constexpr int kVoteKick = 127;

struct Selector : kwl::View {
  using View::View;
  Field<"packet"> packet{*this};
  Field<"ind"> ind{*this};
};

// The ind-th listed player, or none (noone) when `ind` lies outside the list.
struct Selection {
  int32_t count = 0;
  bool chosen = false;
  kwl::Value selected = kwl::Noone();
};

// The selector's Draw: the accept key sends the chosen player's id as message
// `packet` and closes; the back key, or nobody left to choose, closes; else Left
// and Right move the choice round the list and the marker is drawn over it.
void Draw(const Selector& self, const Selection& s);

}  // namespace game::lobby::kick
