// The chat: the word filter over any text a peer may send, the log's line
// format and length, muting, and chat lines arriving from the server.
#include "game/lobby/lobby_fixture.h"

namespace {

using gametest::LobbyTest;
using gametest::TextOf;
using kwl::Value;
using Bytes = std::vector<uint8_t>;

constexpr int kChatSound = 165;

// The result goes through TextOf to a std::string, so the expectations compare exact bytes,
// invalid UTF-8 included.
std::string Filtered(LobbyTest& t, const Value& text) {
  return TextOf(t.Run([&] { return game::lobby::scr_chat_filter(text); }));
}

TEST_F(LobbyTest, TheFilterMasksListedWordsAndJoinsLines) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  // Five characters of two bytes each: the mask must be 5 asterisks, where counting bytes would
  // give 10. The next word has six characters in 12 bytes and must give 6.
  const std::string debil = "\xD0\xB4\xD0\xB5\xD0\xB1\xD0\xB8\xD0\xBB";
  const std::string emochka = "\xD1\x8D\xD0\xBC\xD0\xBE\xD1\x87\xD0\xBA\xD0\xB0";
  const std::string longText = std::string(200, 'a') + " tard " + std::string(40, 'b');
  // The mask keeps the length of what it covers. "retarded" must become eight asterisks; masking
  // only the shorter listed word inside it would leave "re****ed".
  const Case cases[] = {
      {"plain text", "good game all", "good game all"},
      {"empty", "", ""},
      {"a listed word", "you tard", "you ****"},
      {"a longer form is masked whole", "so retarded", "so ********"},
      {"every occurrence", "tard,tard", "****,****"},
      {"upper case passes", "RETARD Tard", "RETARD Tard"},
      {"a Russian word counts characters, not bytes", "ty " + debil + "!", "ty *****!"},
      {"a six-letter Russian word", emochka, "******"},
      {"line feed", "a\nb", "ab"},
      {"tab", "a\tb", "ab"},
      {"carriage return and line feed", "a\r\nb\r", "ab"},
      {"colour codes stay", "/red~ \\blue@ |x&`", "/red~ \\blue@ |x&`"},
      {"other control characters stay", "\x01\x07" "bell\x1b", "\x01\x07" "bell\x1b"},
      {"invalid UTF-8 stays as it came", "\xFF\xFE ok \xC3", "\xFF\xFE ok \xC3"},
      {"invalid UTF-8 after a listed word", "tard \xFF\xFE\xC3", "**** \xFF\xFE\xC3"},
      {"a long text", longText, std::string(200, 'a') + " **** " + std::string(40, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Filtered(*this, Value(c.in.c_str())), c.out);
  }
  // A value that is no string comes back as its text instead of failing: the number 42 as "42", an
  // undefined value as "undefined".
  EXPECT_EQ(Filtered(*this, Value(42)), "42");
  EXPECT_EQ(Filtered(*this, Value()), "undefined");
}

// Runs lobby_add_message as the lobby controller.
void Add(LobbyTest& t, const Value& name, const Value& text) {
  t.Run([&] {
    // The frame starts on the client instance, then With makes the lobby controller the current
    // instance for the call, so the lobby must have been entered before.
    kwl::Frame frame("test", LobbyTest::ClientInstance(), LobbyTest::ClientInstance());
    kwl::With(kwl::ObjectRef(game::object::obj_lobby), [&](CInstance*) {
      game::lobby::lobby_add_message(name, text);
      return true;
    });
    return Value();
  });
}

TEST_F(LobbyTest, ALineIsNameColonFilteredTextAndTheEndCode) {
  struct Case {
    const char* what;
    Value name, text;
    std::string line;
  };
  const Case cases[] = {
      {"plain", "sally", "hi all", "sally: hi all~"},
      {"empty text", "sally", "", "sally: ~"},
      {"the name is not filtered", "tard", "tard", "tard: ****~"},
      {"a text of two lines", "amy", "a\nb", "amy: ab~"},
      {"a name that is no string", 7, "x", "7: x~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Entered anew for each case, since the check below expects the log to hold this one line and
    // nothing from the case before.
    EnterLobby();
    Add(*this, c.name, c.text);
    EXPECT_EQ(ChatLines(), std::vector<std::string>{c.line});
    EXPECT_TRUE(Playing(kChatSound));
  }
}

TEST_F(LobbyTest, TheLogKeepsTheLastEightLines) {
  // Nine lines go in, one more than the log holds: "p: 1~" drops out, and 2 to 9 stay, oldest
  // first.
  for (int i = 1; i <= 9; ++i) Add(*this, "p", std::to_string(i).c_str());
  std::vector<std::string> expected;
  for (int i = 2; i <= 9; ++i) expected.push_back("p: " + std::to_string(i) + "~");
  EXPECT_EQ(ChatLines(), expected);
}

TEST_F(LobbyTest, MutedChatDropsEveryLineSilently) {
  Add(*this, "p", "before");
  // The line just added started the chat sound; without this the check that muted lines play
  // nothing would still find it.
  Silence();
  game::global.muteChat = true;
  Add(*this, "p", "while muted");
  Deliver(Chat(0, "server line"));
  EXPECT_EQ(ChatLines(), std::vector<std::string>{"p: before~"});
  EXPECT_FALSE(Playing(kChatSound));
  game::global.muteChat = false;
  // Muted lines are lost, not held back: after unmuting only the new line joins "before".
  Add(*this, "p", "after");
  EXPECT_EQ(ChatLines(), (std::vector<std::string>{"p: before~", "p: after~"}));
}

TEST_F(LobbyTest, ChatMessagesReachTheLogByTheirSender) {
  // Gives sender 7 the record its name is read from; without one its lines would be dropped like
  // those of sender 9.
  Deliver(Joined(7, "knux"));
  // Two invalid bytes, 200 control characters and a three-byte sequence cut after its second byte:
  // all 204 bytes must reach the log unchanged.
  const std::string hostile = std::string("\xFF\xC0") + std::string(200, '\x01') + "\xE2\x84";
  const Bytes messages[] = {
      Chat(0, "welcome"),
      Chat(7, "hello\ttard"),
      Chat(9, "from nobody"),            // no record: dropped
      Chat(kLocalId, "my own echo"),     // the local player has no record either
      Relayed(Chat(7, "relayed")),       // dropped
      Chat(7, hostile),
      Chat(7, ""),
  };
  for (const Bytes& m : messages) Deliver(m);
  // Four of the seven messages leave a line. Sender 0 needs no record and shows as "(server)", and
  // "hello\ttard" loses its tab yet has only the listed word masked.
  EXPECT_EQ(ChatLines(), (std::vector<std::string>{"(server): welcome~", "knux: hello****~", "knux: " + hostile + "~",
                                                   "knux: ~"}));
}

}  // namespace
