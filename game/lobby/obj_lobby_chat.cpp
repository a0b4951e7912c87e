// The lobby controller's chat keys: the chat line (game/lobby/chat_line.h) is
// the controller's only while players gather and nothing else has the keys.
#include "game/lobby/chat_line.h"

using namespace kwl;

namespace game::lobby {

namespace {

bool ChatKeysFree(const Lobby& self) {
  return self.state == lobby_state::kGathering && self.canUse && !self.voteKick;
}

}  // namespace

}  // namespace game::lobby

void kwl_Object_obj_lobby_KeyPress_84(CInstance* selfInstance, CInstance* other) {
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Lobby self(selfInstance);
  if (!ChatKeysFree(self)) return;
  chat::PressT(self);
}

void kwl_Object_obj_lobby_KeyPress_13(CInstance* selfInstance, CInstance* other) {
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Lobby self(selfInstance);
  if (!ChatKeysFree(self)) return;
  chat::PressEnter(self);
}
