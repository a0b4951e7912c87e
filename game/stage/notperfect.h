// NotPerfect's turning map: the server's message 52 moves the local player
// (and the exeller's clones) between the four places of the room, with a
// white flash and the decorative tiles hidden until the turn settles.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

// Message 52: the flash and the move from the previous turn's place to the
// new one's (flash true), or the tiles shown again (flash false).
MatchResult OnMapTurn(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
