// The chat line the lobby and the waiting screen both open with Enter: a table
// of typed lines with what each sends, logs and leaves muted, run in order on
// either screen.
#pragma once

#include <string>
#include <vector>

#include "game/net/net_fixture.h"
#include "game/script_double.h"

namespace gametest {

// The builtin text the keyboard types into.
struct Typed : kwl::View {
  Typed() : View(kwl::Place::Builtins()) {}
  Field<"keyboard_string"> keyboard_string{*this};
};

struct ChatLineCase {
  const char* what;
  std::string typed;
  std::vector<std::vector<int>> sent;
  std::vector<std::string> log;  // the lines added
  bool muted;                    // afterwards
};

// The one message a chat line sends: 126 from player `id` with the text.
inline std::vector<std::vector<int>> ChatSent(int id, const std::string& text) {
  std::vector<int> m = {1, 126, id, 0};
  for (unsigned char ch : text) m.push_back(ch);
  m.push_back(0);
  return {m};
}

// Each case in turn: Enter opens the line on `owner` (the view holding
// chatMode and chatMsg), `send` types the text and presses Enter; then what was
// sent, the lines `chatLines` gained, the mute and the emptied line.
template <class Owner, class Press, class Send, class Lines>
void ExpectChatLineCases(const Owner& owner, const std::vector<ChatLineCase>& cases, Press press, Send send,
                         Lines chatLines) {
  for (const ChatLineCase& c : cases) {
    SCOPED_TRACE(c.what);
    Recorded() = NetRecord();
    const size_t before = chatLines().size();
    press(13);
    EXPECT_TRUE(owner.chatMode.value().truthy());
    send(c.typed);
    EXPECT_FALSE(owner.chatMode.value().truthy());
    EXPECT_EQ(Recorded().messages, c.sent);
    const std::vector<std::string> lines = chatLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + long(before), lines.end()), c.log);
    EXPECT_EQ(game::global.muteChat.value().truthy(), c.muted);
    EXPECT_EQ(TextOf(owner.chatMsg.value()), "");
    EXPECT_EQ(TextOf(Typed().keyboard_string.value()), "");
  }
}

}  // namespace gametest
