// The chat line's sending and mute commands, shared by the lobby and the
// waiting screen.
#include "game/lobby/chat_line.h"

using namespace kwl;

namespace game::lobby::chat {

namespace {
constexpr int kChatMessage = 126;
}  // namespace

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

}  // namespace game::lobby::chat
