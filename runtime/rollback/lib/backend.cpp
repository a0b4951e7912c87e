#include "runtime/rollback/lib/backend.h"

#include <cstring>

namespace Rollback {

SessionEvent MakeEvent(int32_t code) {
  SessionEvent event;
  // Zero the whole payload, not only the union's first member: texts are cut
  // short and must end in zero bytes.
  memset(&event.u, 0, sizeof event.u);
  event.code = code;
  return event;
}

SessionEvent MakeChatEvent(int32_t from, int32_t to, const char* text) {
  SessionEvent event = MakeEvent(kEventChat);
  event.u.chat.from = from;
  event.u.chat.to = to;
  // Cut so the field always ends in a zero byte.
  strncpy(event.u.chat.text, text ? text : "", kChatTextBytes - 1);
  return event;
}

SessionEvent MakePrefsEvent(int32_t player, const uint8_t* data, int32_t length) {
  SessionEvent event = MakeEvent(kEventPreferences);
  event.u.prefs.player = player;
  event.u.prefs.length = length;
  if (data != nullptr && length > 0) memcpy(event.u.prefs.data, data, static_cast<size_t>(length));
  return event;
}

}  // namespace Rollback
