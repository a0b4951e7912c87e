// net_poll: takes every event the extension holds, one at a time through the
// receive buffer, and hands each message to its reader. A connected or closed
// event, and a reliable message whose handler changes room, end the taking for
// this step; the extension keeps the rest for the next.
#include "game/net/net.h"

using namespace kwl;

namespace game {

namespace {

enum PollEvent { kNothing = 0, kOpened = 1, kClosed = 2, kReliable = 3, kUnreliable = 4 };

}  // namespace

}  // namespace game

RValue* kwl_Script_net_poll(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const NetClient self(selfInstance);
  const Value buffer = self.buffer.value();
  const Value address = Call(kFn<"buffer_get_address">, buffer);
  for (;;) {
    // No number (the extension is not loaded) counts as nothing pending: an
    // unknown result would otherwise keep the loop polling for ever.
    const Value polled = CallExtension(quelnet_poll, address);
    const int event = polled.kindOf() == VALUE_REAL ? polled.integer() : kNothing;
    switch (event) {
      case kNothing:
        return result;
      case kOpened:
        OnConnected(self);
        return result;
      case kClosed:
        if (global.errorCode == -1) {
          Call(kFn<"show_debug_message">, "disconnected!");
          Call(kFn<"buffer_seek">, buffer, buf::kSeekStart, 0);
          global.errorCode = BufferRead(buffer, buf::kU32);
          Call(kFn<"room_goto">, RoomRef(room::room_message));
        }
        return result;
      case kReliable:
        Call(kFn<"buffer_seek">, buffer, buf::kSeekStart, 0);
        if (net_tcpprocess(buffer).truthy()) return result;
        break;
      case kUnreliable:
        if (self.state == client_state::kMatch) {
          Call(kFn<"buffer_seek">, buffer, buf::kSeekStart, 0);
          net_udpprocess(buffer);
        }
        break;
      default:
        break;
    }
  }
}
