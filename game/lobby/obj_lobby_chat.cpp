// The lobby controller's chat line: T opens it, Enter opens and closes it;
// closing a line with text sends it to the lobby (and shows it at once in the
// local log) or runs one of the two mute commands, which stay local.
#include "game/lobby/lobby.h"

using namespace kwl;

namespace game::lobby {

namespace {

constexpr int kChatMessage = 126;

struct Typed : View {
  Typed() : View(Place::Builtins()) {}
  Field<"keyboard_string"> keyboard_string{*this};
};

// The keys belong to the chat line only while players gather and nothing else has them.
bool ChatKeysFree(const Lobby& self) {
  return self.state == lobby_state::kGathering && self.canUse && !self.voteKick;
}

bool IsMuteCommand(const Value& line) { return Equal(line, Value(".mute")) || Equal(line, Value(".m")); }

void ToggleMute() {
  if (global.muteChat) {
    global.muteChat = false;
    lobby_add_message("(mute)", "@chat is now unmuted.~");
  } else {
    lobby_add_message("(mute)", "\\chat is now muted.~");
    global.muteChat = true;
  }
}

void Send(const Value& line) {
  const Value buffer = cpacket_tcp(kChatMessage, true);
  BufferWrite(buffer, buf::kU16, obj_netclient.nid.value());
  BufferWrite(buffer, buf::kString, scr_chat_filter(line));
  send_server_tcp(buffer);
  lobby_add_message(global.nickname.value(), line);
}

}  // namespace

}  // namespace game::lobby

void kwl_Object_obj_lobby_KeyPress_84(CInstance* selfInstance, CInstance* other) {
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Lobby self(selfInstance);
  if (!ChatKeysFree(self) || self.chatMode) return;
  self.chatMode = true;
  Typed().keyboard_string = self.chatMsg.value();
}

void kwl_Object_obj_lobby_KeyPress_13(CInstance* selfInstance, CInstance* other) {
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Lobby self(selfInstance);
  if (!ChatKeysFree(self)) return;
  self.chatMode = !self.chatMode;
  if (self.chatMode) {
    Typed().keyboard_string = self.chatMsg.value();
    Call(kFn<"keyboard_virtual_show">, 0, 9, 0, true);
    return;
  }
  Call(kFn<"keyboard_virtual_hide">);
  if (Equal(self.chatMsg.value(), Value(""))) return;
  const Value line = Call(kFn<"string_lower">, self.chatMsg.value());
  self.chatMsg = line;
  if (IsMuteCommand(line)) {
    ToggleMute();
  } else {
    Send(line);
  }
  self.chatMsg = "";
  Typed().keyboard_string = "";
}
