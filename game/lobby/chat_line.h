// The chat line of the lobby and of the waiting screen: T opens it, Enter
// opens and closes it; closing a line with text sends it (and shows it at once
// in the local log) or runs one of the two mute commands, which stay local.
// Each screen decides when the keys are its chat line's; the line itself works
// the same on both, on the owner's `chatMode` and `chatMsg`.
#pragma once

#include "game/lobby/lobby.h"

namespace game::lobby::chat {

struct Typed : kwl::View {
  Typed() : View(kwl::Place::Builtins()) {}
  Field<"keyboard_string"> keyboard_string{*this};
};

bool IsMuteCommand(const kwl::Value& line);
// Both notices reach the log: the muted one is added before muting, the
// unmuted one after.
void ToggleMute();
// The line to the lobby (through the chat filter) and to the local log.
void Send(const kwl::Value& line);

// While the line is open it follows the typed text: lower case, at most
// `length` characters (the typed text itself is cut to the line when it grows
// longer); Control+V pastes.
template <class Owner>
void FollowTyping(const Owner& self, int length) {
  using namespace kwl;
  constexpr int kKeyControl = 17, kKeyV = 86;
  const Typed typed;
  if (keyboard_check(kKeyControl) && keyboard_check_pressed(kKeyV)) {
    typed.keyboard_string = Call(kFn<"clipboard_get_text">);
  }
  const Value text = typed.keyboard_string.value();
  const Value line = Call(kFn<"string_copy">, Call(kFn<"string_lower">, text), 1, length);
  self.chatMsg = line;
  if (Call(kFn<"string_length">, text) > length) typed.keyboard_string = line;
}

// T: opens a closed line on the text typed so far.
template <class Owner>
void PressT(const Owner& self) {
  if (self.chatMode) return;
  self.chatMode = true;
  Typed().keyboard_string = self.chatMsg.value();
}

// Enter: opens the line, or closes it and sends or runs what it holds.
template <class Owner>
void PressEnter(const Owner& self) {
  using namespace kwl;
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

}  // namespace game::lobby::chat
